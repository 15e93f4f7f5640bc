/*
 * Exercises platform::Dialog through ProbeDialog, which gives controls numeric ids with SetId and
 * exchanges three fields with them in DoDataExchange. It also counts OnInitDialog, OnDestroy and
 * change-handler calls. Showing the dialog fills the controls from the fields, OK reads them back,
 * and every way of closing runs OnDestroy once. Message boxes go through ScriptedUiServices, which
 * answers with the scripted BoxAnswer and records each box.
 */
#include "platform/framework/Dialog.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Control ids for the probe's widgets; the OK and Cancel buttons use Dialog's IdOk and IdCancel,
// which are also the result codes.
constexpr int GainEdit = 1198;
constexpr int ModeCombo = 1199;
constexpr int EnableCheck = 1200;

class ProbeDialog : public platform::Dialog {
public:
    // SetId returns the widget it is given, so the combo can be filled in the same step.
    ProbeDialog()
    {
        SetId(new QLineEdit(this), GainEdit);
        auto* combo = SetId(new QComboBox(this), ModeCombo);
        combo->addItems({"off", "on", "auto"});
        SetId(new QCheckBox("enable", this), EnableCheck);
        SetId(new QPushButton("OK", this), IdOk);
        SetId(new QPushButton("Cancel", this), IdCancel);
        OnEditChange(GainEdit, [this] { ++edits; });
        OnSelChange(ModeCombo, [this] { ++selections; });
        OnClicked(EnableCheck, [this] { ++clicks; });
    }

    // Exchanged values: gain with the edit, mode as the combo index, and enabled as the check
    // state, where 1 means checked and 0 unchecked.
    int gain = 7;
    int mode = 1;
    int enabled = 1;
    // Counters of framework callbacks and user-change handlers that the tests read.
    int initCount = 0;
    int destroyCount = 0;
    bool widgetsAliveInDestroy = false;
    int edits = 0;
    int selections = 0;
    int clicks = 0;

protected:
    bool OnInitDialog() override
    {
        ++initCount;
        // Counts the call, then leaves the rest of initialisation to the base class.
        return Dialog::OnInitDialog();
    }
    void OnDestroy() override
    {
        ++destroyCount;
        // Records whether the gain edit can still be found and the dialog is still visible here,
        // which tests that OnDestroy runs before the dialog hides.
        widgetsAliveInDestroy = Item<QLineEdit>(GainEdit) != nullptr && isVisible();
    }
    void DoDataExchange(platform::DataExchange& dx) override
    {
        platform::DDX_Text(dx, GainEdit, gain);
        platform::DDX_CBIndex(dx, ModeCombo, mode);
        platform::DDX_Check(dx, EnableCheck, enabled);
    }
};

// Delivers a synthetic key press straight to the widget, so no focus or window activation is
// needed; text carries the typed character.
void Press(QWidget* widget, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
}

class DialogBase : public ::testing::Test {
protected:
    // Members are built in order, so the application exists before the scripted UI services.
    QApplication& app = testsupport::QtTestApp();
    testsupport::ScriptedUiServices ui;
};

// Runs each of the four ways of closing on a fresh dialog. It checks the init and destroy counts,
// that widgets were alive during OnDestroy, and the result code; Esc and the close box both give
// IdCancel.
TEST_F(DialogBase, OnDestroyRunsOnceForEveryWayOfClosingWhileWidgetsLive)
{
    struct Case {
        const char* name;
        std::function<void(ProbeDialog&)> close;
        int result;
    };
    const Case cases[] = {
        {"OK button", [](ProbeDialog& d) { d.Item<QPushButton>(platform::Dialog::IdOk)->click(); }, platform::Dialog::IdOk},
        {"Cancel button", [](ProbeDialog& d) { d.Item<QPushButton>(platform::Dialog::IdCancel)->click(); },
         platform::Dialog::IdCancel},
        {"Esc", [](ProbeDialog& d) { Press(&d, Qt::Key_Escape); }, platform::Dialog::IdCancel},
        {"close box", [](ProbeDialog& d) { d.close(); }, platform::Dialog::IdCancel},
    };
    for (const Case& c : cases) {
        ProbeDialog dialog;
        dialog.show();
        EXPECT_EQ(dialog.initCount, 1) << c.name;
        c.close(dialog);
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        EXPECT_EQ(dialog.destroyCount, 1) << c.name;
        EXPECT_TRUE(dialog.widgetsAliveInDestroy) << c.name;
        EXPECT_EQ(dialog.result(), c.result) << c.name;
    }
}

TEST_F(DialogBase, DoModalReturnsTheButtonsResultAndCanRunAgain)
{
    ProbeDialog dialog;
    for (int run = 1; run <= 2; ++run) {
        // The posted click runs once DoModal's event loop starts and closes the dialog with OK; it
        // is posted again for the second run.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.Item<QPushButton>(platform::Dialog::IdOk)->click(); });
        EXPECT_EQ(dialog.DoModal(), platform::Dialog::IdOk);
        EXPECT_EQ(dialog.initCount, run);
        EXPECT_EQ(dialog.destroyCount, run);
    }
}

// The controls start from gain 7, mode 1 and enabled 1. After the edits, OK parses " 42 " ignoring
// the spaces, and the unchecked box writes 0.
TEST_F(DialogBase, DataExchangeFillsControlsAndReadsThemBackOnOk)
{
    ProbeDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.GetDlgItemText(GainEdit), "7");
    EXPECT_EQ(dialog.Item<QComboBox>(ModeCombo)->currentIndex(), 1);
    EXPECT_TRUE(dialog.Item<QCheckBox>(EnableCheck)->isChecked());

    dialog.SetDlgItemText(GainEdit, " 42 ");
    dialog.Item<QComboBox>(ModeCombo)->setCurrentIndex(2);
    dialog.Item<QCheckBox>(EnableCheck)->setChecked(false);
    dialog.Item<QPushButton>(platform::Dialog::IdOk)->click();
    EXPECT_EQ(dialog.gain, 42);
    EXPECT_EQ(dialog.mode, 2);
    EXPECT_EQ(dialog.enabled, 0);
}

// A text that is not an integer stops the OK. The scripted box answers Ok, the dialog stays open,
// OnDestroy does not run and gain keeps 7.
TEST_F(DialogBase, RefusedNumberKeepsDialogOpen)
{
    ProbeDialog dialog;
    dialog.show();
    dialog.SetDlgItemText(GainEdit, "1,5");
    ui.answerNextBox(platform::BoxAnswer::Ok);
    dialog.Item<QPushButton>(platform::Dialog::IdOk)->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.destroyCount, 0);
    EXPECT_EQ(dialog.gain, 7);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Please enter an integer.");
    // Closes the dialog that the refused OK left open.
    dialog.reject();
}

// Changes made by code, including UpdateData(false) writing the fields into the controls, call no
// handler. One key press, one arrow key and one click each call their handler once.
TEST_F(DialogBase, ChangeHandlersFireOnUserEditsOnly)
{
    ProbeDialog dialog;
    dialog.show();
    auto* edit = dialog.Item<QLineEdit>(GainEdit);
    auto* combo = dialog.Item<QComboBox>(ModeCombo);
    auto* check = dialog.Item<QCheckBox>(EnableCheck);

    // What the program sets.
    dialog.SetDlgItemText(GainEdit, "12");
    edit->setText("13");
    combo->setCurrentIndex(0);
    check->setChecked(false);
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.edits, 0);
    EXPECT_EQ(dialog.selections, 0);
    EXPECT_EQ(dialog.clicks, 0);

    // What the user does.
    Press(edit, Qt::Key_5, "5");
    Press(combo, Qt::Key_Down);
    check->click();
    EXPECT_EQ(dialog.edits, 1);
    EXPECT_EQ(dialog.selections, 1);
    EXPECT_EQ(dialog.clicks, 1);
    dialog.reject();
}

} // namespace
