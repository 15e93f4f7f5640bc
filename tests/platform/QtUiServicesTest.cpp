/*
 * Tests QtUiServices::messageBox on a real modal QMessageBox: its buttons must read left to right
 * in the expected order, and the button clicked must come back as the matching answer. RunBox
 * queues a callback that runs inside the box's own event loop, reads the buttons by screen
 * position and clicks one. Clicking closes the box, so messageBox returns.
 */
#include "platform/framework/QtUiServices.h"
#include "tests/support/QtTestApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct BoxSeen {
    std::vector<std::string> buttonsLeftToRight;
};

// Runs one real box; while it is open, reads its buttons in screen order and clicks the one
// whose text is `click`.
platform::BoxAnswer RunBox(platform::BoxButtons buttons, const QString& click, BoxSeen& seen)
{
    // A zero-time single shot runs only once the modal box's event loop is running, so the active
    // modal widget is then the box. A failed ASSERT returns from this lambda only.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The box is sized and shown so that its buttons have laid-out positions before they are
        // mapped to the screen.
        box->adjustSize();
        box->show();
        std::vector<QAbstractButton*> shown;
        for (QAbstractButton* button : box->buttons())
            shown.push_back(button);
        // Sorting by global x turns the box's button list into the order the user sees.
        std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton* button : shown)
            seen.buttonsLeftToRight.push_back(button->text().remove(u'&').toStdString());
        for (QAbstractButton* button : shown)
            if (button->text().remove(u'&') == click)
                button->click();
    });
    platform::QtUiServices services;
    return services.messageBox("Brak odpowiedzi", "QBR-GS", buttons, platform::BoxIcon::Warning);
}

TEST(QtUiServices, AbortRetryIgnoreReadInThatOrderAndAnswerWithTheirCodes)
{
    testsupport::QtTestApp();
    const struct {
        QString click;
        platform::BoxAnswer answer;
    } cases[] = {
        {"Abort", platform::BoxAnswer::Abort},
        {"Retry", platform::BoxAnswer::Retry},
        {"Ignore", platform::BoxAnswer::Ignore},
    };
    for (const auto& c : cases) {
        BoxSeen seen;
        EXPECT_EQ(RunBox(platform::BoxButtons::AbortRetryIgnore, c.click, seen), c.answer) << c.click.toStdString();
        // The order is the same whichever button is clicked.
        EXPECT_EQ(seen.buttonsLeftToRight, (std::vector<std::string>{"Abort", "Retry", "Ignore"}));
    }
}

TEST(QtUiServices, YesNoAnswersTheButtonClicked)
{
    testsupport::QtTestApp();
    BoxSeen seen;
    EXPECT_EQ(RunBox(platform::BoxButtons::YesNo, "No", seen), platform::BoxAnswer::No);
    // YesNo must show exactly two buttons.
    EXPECT_EQ(seen.buttonsLeftToRight.size(), 2u);
}

} // namespace
