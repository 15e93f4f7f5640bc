#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace platform {

// Answers of a message box. The numbers are the ones the autopilot's request code
// returns as statuses (Abort 3, Ignore 5), so they must not be renumbered.
enum class BoxAnswer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

enum class BoxButtons { Ok, OkCancel, AbortRetryIgnore, YesNo, YesNoCancel, RetryCancel };

enum class BoxIcon { None, Information, Warning, Error, Question };

struct FileDialogOptions {
    std::string title;
    std::string filter;           // Qt filter text, e.g. "Log files (*.log);;All files (*)"
    std::string defaultSuffix;    // without the dot, e.g. "log"
    std::string initialPath;
};

// The one seam between the program and the user's modal answers: message boxes,
// file choosers and the beep. Widget-free, so model code may call it and tests
// may script it (tests/support/ScriptedUiServices.h).
class UiServices {
public:
    virtual ~UiServices() = default;

    virtual BoxAnswer messageBox(const std::string& text, const std::string& caption,
                                 BoxButtons buttons, BoxIcon icon) = 0;
    // Empty when the user cancelled.
    virtual std::optional<std::string> openFileName(const FileDialogOptions& options) = 0;
    // Asks before overwriting an existing file; empty when the user cancelled.
    virtual std::optional<std::string> saveFileName(const FileDialogOptions& options) = 0;
    virtual void beep(BoxIcon kind) = 0;
    // The colour chooser, colours as 0xRRGGBB; empty when the user cancelled. Unattended:
    // cancelled.
    virtual std::optional<std::uint32_t> chooseColor(std::uint32_t initialRgb) { return std::nullopt; }
    // A balloon tip with a title on a control (icon Warning or Error), which goes away by
    // itself; it asks nothing. Unattended: not shown.
    virtual void balloonTip(QWidget* anchor, const std::string& title, const std::string& text, BoxIcon icon) {}
};

// The program-wide instance. Until one is installed (the application installs
// QtUiServices, tests a scripted one) every box answers as if the user closed it
// (Abort for Abort/Retry/Ignore, Cancel, No) and no file is chosen, so model code
// never blocks without a display.
UiServices& uiServices();
// Installs the instance; nullptr restores the default. Not owned.
void setUiServices(UiServices* services);

} // namespace platform
