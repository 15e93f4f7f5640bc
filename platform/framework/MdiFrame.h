#pragma once

// The main window: menu bar, toolbars, status bar, docking panes around tabbed MDI child
// frames. CMainFrame derives from it and builds its bars and panes in OnCreate:
//
//     class CMainFrame : public platform::MdiFrame {
//     public:
//         explicit CMainFrame(platform::DocManager& docs) : MdiFrame(docs) {
//             OnCommand(32771, [this] { OnToggleConnection(); });   // CommandTarget
//         }
//     protected:
//         int OnCreate() override {
//             QMenu* file = new QMenu("&File", this);
//             AddCommand(file, platform::cmd::FileNew, "&New\tCtrl+N");
//             AddRecentFileList(file);                       // "Recent File" entries
//             ...
//             SetMenus({file, ...}, {docFile, docEdit, ...});  // without / with a document
//             QToolBar* bar = AddToolBar("Standard", "Toolbar129");
//             AddCommand(bar, 32772, "Odczyt danych z GPS", QIcon(":/icons/gps.png"));
//             SetIndicators({"Nasluchuje 115200 bps", "GPS no Lock"});
//             AddDockPane(properties, "Properties", 150, Qt::RightDockWidgetArea, {200, 200});
//             return 0;                                       // -1 fails LoadFrame
//         }
//     };
//     frame.SetApplicationTarget(&appCommands);  // the application's own commands
//     frame.LoadFrame();                          // OnCreate, then the saved layout
//
// Commands of menus, toolbars and shortcuts are routed as Command.h says, starting at the
// active child frame. The frame handles Exit (57665), New Window (57648), the status bar
// toggle (59393), the toolbars-and-panes menu (59392) with its "Customize..." (126), and the
// windows dialog (131). Files dropped on the window open. Document tabs carry no icons and a
// close button on the active tab only; a button at the end of the tab row lists the
// documents. Menu entries show the image of the toolbar button of the same command.
// The window geometry, the bar/pane layout and the toolbar buttons hidden by "Customize..."
// are saved in QSettings("Vormhold", "QBR-GS") when the window closes and restored by LoadFrame. The program runs in the Fusion style
// (QApplication::setStyle("Fusion") in main).

#include "platform/framework/Command.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include <map>
#include <vector>

class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace platform {

class DocManager;
class MdiChild;

class MdiFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    // docManager must outlive the frame.
    explicit MdiFrame(DocManager& docManager, QWidget* parent = nullptr);
    ~MdiFrame() override;

    // OnCreate, then the saved geometry and layout; false when OnCreate returned -1.
    bool LoadFrame();

    DocManager& GetDocManager() const { return docManager_; }
    QMdiArea* MdiArea() const { return mdiArea_; }
    // The active child frame, or null.
    MdiChild* MDIGetActive() const;
    std::vector<MdiChild*> GetChildFrames() const;
    // Puts a new child frame in the MDI area (DocTemplate::CreateNewFrame does).
    QMdiSubWindow* AddChildFrame(MdiChild* child);

    // The target after the main frame on the command road (the application object).
    void SetApplicationTarget(CommandTarget* target) { applicationTarget_ = target; }

    // active child -> this frame -> application -> document manager
    bool OnCmdMsg(CommandId id, CommandUi* ui) override;
    // Runs a command as a menu would; false when nobody handled it.
    bool ExecuteCommand(CommandId id);
    // Refreshes the toolbar entries from the update handlers and picks the menu bar for the
    // active frame (runs a few times a second; menu entries refresh as their menu opens).
    void UpdateCommandUi();

    // A command entry in a menu or toolbar (the container's addAction); see NewCommandAction.
    QAction* AddCommand(QWidget* container, CommandId id, const QString& text, const QIcon& icon = {});
    // The recent-file entries (57616...), kept current; "Recent File" (disabled) when empty.
    void AddRecentFileList(QMenu* menu);
    // The popup listing toolbars and panes (59392, "&Toolbars and Docking Windows"), ending
    // in "Customize...".
    QMenu* ToolbarsAndPanesMenu(const QString& title);
    // The open windows at the end of a Window menu ("&1 title" ..., the active one checked),
    // then "&Windows..." (131).
    void AddWindowList(QMenu* menu);
    // The menu of the button at the end of the tab row: one entry per open window.
    QMenu* DocumentMenu() const { return documentMenu_; }
    // The menus of the menu bar without a document and with an active document frame.
    void SetMenus(std::vector<QMenu*> frameMenus, std::vector<QMenu*> documentMenus);

    QToolBar* AddToolBar(const QString& title, const QString& objectName);
    // A docking pane (floatable, movable, closable) docked at area.
    QDockWidget* AddDockPane(QWidget* pane, const QString& title, int id, Qt::DockWidgetArea area,
                             QSize initialSize);

    // Status bar: pane 0 is the message pane; panes 1... are sized to fit the given texts.
    void SetIndicators(const QStringList& sizingTexts);
    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;

    // Saves the window layout now (also done when the window closes).
    void SaveLayout() const;
    // "QBR-GS - <active document>".
    void UpdateFrameTitle();

protected:
    // Builds menus, bars and panes; 0 on success, -1 to fail. The base does nothing.
    virtual int OnCreate();

    // The toolbars' context menu, with "Customize..." under the bars and panes.
    QMenu* createPopupMenu() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnSubWindowActivated(QMdiSubWindow* window);
    void OnWindowNew();
    void ApplyMenus();
    void RestoreLayout();
    void HookMenu(QMenu* menu);
    void FillRecentFiles(QMenu* menu);
    void FillWindowList(QMenu* menu);
    void SetUpTabs();
    void UpdateTabs();
    void OnViewCustomize();
    void OnWindowsDialog();

    DocManager& docManager_;
    QMdiArea* mdiArea_ = nullptr;
    CommandTarget* applicationTarget_ = nullptr;
    QPointer<MdiChild> activeChild_;
    std::vector<QMenu*> frameMenus_;
    std::vector<QMenu*> documentMenus_;
    bool showingDocumentMenus_ = false;
    std::vector<QLabel*> panes_;
    QTimer* idleUpdate_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QToolButton* documentButton_ = nullptr;
    QMenu* documentMenu_ = nullptr;
    // Toolbar images by command, shown beside the menu entries of the same command.
    std::map<CommandId, QIcon> commandImages_;
};

} // namespace platform
