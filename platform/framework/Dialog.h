#pragma once

// The dialog base. Controls carry their resource number as objectName ("1198"), so the
// dialog, its data exchange and tests find them by number; buttons "1" (OK) and "2"
// (Cancel) end the dialog through OnOK and OnCancel.
//
//     class CPIDDlg : public platform::Dialog {
//     public:
//         CPIDDlg(QWidget* parent) : Dialog(parent) {
//             auto* edit = SetId(new QLineEdit(this), 1198);
//             SetId(new QPushButton("OK", this), platform::Dialog::IdOk);
//             OnEditChange(1198, [this] { ... });   // user edits only, never SetWindowText
//             ...
//         }
//     protected:
//         bool OnInitDialog() override { Dialog::OnInitDialog(); ...; return true; }
//         void DoDataExchange(platform::DataExchange& dx) override { DDX_Text(dx, 1198, gain); }
//         void OnOK() override { ...; Dialog::OnOK(); }
//         void OnDestroy() override { ... }   // runs on OK, Cancel, Esc and the close box
//     };
//     CPIDDlg dlg(mainWindow); if (dlg.DoModal() == platform::Dialog::IdOk) ...
//
// OnInitDialog runs when the dialog is shown (the base calls UpdateData(false)); OnOK's
// base runs UpdateData(true) and ends with IdOk unless a value was refused; OnCancel's base
// ends with IdCancel; Esc and the close box go to OnCancel. OnDestroy runs once per
// showing, from done(), while the widgets still live.
// Change handlers fire on user edits only: textEdited (line edits), activated (combo
// boxes), clicked (buttons, check boxes, radio buttons).

#include <QDialog>
#include <QString>

#include <functional>

namespace platform {

class DataExchange;

class Dialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;

    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    // Runs the dialog modally; IdOk, IdCancel or what EndDialog was given.
    int DoModal();
    void EndDialog(int result);

    // The control with that resource number, or null.
    QWidget* GetDlgItem(int id) const;
    template <class W>
    W* Item(int id) const { return qobject_cast<W*>(GetDlgItem(id)); }
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;

    // Gives a control its resource number; returns it.
    template <class W>
    static W* SetId(W* widget, int id)
    {
        widget->setObjectName(QString::number(id));
        return widget;
    }

    // Moves the members to the controls (saveAndValidate false) or back; false when a
    // value was refused (the user was told, the control has the focus).
    bool UpdateData(bool saveAndValidate = true);

    void done(int result) override;
    void accept() override;
    void reject() override;

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnDestroy();
    virtual void DoDataExchange(DataExchange& dx);

    // Change handlers of the control with that number (user actions only).
    void OnEditChange(int id, std::function<void()> handler);
    void OnSelChange(int id, std::function<void()> handler);
    void OnClicked(int id, std::function<void()> handler);

    void showEvent(QShowEvent* event) override;

private:
    void ConnectStandardButtons();

    bool initialised_ = false;
    bool destroyed_ = true;
};

// One direction of a data exchange, and the control helpers that use it.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}

    Dialog& dialog() const { return dialog_; }
    bool SaveAndValidate() const { return save_; }
    // Shows the message, focuses the control and stops the exchange (throws Fail).
    [[noreturn]] void Fail(int id, const QString& message);

    struct Failed {};

private:
    Dialog& dialog_;
    bool save_;
};

// Line edits and labels: text; numbers as in the C locale (a refused number stops OnOK).
void DDX_Text(DataExchange& dx, int id, QString& value);
void DDX_Text(DataExchange& dx, int id, int& value);
void DDX_Text(DataExchange& dx, int id, double& value);
// Check boxes and radio buttons: 0 or 1.
void DDX_Check(DataExchange& dx, int id, int& value);
// Combo boxes: the selected row, -1 for none.
void DDX_CBIndex(DataExchange& dx, int id, int& value);

} // namespace platform
