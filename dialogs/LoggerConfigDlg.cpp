/*
 * Shows LoggerSelection's nodes as a checkable tree whose items are kept at the same index as the
 * nodes. Every user change goes into the selection first, and ShowChecks then repaints all check
 * states from it; the suppress flag keeps that repaint from re-entering OnItemChanged. The
 * configuration and model name are set before DoModal, pushed into the widgets in OnInitDialog,
 * and pulled back from them in OnDestroy. Run wraps reading from the modem, showing the dialog and
 * writing back.
 */
#include "dialogs/LoggerConfigDlg.h"

#include "dialogs/DialogSupport.h"
#include "link/ModemData.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <system_error>

namespace {

constexpr const char* listFilter = "Text files (*.txt);;All files (*)";
// Each item stores its node index under this role, which is how OnItemChanged finds the node
// behind a clicked item.
constexpr int nodeRole = Qt::UserRole;

} // namespace

CLoggerConfigDlg::CLoggerConfigDlg(QWidget* parent)
    : Dialog(parent)
{
    setWindowTitle("Logger configuration");
    tree = SetId(new QTreeWidget(this), Tree);
    tree->setHeaderHidden(true);
    tree->setMinimumSize(320, 380);

    auto* side = new QVBoxLayout;
    const std::pair<int, const char*> sideButtons[] = {{ExpandAll, "Expand all"}, {CollapseAll, "Collapse all"},
                                                       {ExpandSelected, "Expand selected"}, {SelectAll, "Select all"},
                                                       {DeselectAll, "Deselect all"}, {SaveButton, "Save"},
                                                       {LoadButton, "Load"}};
    for (const auto& [id, text] : sideButtons) {
        // The extra spacing before these two buttons splits the column into expand, select and
        // file groups.
        if (id == SelectAll || id == SaveButton)
            side->addSpacing(12);
        side->addWidget(SetId(new QPushButton(text, this), id));
    }
    side->addSpacing(12);
    side->addWidget(new QLabel("Selected:", this));
    auto* counter = SetId(new QLineEdit(this), Counter);
    counter->setReadOnly(true);
    side->addWidget(counter);
    side->addStretch();

    auto* slider = SetId(new QSlider(Qt::Horizontal, this), FrequencySlider);
    // The same 1..100 range is used to clamp the stored frequency in OnInitDialog.
    slider->setRange(1, 100);
    auto* bottom = new QGridLayout;
    bottom->addWidget(SetId(new QLabel(this), FrequencyLabel), 0, 0);
    bottom->addWidget(slider, 0, 1);
    bottom->addWidget(new QLabel("Model name", this), 1, 0);
    bottom->addWidget(SetId(new QLineEdit(this), ModelNameEdit), 1, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(tree, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    layout->addWidget(CloseButtons(this));

    BuildTree();
    // Connected only after BuildTree, so setting the initial check states there does not reach
    // OnItemChanged.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
    connect(slider, &QSlider::valueChanged, this, [this](int hz) { UpdateFrequency(hz); });
    OnEditChange(ModelNameEdit, [this] { modelNameEdited = true; });
    OnClicked(ExpandAll, [this] { ApplyItemOperation(ItemOperation::Expand); });
    OnClicked(CollapseAll, [this] { ApplyItemOperation(ItemOperation::Collapse); });
    OnClicked(ExpandSelected, [this] { ApplyItemOperation(ItemOperation::ExpandChecked); });
    OnClicked(SelectAll, [this] {
        selection.SetAll(true);
        ShowChecks();
    });
    OnClicked(DeselectAll, [this] {
        selection.SetAll(false);
        ShowChecks();
    });
    OnClicked(SaveButton, [this] { OnSave(); });
    OnClicked(LoadButton, [this] { OnLoad(); });
}

void CLoggerConfigDlg::BuildTree()
{
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon leafIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const auto& nodes = selection.Nodes();
    // items is sized to match the nodes, so items[i] always belongs to node i.
    items.assign(nodes.size(), nullptr);
    // Nodes come parents first, so every parent item exists before its children.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = nodes[i];
        auto* item = node.parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, QString::fromStdWString(node.label));
        item->setIcon(0, node.group ? groupIcon : leafIcon);
        item->setData(0, nodeRole, static_cast<int>(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        items[i] = item;
    }
}

void CLoggerConfigDlg::SetLoggerConfig(const LoggerConfig& value)
{
    config = value;
}

// Clearing the flag means only edits made after this call count as user edits in Run.
void CLoggerConfigDlg::SetModelName(const std::string& name)
{
    modelName = QString::fromStdString(name);
    modelNameEdited = false;
}

// Walks the UTF-16 text up to its terminating null, treating a surrogate pair as one character and
// appending its UTF-8 bytes while the total stays within ModelNameLength, e.g. eleven ASCII
// letters followed by a 2-byte "é" stop at 11 bytes.
std::string CLoggerConfigDlg::GetModelName() const
{
    std::string name;
    for (const QChar* c = modelName.constData(); !c->isNull(); ++c) {
        const int width = c->isHighSurrogate() ? 2 : 1;
        const std::string part = QString(c, width).toStdString();
        if (name.size() + part.size() > ModelNameLength)
            break;
        name += part;
        // Skips the low surrogate already consumed as part of the pair.
        c += width - 1;
    }
    return name;
}

bool CLoggerConfigDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    selection.Apply(config);
    ShowChecks();
    auto* slider = Item<QSlider>(FrequencySlider);
    // An out-of-range stored frequency is clamped to the slider range, e.g. 0 shows as 1 and 250
    // as 100.
    const int hz = static_cast<int>(std::clamp<std::uint32_t>(config.frequencyHz, 1, 100));
    slider->setValue(hz);
    // Called directly because setValue emits no signal when the value equals the slider's current
    // one, which would leave the label empty.
    UpdateFrequency(hz);
    SetDlgItemText(ModelNameEdit, modelName);
    return true;
}

void CLoggerConfigDlg::OnDestroy()
{
    // The widgets are read back on every close, but Run uses the result only after OK.
    modelName = GetDlgItemText(ModelNameEdit);
    config.frequencyHz = static_cast<std::uint32_t>(Item<QSlider>(FrequencySlider)->value());
    selection.Collect(config);
}

void CLoggerConfigDlg::ShowChecks()
{
    // With suppress set, the itemChanged signals fired by these setCheckState calls are ignored.
    suppress = true;
    const auto& nodes = selection.Nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        items[i]->setCheckState(0, nodes[i].checked ? Qt::Checked : Qt::Unchecked);
    suppress = false;
    UpdateCounter();
}

void CLoggerConfigDlg::OnItemChanged(QTreeWidgetItem* item)
{
    if (suppress)
        return;
    const int node = item->data(0, nodeRole).toInt();
    const bool checked = item->checkState(0) == Qt::Checked;
    // Returning when the node already matches drops itemChanged signals that carry no check
    // change.
    if (selection.Nodes()[node].checked == checked)
        return;
    // Checking a group sets its whole subtree, while a leaf change only updates the ancestors; the
    // full repaint that follows shows both.
    if (selection.Nodes()[node].group)
        selection.SetGroup(node, checked);
    else
        selection.SetLeaf(node, checked);
    ShowChecks();
}

void CLoggerConfigDlg::ApplyItemOperation(ItemOperation operation)
{
    // Repainting is paused while many items change. Only groups are touched, and ExpandChecked
    // also collapses unchecked groups.
    setUpdatesEnabled(false);
    const auto& nodes = selection.Nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].group)
            continue;
        const bool expand = operation == ItemOperation::Expand ||
                            (operation == ItemOperation::ExpandChecked && nodes[i].checked);
        items[i]->setExpanded(expand);
    }
    setUpdatesEnabled(true);
}

void CLoggerConfigDlg::UpdateCounter()
{
    // Shows checked leaves over all leaves, e.g. "3/40"; groups are not counted.
    SetDlgItemText(Counter, QStringLiteral("%1/%2").arg(selection.CheckedLeafCount()).arg(selection.LeafCount()));
}

void CLoggerConfigDlg::UpdateFrequency(int hz)
{
    SetDlgItemText(FrequencyLabel, QStringLiteral("Logging frequency: %1 Hz").arg(hz));
}

void CLoggerConfigDlg::OnSave()
{
    platform::FileDialogOptions options{"Save", listFilter, "txt", "*.txt"};
    const auto path = platform::uiServices().saveFileName(options);
    // A cancelled file dialog returns no path, and nothing is written.
    if (!path)
        return;
    try {
        WriteVariableList(*path, selection.CheckedNames());
    } catch (const std::system_error& e) {
        platform::uiServices().messageBox("Cannot write the file " + *path + ":\n" + e.code().message(),
                                          "Logger configuration", platform::BoxButtons::Ok, platform::BoxIcon::Error);
    }
}

void CLoggerConfigDlg::OnLoad()
{
    platform::FileDialogOptions options{"Load", listFilter, "txt", ""};
    const auto path = platform::uiServices().openFileName(options);
    if (!path)
        return;
    std::vector<std::string> names;
    if (!ReadVariableList(*path, names)) {
        platform::uiServices().messageBox("Cannot read the file " + *path, "Logger configuration",
                                          platform::BoxButtons::Ok, platform::BoxIcon::Error);
        return;
    }
    // The loaded list replaces the whole selection: listed names are checked and every other leaf
    // is cleared.
    selection.CheckOnly(names);
    ShowChecks();
}

int CLoggerConfigDlg::Run(ModemData& modem, QWidget* parent)
{
    std::string name;
    // A failed name read is tolerated; it only decides whether the name is written back below.
    const bool nameRead = modem.ReadModelName(name) == linkstatus::Ok;
    LoggerConfig read;
    // Without a configuration the dialog is not shown at all.
    if (modem.ReadLoggerConfig(read) != linkstatus::Ok)
        return IdCancel;
    CLoggerConfigDlg dialog(parent);
    dialog.SetLoggerConfig(read);
    dialog.SetModelName(name);
    const int result = dialog.DoModal();
    if (result != IdOk)
        return result;
    // Both writes are attempted and their failures are gathered into one warning.
    std::string failures;
    if (const LinkStatus status = modem.WriteLoggerConfig(dialog.GetLoggerConfig()); status != linkstatus::Ok)
        failures += "The logger configuration was not written (Err = " + std::to_string(status) + ").\n";
    if (nameRead || dialog.ModelNameEdited()) {
        if (const LinkStatus status = modem.WriteModelName(dialog.GetModelName()); status != linkstatus::Ok)
            failures += "The model name was not written (Err = " + std::to_string(status) + ").\n";
    }
    if (!failures.empty())
        platform::uiServices().messageBox(failures, "Logger configuration", platform::BoxButtons::Ok,
                                          platform::BoxIcon::Warning);
    return result;
}
