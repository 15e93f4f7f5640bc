/*
 * A modal dialog for editing a plot layout. It lists the record set's variables by group with
 * sample count, min and max; variables are dragged from that list into a layout tree. For the
 * selected leaf, one of three panels (variable, XY, spectrum) and the thickness, colour and axis
 * controls edit its description in place inside the tree model. OnDestroy builds the public layout
 * member from the model, and the caller reads it after an OK result. While the dialog is open,
 * record set changes refresh the list at most once a second by the injected clock. Layout files
 * are written and read through the layout text format.
 */
#include "view2d/DataBrowser.h"

#include "core/AtomicFileWriter.h"
#include "core/CLocale.h"
#include "core/EventsLog.h"
#include "core/RecordSet.h"
#include "core/StringConv.h"
#include "platform/clock/Clock.h"
#include "view2d/ClrButton.h"
#include "view2d/LayoutFile.h"
#include "view2d/PlotPanels.h"
#include "view2d/SpectrumPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

namespace view2d {

namespace {

// Variable rows carry their record set index in this role; group header rows carry none, so
// SelectedVariables skips them.
constexpr int variableRole = Qt::UserRole + 1;
// Layout files are a few kilobytes; anything this big is not one, and is never saved.
constexpr qint64 maxLayoutFileSize = 16 * 1024 * 1024;

// The file chooser of the layout files, for saving and for loading.
platform::FileDialogOptions LayoutFileOptions(const char* title)
{
    platform::FileDialogOptions options;
    options.title = title;
    options.filter = "2D layout files (*.2dt);;All files (*)";
    options.defaultSuffix = "2dt";
    return options;
}

std::uint32_t ColorRefToRgb(std::uint32_t colorRef)
{
    // Red and blue swap places; for example, 0x00336699 becomes 0x00996633.
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}

std::uint32_t RgbToColorRef(std::uint32_t rgb)
{
    return ColorRefToRgb(rgb);  // the swap of red and blue is its own inverse
}

}  // namespace

CDataBrowser::CDataBrowser(logger::RecordSet& recordSet, const Layout& layout, double visibleBegin,
                           double visibleEnd, EventsLog& eventsLog, QWidget* parent, const platform::Clock* clock)
    : CBaseDialog(parent), layout(layout), recordSet(recordSet), visibleRange{visibleBegin, visibleEnd},
      eventsLog(eventsLog), clock(clock ? *clock : platform::SteadyClock::Instance())
{
    setWindowTitle(QStringLiteral("Data browser"));
    setFixedSize(DluSize(539, 419));

    // Sizes and positions are in dialog units of the dialog font.
    Place(SetId(new QPushButton(QStringLiteral("OK"), this), IdOk), 351, 398, 50, 14)->setDefault(true);
    Place(SetId(new QPushButton(QStringLiteral("Cancel"), this), IdCancel), 460, 398, 50, 14);

    variableList = Place(SetId(new QTreeWidget(this), idVariableList), 7, 7, 323, 405);
    variableList->setColumnCount(4);
    variableList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Samples"), QStringLiteral("Min"), QStringLiteral("Max")});
    variableList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    variableList->setSelectionBehavior(QAbstractItemView::SelectRows);
    variableList->setRootIsDecorated(false);
    variableList->setUniformRowHeights(true);
    variableList->setSortingEnabled(false);
    variableList->header()->setDefaultAlignment(Qt::AlignCenter);
    // Wide enough for "-1234.567890": the six decimals are the point of these columns.
    variableList->setColumnWidth(0, 190);
    variableList->setColumnWidth(1, 70);
    variableList->setColumnWidth(2, 120);
    variableList->setColumnWidth(3, 120);
    // The filter on the list's viewport turns a left-button drag into a drag into the layout tree.
    variableList->viewport()->installEventFilter(this);

    layoutTree = Place(SetId(new LayoutTree(&recordSet, this), idLayoutTree), 336, 7, 196, 155);
    Place(SetId(new QPushButton(QStringLiteral("Save layout"), this), idSaveLayout), 336, 168, 90, 14);
    Place(SetId(new QPushButton(QStringLiteral("Load layout"), this), idLoadLayout), 452, 168, 80, 14);

    // lower() keeps the group box behind the controls placed over it.
    Place(new QGroupBox(QStringLiteral("Settings"), this), 336, 186, 196, 208)->lower();
    Place(new QLabel(QStringLiteral("Data"), this), 342, 200, 40, 10);
    Place(SetId(new QLineEdit(this), idData), 387, 198, 144, 14)->setReadOnly(true);
    Place(new QLabel(QStringLiteral("Description"), this), 342, 222, 44, 10);
    auto* description = Place(SetId(new QPlainTextEdit(this), idDescription), 387, 216, 144, 30);
    description->setReadOnly(true);
    description->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Place(SetId(new QLabel(QStringLiteral("Thickness"), this), 1260), 342, 254, 40, 10);
    Place(SetId(new QLineEdit(this), idThickness), 387, 253, 60, 14)->setEnabled(false);
    Place(SetId(new QLabel(QStringLiteral("Color"), this), 1005), 450, 255, 22, 10);
    colorButton = Place(SetId(new CClrButton(this), idColor), 473, 252, 54, 14);
    colorButton->setEnabled(false);
    colorButton->setAutoDefault(false);
    // The axis boxes sit at the foot of the group, below the tallest panel (the spectrum's).
    auto* left = Place(SetId(new QCheckBox(QStringLiteral("Axis on left"), this), idAxisLeft), 343, 382, 60, 10);
    auto* right = Place(SetId(new QCheckBox(QStringLiteral("Axis on right"), this), idAxisRight), 459, 382, 62, 10);
    // Right-to-left puts the box to the right of its text.
    right->setLayoutDirection(Qt::RightToLeft);
    left->setEnabled(false);
    right->setEnabled(false);

    variablePanel = new VariablePanel(recordSet, this);
    xyPanel = new XYPanel(recordSet, this);
    spectrumPanel = new SpectrumPanel(recordSet, this, visibleBegin, visibleEnd);
    // All three panels share one position and only one is visible at a time. Each panel's change
    // notice is written into the selected leaf by ApplyPanel.
    for (CPlotPanel* panel : {static_cast<CPlotPanel*>(variablePanel), static_cast<CPlotPanel*>(xyPanel),
                              static_cast<CPlotPanel*>(spectrumPanel)}) {
        panel->move(DluRect(337, 265, 0, 0).topLeft());
        panel->hide();
        connect(panel, &CBaseDialog::panelChanged, this, [this] { ApplyPanel(); });
    }

    connect(layoutTree, &LayoutTree::selectionShown, this, [this] { ShowSelection(); });
    OnEditChange(idThickness, [this] { OnThickness(); });
    OnClicked(idColor, [this] { OnColor(); });
    OnClicked(idAxisLeft, [this] { OnAxis(ScaleLeft); });
    OnClicked(idAxisRight, [this] { OnAxis(ScaleRight); });
    OnClicked(idSaveLayout, [this] { SaveLayout(); });
    OnClicked(idLoadLayout, [this] { LoadLayout(); });
}

CDataBrowser::~CDataBrowser() = default;

bool CDataBrowser::OnInitDialog()
{
    // The list and tree are filled before the record set is watched, and no panel shows until a
    // leaf is selected.
    CBaseDialog::OnInitDialog();
    FillVariableList();
    FillLayoutTree();
    recordSetConnection = recordSet.Connect([this](const logger::RecordSetEvent&) { OnRecordSetChanged(); });
    ShowNoPanel();
    return true;
}

void CDataBrowser::OnDestroy()
{
    // The record set is disconnected first so that no refresh runs during teardown. A drag in
    // progress is cancelled before the model builds the layout that the caller reads.
    recordSetConnection.disconnect();
    if (layoutTree->Model().Dragging())
        layoutTree->Model().CancelDrag();
    layout = layoutTree->Model().Build();
    CBaseDialog::OnDestroy();
}

double CDataBrowser::NowSeconds() const
{
    return double(clock.NowMs()) / 1000.0;
}

// --- variable list ----------------------------------------------------------------------

void CDataBrowser::FillVariableList()
{
    variableList->setUpdatesEnabled(false);
    // The list is refilled on each refresh. groupIds and listItems find existing headers and rows,
    // so existing rows are updated and new ones added; no row is ever removed.
    for (const auto& [name, variable] : recordSet.ByName()) {
        auto group = groupIds.find(variable->group);
        if (group == groupIds.end()) {
            auto* header = new QTreeWidgetItem(variableList);
            header->setText(0, QString::fromStdWString(variable->group));
            header->setFirstColumnSpanned(true);
            header->setFlags(Qt::ItemIsEnabled);
            QFont bold = header->font(0);
            bold.setBold(true);
            header->setFont(0, bold);
            header->setExpanded(true);
            group = groupIds.emplace(variable->group, header).first;
        }
        const auto stats = recordSet.GetScalarStats(variable->index);
        auto item = listItems.find(variable->index);
        if (item == listItems.end()) {
            auto* row = new QTreeWidgetItem(group->second);
            row->setText(0, QString::fromStdString(name));
            row->setData(0, variableRole, variable->index);
            for (int column = 1; column < 4; ++column)
                row->setTextAlignment(column, Qt::AlignCenter);
            item = listItems.emplace(variable->index, row).first;
        }
        QTreeWidgetItem* row = item->second;
        row->setText(1, QString::number(stats->count));
        // Min and max are written only when there are samples; otherwise the cells keep their
        // earlier text.
        if (stats->count != 0) {
            // The C-locale format always uses a point for the decimal separator.
            row->setText(2, QString::fromStdString(clocale::Format("%.6f", stats->min)));
            row->setText(3, QString::fromStdString(clocale::Format("%.6f", stats->max)));
        }
    }
    variableList->setUpdatesEnabled(true);
    // The fill time is the base of the once-a-second limit.
    lastRefreshTime = NowSeconds();
}

std::vector<int> CDataBrowser::SelectedVariables() const
{
    std::vector<int> indexes;
    for (QTreeWidgetItemIterator it(variableList, QTreeWidgetItemIterator::Selected); *it; ++it) {
        const QVariant index = (*it)->data(0, variableRole);
        if (index.isValid())
            indexes.push_back(index.toInt());
    }
    return indexes;
}

bool CDataBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == variableList->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press arms a drag; any release disarms it.
            listPressed = mouse->button() == Qt::LeftButton;
            listPressPos = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            listPressed = false;
        } else if (event->type() == QEvent::MouseMove && listPressed) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - listPressPos).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarming here lets one press start at most one drag.
                listPressed = false;
                std::vector<DragEntry> entries;
                for (int index : SelectedVariables())
                    entries.push_back({EntryVariable, index});
                if (!entries.empty())
                    layoutTree->BeginExternalDrag(std::move(entries));
                // The move is consumed whether or not any variable was selected.
                return true;
            }
        }
    }
    return CBaseDialog::eventFilter(watched, event);
}

void CDataBrowser::OnRecordSetChanged()
{
    const double now = NowSeconds();
    // At most one refresh a second while records stream in; the ones between are dropped.
    if (lastRefreshTime + 1.0 > now)
        return;
    FillVariableList();
    if (shownPanel == PanelSpectrum)
        spectrumPanel->Refresh();
    // The time is read again, after the refresh.
    lastRefreshTime = NowSeconds();
}

// --- layout tree and the selected leaf ---------------------------------------------------

void CDataBrowser::FillLayoutTree()
{
    if (!layout) {
        // A layout that holds nothing becomes a single Divide node, so the tree has a root.
        DrawTreeNode divide;
        divide.type = NodeDivide;
        layout = divide;
    }
    layoutTree->Model().Fill(layout);
    layoutTree->Rebuild();
}

std::string CDataBrowser::VariableName(int index) const
{
    // An index not in the record set shows as "[none]".
    return recordSet.ByIndex().count(index) ? recordSet.GetVariable(index).name : std::string("[none]");
}

std::string CDataBrowser::VariableDescription(int index) const
{
    return recordSet.ByIndex().count(index) ? WStringToString(recordSet.GetVariable(index).description)
                                            : std::string("[none]");
}

void CDataBrowser::ShowPanel(int panel)
{
    // At most one panel is visible; PanelNone hides all three.
    shownPanel = panel;
    variablePanel->setVisible(panel == PanelVariable);
    xyPanel->setVisible(panel == PanelXY);
    spectrumPanel->setVisible(panel == PanelSpectrum);
}

void CDataBrowser::ShowNoPanel()
{
    ShowPanel(PanelNone);
    SetDlgItemText(idThickness, QString());
    GetDlgItem(idThickness)->setEnabled(false);
    colorButton->ResetColors();
    colorButton->setEnabled(false);
    // With no leaf selected, the axis boxes are hidden, not only disabled.
    GetDlgItem(idAxisLeft)->hide();
    GetDlgItem(idAxisRight)->hide();
}

void CDataBrowser::ShowSelection()
{
    LayoutTreeModel::Item* item = layoutTree->SelectedItem();
    DrawDesc* d = layoutTree->Model().DescriptionOf(item);
    if (!item || !item->IsLeaf() || !d) {
        // selectedKey 0 makes OnThickness ignore edits while nothing is selected.
        ShowNoPanel();
        selectedKey = 0;
        selectedItem = nullptr;
        SetDlgItemText(idData, QString());
        Item<QPlainTextEdit>(idDescription)->setPlainText(QString());
        return;
    }
    selectedKey = item->data;
    selectedItem = item;
    QString data, description;
    bool axisBoxes = true;
    // Time plots and spectra show the Y variable. XY leaves show "X x Y" with both descriptions,
    // and no axis boxes.
    if (IsTimePlotMode(d->mode) || IsSpectrumMode(d->mode)) {
        const bool spectrum = IsSpectrumMode(d->mode);
        if (spectrum)
            spectrumPanel->SetData(*d);
        else
            variablePanel->SetData(*d);
        ShowPanel(spectrum ? PanelSpectrum : PanelVariable);
        data = QString::fromStdString(VariableName(d->varYIndex));
        description = QString::fromStdString(VariableDescription(d->varYIndex));
    } else if (IsXYMode(d->mode)) {
        xyPanel->SetData(*d);
        ShowPanel(PanelXY);
        axisBoxes = false;
        data = QString::fromStdString(VariableName(d->varXIndex) + " x " + VariableName(d->varYIndex));
        description = QString::fromStdString(VariableDescription(d->varXIndex) + "\n" + VariableDescription(d->varYIndex));
    } else {
        ShowNoPanel();
        return;
    }
    SetDlgItemText(idData, data);
    Item<QPlainTextEdit>(idDescription)->setPlainText(description);

    SetDlgItemText(idThickness, QString::number(d->thickness));
    GetDlgItem(idThickness)->setEnabled(true);
    // One colour fills both the label and the face.
    colorButton->SetColor(d->color, d->color);
    colorButton->setEnabled(true);

    auto* left = Item<QCheckBox>(idAxisLeft);
    auto* right = Item<QCheckBox>(idAxisRight);
    left->setVisible(axisBoxes);
    right->setVisible(axisBoxes);
    if (axisBoxes) {
        // Only the Join levels above the leaf's own parent count: its siblings give up a
        // side when the leaf takes it.
        const LayoutTreeModel::Item* grandparent = item->parent ? item->parent->parent : nullptr;
        const auto [leftFree, rightFree] = layoutTree->Model().FreeAxisSides(grandparent, false);
        left->setEnabled(leftFree);
        // Each box is checked from the leaf's own scale and enabled only when that side is free.
        left->setChecked(d->scale == ScaleLeft);
        right->setEnabled(rightFree);
        right->setChecked(d->scale == ScaleRight);
    }
}

void CDataBrowser::ApplyPanel()
{
    DrawDesc* d = layoutTree->Model().DescriptionOf(selectedItem);
    if (!d)
        return;
    if (shownPanel == PanelVariable) {
        // A panel can switch a leaf between time plot and spectrum. ShowSelection then runs again
        // so the other panel takes over.
        if (variablePanel->GetData(*d) && IsSpectrumMode(d->mode))
            ShowSelection();
    } else if (shownPanel == PanelXY) {
        xyPanel->GetData(*d);
    } else if (shownPanel == PanelSpectrum) {
        if (spectrumPanel->GetData(*d) && !IsSpectrumMode(d->mode))
            ShowSelection();
    }
}

void CDataBrowser::OnColor()
{
    DrawDesc* d = layoutTree->Model().DescriptionOf(selectedItem);
    if (!d)
        return;
    // The colour chooser works in RGB, so the stored colour is swapped on the way in and on the
    // way out.
    const auto chosen = platform::uiServices().chooseColor(ColorRefToRgb(d->color));
    if (!chosen)
        return;
    d->color = RgbToColorRef(*chosen);
    colorButton->SetColor(d->color, d->color);
}

void CDataBrowser::OnThickness()
{
    DrawDesc* d = layoutTree->Model().DescriptionOf(selectedItem);
    if (selectedKey == 0 || !d)
        return;
    const auto value = ReadEditNumber(idThickness);
    // Only a number within [minThickness, maxThickness] is taken, truncated toward zero (2.7 gives
    // 2). Any other text leaves the thickness as it was.
    if (value && *value >= minThickness && *value <= maxThickness)
        d->thickness = int(*value);
}

void CDataBrowser::OnAxis(int side)
{
    DrawDesc* d = layoutTree->Model().DescriptionOf(selectedItem);
    if (!d)
        return;
    auto* clicked = Item<QCheckBox>(side == ScaleLeft ? idAxisLeft : idAxisRight);
    auto* other = Item<QCheckBox>(side == ScaleLeft ? idAxisRight : idAxisLeft);
    // The two boxes act as one choice: checking one clears the other, and unchecking the clicked
    // box sets ScaleNone.
    other->setChecked(false);
    d->scale = clicked->isChecked() ? side : ScaleNone;
    // The model adjusts the sides of the leaf's siblings after this leaf's change.
    layoutTree->Model().ReleaseSiblingSides(selectedItem);
}

// --- layout files ---------------------------------------------------------------------------

void CDataBrowser::ReportFailure(const std::string& what, const std::string& details)
{
    // Each failure is both logged and shown to the user.
    const std::string text = what + details;
    eventsLog.AddError(L"DataBrowser", StringToWString(text));
    platform::uiServices().messageBox(text, "Data browser", platform::BoxButtons::Ok, platform::BoxIcon::Error);
}

void CDataBrowser::SaveLayout()
{
    const auto path = platform::uiServices().saveFileName(LayoutFileOptions("Save layout"));
    if (!path)
        return;
    try {
        // What is saved is the tree as it stands now, not the layout the dialog opened with.
        const std::string text = WriteLayoutToString(layoutTree->Model().Build());
        // What is saved must load again: a layout that Load layout would refuse (too large, too
        // deep) is not written, and the old file stays as it was.
        if (text.size() > std::size_t(maxLayoutFileSize))
            throw std::runtime_error(clocale::Format("The layout is too large for a layout file (%zu bytes; "
                                                     "a layout file holds at most %lld bytes)",
                                                     text.size(), static_cast<long long>(maxLayoutFileSize)));
        // The text is parsed again before anything is written; a parse error throws and goes to
        // the failure report.
        ReadLayoutFromString(text);
        AtomicFileWriter file(*path);
        file.Write(text);
        file.Commit();
    } catch (const std::exception& e) {
        ReportFailure("Saving layout failed, details : ", e.what());
    }
}

void CDataBrowser::LoadLayout()
{
    const auto path = platform::uiServices().openFileName(LayoutFileOptions("Load layout"));
    if (!path)
        return;
    try {
        QFile file(QString::fromStdString(*path));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // The size is checked before the contents are read.
        if (file.size() > maxLayoutFileSize)
            throw std::runtime_error("The file is too large for a layout");
        const QByteArray bytes = file.readAll();
        Layout loaded = ReadLayoutFromString(bytes.toStdString());
        // Variables missing from this record set are removed and listed in a warning, and the
        // layout still loads.
        const std::vector<std::string> removed = RemoveUnavailable(loaded, recordSet);
        if (!removed.empty()) {
            std::string text = "Folowing variables are unavailable and were removed: ";
            for (const std::string& name : removed)
                text += name + " ";
            platform::uiServices().messageBox(text, "Data browser", platform::BoxButtons::Ok,
                                              platform::BoxIcon::Warning);
        }
        // Up to this point any throw leaves the old tree untouched.
        layout = loaded;
        // No item of the old tree may stay selected: its model item goes now.
        layoutTree->clearSelection();
        layoutTree->setCurrentItem(nullptr);
        layoutTree->clear();
        // With nothing selected, ShowSelection clears selectedItem before the model frees its
        // items.
        ShowSelection();
        layoutTree->Model().Clear();
        // The tree is rebuilt from the newly loaded layout.
        FillLayoutTree();
    } catch (const std::exception& e) {
        ReportFailure("Loading layout failed, details : ", e.what());
    }
}

}  // namespace view2d
