// The fixture of the app tests: whatever one test leaves in the framework's settings, the
// next starts as a new user would.

#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "platform/framework/DocManager.h"
#include "tests/app/FlightFixture.h"
#include "tests/app/TestApplication.h"

#include <QDockWidget>

#include <gtest/gtest.h>

TEST(Environment, EachTestStartsWithTheDefaultLayoutAndNoRecentFilesWhateverTheOneBeforeLeft)
{
    QSize defaultSize;
    {
        apptest::Environment env;
        auto app = env.StartApp();
        defaultSize = app->MainFrame()->size();
        // A test that opened a log, closed the Properties pane, resized the window and closed it.
        const auto log = env.files / "flight.log";
        apptest::WriteFlightLog(*app, log, 2);
        ASSERT_TRUE(app->DocManager().OpenDocumentFile(QString::fromStdString(log.string())));
        app->MainFrame()->PropertiesPane()->close();
        app->MainFrame()->resize(defaultSize / 2);
        app->MainFrame()->close();
        app->ExitInstance();
    }
    apptest::Environment env;
    auto app = env.StartApp();
    EXPECT_TRUE(app->DocManager().GetRecentFiles().isEmpty());
    EXPECT_TRUE(app->MainFrame()->PropertiesPane()->isVisible());
    EXPECT_EQ(app->MainFrame()->size(), defaultSize);
    app->ExitInstance();
}
