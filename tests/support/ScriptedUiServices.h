/*
 * A test double for platform::UiServices that answers from queues the test fills and records every
 * request in public vectors. answerNextBox, chooseNextFile and chooseNextColor fill the deques.
 * messageBox, the two file dialogs and chooseColor are declared here to answer from those deques.
 * boxes, openDialogs, saveDialogs, colorDialogs, beeps and balloons let a test check afterwards
 * what the code under test asked for and in what order. beep and balloonTip only record; no script
 * feeds them.
 */
#pragma once

#include "platform/ui/UiServices.h"

#include <deque>
#include <string>
#include <vector>

namespace testsupport {

// A UiServices that answers from a script and records what it was asked, installed
// for the lifetime of the object. An unscripted box fails the test.
class ScriptedUiServices : public platform::UiServices {
public:
    // One message box as it was asked for, kept in boxes so a test can compare its exact text.
    struct Box {
        std::string text;
        std::string caption;
        platform::BoxButtons buttons;
        platform::BoxIcon icon;
    };

    ScriptedUiServices();
    ~ScriptedUiServices() override;
    ScriptedUiServices(const ScriptedUiServices&) = delete;
    ScriptedUiServices& operator=(const ScriptedUiServices&) = delete;

    // Each call adds one answer at the back of answers; queue one answer for each box the code
    // under test is expected to show.
    void answerNextBox(platform::BoxAnswer answer) { answers.push_back(answer); }
    // The open and save dialogs share this single files queue, so queue paths in the order the
    // dialogs will be opened.
    void chooseNextFile(std::optional<std::string> path) { files.push_back(std::move(path)); }

    platform::BoxAnswer messageBox(const std::string& text, const std::string& caption,
                                   platform::BoxButtons buttons, platform::BoxIcon icon) override;
    std::optional<std::string> openFileName(const platform::FileDialogOptions& options) override;
    std::optional<std::string> saveFileName(const platform::FileDialogOptions& options) override;
    void beep(platform::BoxIcon kind) override { beeps.push_back(kind); }
    void chooseNextColor(std::optional<std::uint32_t> rgb) { colors.push_back(rgb); }
    std::optional<std::uint32_t> chooseColor(std::uint32_t initialRgb) override;
    void balloonTip(QWidget* anchor, const std::string& title, const std::string& text,
                    platform::BoxIcon icon) override
    {
        balloons.push_back({anchor, title, text, icon});
    }

    struct Balloon {
        QWidget* anchor;
        std::string title;
        std::string text;
        platform::BoxIcon icon;
    };
    std::vector<Balloon> balloons;
    // Filled by chooseColor, whose answer comes from colors.
    std::vector<std::uint32_t> colorDialogs;  // the initial colour of each

    std::vector<Box> boxes;
    std::vector<platform::FileDialogOptions> openDialogs;
    std::vector<platform::FileDialogOptions> saveDialogs;
    std::vector<platform::BoxIcon> beeps;

private:
    // Gives the open and save dialog overrides one way to draw from the shared files queue; the
    // dialog label and the options come with each request.
    std::optional<std::string> nextFile(const char* dialog, const platform::FileDialogOptions& options);

    std::deque<platform::BoxAnswer> answers;
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::uint32_t>> colors;
};

} // namespace testsupport
