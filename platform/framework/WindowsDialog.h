#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace platform {

class MdiFrame;

// The windows-management dialog of the Window menu ("&Windows..."): the open document
// windows, of which the user activates one, or saves or closes any number. The MDI area is
// tabbed, where Qt has no tiling or cascading, so the dialog offers neither.
class WindowsDialog : public QDialog {
    Q_OBJECT
public:
    explicit WindowsDialog(MdiFrame& frame);

    QListWidget* List() const { return list_; }

private:
    void Fill();
    void UpdateButtons();
    void ActivateSelected();
    void SaveSelected();
    void CloseSelected();

    MdiFrame& frame_;
    QListWidget* list_ = nullptr;
    QPushButton* activate_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace platform
