/*
 * Lists the main frame's child frames, each row carrying its MdiChild under a private role, with
 * the active frame's row preselected. Button states follow the selection: Activate needs exactly
 * one row, Save and Close at least one. Activating, by button or double-click, also closes the
 * dialog; Save and Close keep it open, Save rebuilding the list from the frames afterwards and
 * Close removing rows one at a time.
 */
#include "platform/framework/WindowsDialog.h"

#include "platform/framework/Document.h"
#include "platform/framework/MdiChild.h"
#include "platform/framework/MdiFrame.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {

constexpr int frameRole = Qt::UserRole + 1;

MdiChild* FrameOf(const QListWidgetItem* item)
{
    // Rows for which this gives null are skipped by the callers.
    return qobject_cast<MdiChild*>(item->data(frameRole).value<QObject*>());
}

} // namespace

WindowsDialog::WindowsDialog(MdiFrame& frame) : QDialog(&frame), frame_(frame)
{
    setWindowTitle(QStringLiteral("Windows"));
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setMinimumSize(320, 200);

    activate_ = new QPushButton(QStringLiteral("&Activate"), this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    save_ = new QPushButton(QStringLiteral("&Save"), this);
    close_ = new QPushButton(QStringLiteral("&Close Window(s)"), this);
    activate_->setObjectName(QStringLiteral("activate"));
    save_->setObjectName(QStringLiteral("save"));
    close_->setObjectName(QStringLiteral("close"));
    // OK only closes the dialog; as the default button it answers Enter.
    ok->setDefault(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {activate_, ok, save_, close_})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(list_, &QListWidget::itemSelectionChanged, this, &WindowsDialog::UpdateButtons);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        ActivateSelected();
        accept();
    });
    connect(activate_, &QPushButton::clicked, this, [this] {
        ActivateSelected();
        accept();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(save_, &QPushButton::clicked, this, &WindowsDialog::SaveSelected);
    connect(close_, &QPushButton::clicked, this, &WindowsDialog::CloseSelected);
    Fill();
}

void WindowsDialog::Fill()
{
    list_->clear();
    // Preselecting the active frame's row leaves one row selected, so Activate is enabled from the
    // start.
    MdiChild* active = frame_.MDIGetActive();
    for (MdiChild* child : frame_.GetChildFrames()) {
        auto* item = new QListWidgetItem(child->ShownTitle(), list_);
        item->setData(frameRole, QVariant::fromValue<QObject*>(child));
        if (child == active)
            item->setSelected(true);
    }
    UpdateButtons();
}

void WindowsDialog::UpdateButtons()
{
    const auto selected = list_->selectedItems();
    activate_->setEnabled(selected.size() == 1);
    save_->setEnabled(!selected.isEmpty());
    close_->setEnabled(!selected.isEmpty());
}

void WindowsDialog::ActivateSelected()
{
    const auto selected = list_->selectedItems();
    // A double-click can arrive while several rows are selected; then nothing is activated, but
    // the caller still closes the dialog.
    if (selected.size() != 1)
        return;
    if (MdiChild* child = FrameOf(selected.front()))
        child->ActivateFrame();
}

void WindowsDialog::SaveSelected()
{
    // Several windows can show one document; each document is saved at most once per round,
    // tracked here by pointer.
    std::vector<Document*> saved;
    for (const QListWidgetItem* item : list_->selectedItems()) {
        MdiChild* child = FrameOf(item);
        Document* document = child ? child->GetActiveDocument() : nullptr;
        if (!document || std::find(saved.begin(), saved.end(), document) != saved.end())
            continue;
        saved.push_back(document);
        // A failed or refused save ends the round, leaving later documents unsaved.
        if (!document->DoFileSave())
            break;
    }
    // Rebuilding shows each frame's current title and resets the selection to the active frame.
    Fill();
}

void WindowsDialog::CloseSelected()
{
    // Closing a document's last window may ask to save it; a refusal ends the round. A closed
    // window is deleted only later, so its row goes now rather than by filling the list again.
    for (QListWidgetItem* item : list_->selectedItems()) {
        MdiChild* child = FrameOf(item);
        // A frame without a subwindow is not closed, but its row is still removed.
        if (child && child->SubWindow() && !child->SubWindow()->close())
            break;
        // The loop runs over a copy of selectedItems taken before it, so deleting an item, which
        // also removes it from the list, does not disturb the iteration.
        delete item;
    }
    UpdateButtons();
}

} // namespace platform
