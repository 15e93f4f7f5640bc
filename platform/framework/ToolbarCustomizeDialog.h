#pragma once

#include <QDialog>

class QListWidget;
class QToolBar;

namespace platform {

// "Customize...": which buttons of a toolbar are shown. Reset shows them all again; OK
// applies the choice, which the frame keeps with its layout.
class ToolbarCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    ToolbarCustomizeDialog(QToolBar& toolbar, QWidget* parent);

    QListWidget* List() const { return list_; }

    void accept() override;

private:
    void Reset();

    QToolBar& toolbar_;
    QListWidget* list_ = nullptr;
};

} // namespace platform
