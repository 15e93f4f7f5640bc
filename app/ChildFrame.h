#pragma once

#include "platform/framework/MdiChild.h"
#include "platform/framework/Splitter.h"

// The MDI child frame of both document templates: its client is a dynamic splitter of at
// most 2 rows and 2 columns (minimum pane 10 by 10), every pane a view of the frame's
// document, with shared scroll bars. The Window menu's Split command (57653) splits it
// into four at the middle.
class CChildFrame : public platform::MdiChild {
    Q_OBJECT
public:
    CChildFrame();
    ~CChildFrame() override;

    bool OnCreateClient(platform::CreateContext& context) override;

    platform::Splitter splitter;
};
