#include "tests/support/ScriptedUiServices.h"

#include <gtest/gtest.h>

namespace testsupport {

ScriptedUiServices::ScriptedUiServices()
{
    platform::setUiServices(this);
}

ScriptedUiServices::~ScriptedUiServices()
{
    // Removed first; then every scripted entry left unused is reported.
    platform::setUiServices(nullptr);
    EXPECT_TRUE(answers.empty()) << answers.size() << " scripted box answers were not used";
    EXPECT_TRUE(files.empty()) << files.size() << " scripted file choices were not used";
    EXPECT_TRUE(colors.empty()) << colors.size() << " scripted colour choices were not used";
}

platform::BoxAnswer ScriptedUiServices::messageBox(const std::string& text, const std::string& caption,
                                                   platform::BoxButtons buttons, platform::BoxIcon icon)
{
    // Logged before the answer is taken, so an unscripted box is recorded too.
    boxes.push_back({text, caption, buttons, icon});
    if (answers.empty()) {
        ADD_FAILURE() << "unscripted message box: " << text;
        return platform::BoxAnswer::Cancel;
    }
    const auto answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUiServices::openFileName(const platform::FileDialogOptions& options)
{
    openDialogs.push_back(options);
    return nextFile("open-file", options);
}

std::optional<std::string> ScriptedUiServices::saveFileName(const platform::FileDialogOptions& options)
{
    saveDialogs.push_back(options);
    return nextFile("save-file", options);
}

// Open and save dialogs share one files queue and draw from it in call order.
std::optional<std::string> ScriptedUiServices::nextFile(const char* dialog, const platform::FileDialogOptions& options)
{
    if (files.empty()) {
        ADD_FAILURE() << "unscripted " << dialog << " dialog: " << options.title;
        return std::nullopt;
    }
    auto path = files.front();
    files.pop_front();
    return path;
}

std::optional<std::uint32_t> ScriptedUiServices::chooseColor(std::uint32_t initialRgb)
{
    colorDialogs.push_back(initialRgb);
    if (colors.empty()) {
        ADD_FAILURE() << "unscripted colour dialog";
        return std::nullopt;
    }
    auto rgb = colors.front();
    colors.pop_front();
    return rgb;
}

} // namespace testsupport
