/*
 * Holds the program-wide UiServices: the instance passed to setUiServices when there is one,
 * otherwise a built-in unattended one that answers every box as dismissed, picks no file and makes
 * no sound.
 */
#include "platform/ui/UiServices.h"

namespace platform {

namespace {

class UnattendedUiServices : public UiServices {
public:
    BoxAnswer messageBox(const std::string&, const std::string&, BoxButtons buttons, BoxIcon) override
    {
        // OkCancel, YesNoCancel and RetryCancel all fall to the default and answer Cancel.
        switch (buttons) {
        case BoxButtons::Ok: return BoxAnswer::Ok;
        case BoxButtons::AbortRetryIgnore: return BoxAnswer::Abort;
        case BoxButtons::YesNo: return BoxAnswer::No;
        default: return BoxAnswer::Cancel;
        }
    }
    std::optional<std::string> openFileName(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> saveFileName(const FileDialogOptions&) override { return std::nullopt; }
    void beep(BoxIcon) override {}
};

// Not owned; whoever installs an instance must keep it alive until it is replaced or cleared.
UiServices* installed = nullptr;

} // namespace

UiServices& uiServices()
{
    // A function-local static, built on the first call, whether or not an instance is installed.
    static UnattendedUiServices unattended;
    return installed ? *installed : unattended;
}

void setUiServices(UiServices* services)
{
    installed = services;
}

} // namespace platform
