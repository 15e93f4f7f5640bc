/*
 * Binds the Split command to split every pane of the frame's splitter, enabled while the rows or
 * columns are still below their maxima, and fills the client area with that splitter at zero
 * margins.
 */
#include "app/ChildFrame.h"

#include "platform/framework/Command.h"

#include <QVBoxLayout>

CChildFrame::CChildFrame()
{
    OnCommand(platform::cmd::WindowSplit, [this] { splitter.SplitAll(); });
    OnUpdateCommand(platform::cmd::WindowSplit, [this](platform::CommandUi& ui) {
        ui.Enable(splitter.GetRowCount() < splitter.GetMaxRowCount() ||
                  splitter.GetColumnCount() < splitter.GetMaxColumnCount());
    });
}

CChildFrame::~CChildFrame() = default;

bool CChildFrame::OnCreateClient(platform::CreateContext& context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&splitter);
    return splitter.CreateDynamic(2, 2, QSize(10, 10), context);
}
