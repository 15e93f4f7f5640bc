#pragma once

#include "platform/ui/UiServices.h"

namespace platform {

// Message boxes, file dialogs, the colour chooser, balloon tips and the beep through Qt, parented to the active window.
// The application installs one at start-up with setUiServices.
class QtUiServices : public UiServices {
public:
    BoxAnswer messageBox(const std::string& text, const std::string& caption,
                         BoxButtons buttons, BoxIcon icon) override;
    std::optional<std::string> openFileName(const FileDialogOptions& options) override;
    std::optional<std::string> saveFileName(const FileDialogOptions& options) override;
    void beep(BoxIcon kind) override;
    std::optional<std::uint32_t> chooseColor(std::uint32_t initialRgb) override;
    void balloonTip(QWidget* anchor, const std::string& title, const std::string& text, BoxIcon icon) override;
};

} // namespace platform
