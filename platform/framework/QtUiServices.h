#pragma once

#include "platform/ui/UiServices.h"

namespace platform {

// Message boxes, file dialogs and the beep through Qt, parented to the active window.
// The application installs one at start-up with setUiServices.
class QtUiServices : public UiServices {
public:
    BoxAnswer messageBox(const std::string& text, const std::string& caption,
                         BoxButtons buttons, BoxIcon icon) override;
    std::optional<std::string> openFileName(const FileDialogOptions& options) override;
    std::optional<std::string> saveFileName(const FileDialogOptions& options) override;
    void beep(BoxIcon kind) override;
};

} // namespace platform
