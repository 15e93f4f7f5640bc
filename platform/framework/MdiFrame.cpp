/*
 * Implements the main window: a tabbed QMdiArea holds the child frames, and the frame ties menus,
 * toolbars, status panes and docking panes to the command routing. Commands go from the active
 * child to the frame's own handlers, then to the application target and the document manager. A
 * timer refreshes toolbar entries and each menu's aboutToShow refreshes menu entries, both through
 * QueryCommand. Recent-file and window lists are rebuilt from entries tagged with dynamic
 * properties. The menu bar switches between the frame and document sets as a child frame becomes
 * active, and the layout is saved to QSettings on close and restored by LoadFrame.
 */
#include "platform/framework/MdiFrame.h"

#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MdiChild.h"
#include "platform/framework/ToolbarCustomizeDialog.h"
#include "platform/framework/WindowsDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace platform {

namespace {

// Dynamic property names: one marks a menu as hooked, so it is connected once; the others tag
// generated entries so a refill can find and delete them.
constexpr const char* hookedProperty = "qbrgsHooked";
constexpr const char* recentEntryProperty = "qbrgsRecentEntry";
constexpr const char* recentAnchorProperty = "qbrgsRecentAnchor";
constexpr const char* windowEntryProperty = "qbrgsWindowEntry";
// The Window menu lists this many windows; the windows dialog reaches the rest.
constexpr int listedWindows = 9;
// Toolbars have no "about to show"; their entries follow the state this often.
constexpr int toolbarUpdateMs = 250;

QSettings FrameworkSettings()
{
    // Each call opens the same store, so SaveLayout and RestoreLayout use the same keys.
    return QSettings(QStringLiteral("Vormhold"), QStringLiteral("QBR-GS"));
}

QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    // Null data gives an empty list, which makes both drag handlers ignore the event.
    if (!data)
        return files;
    // Only local file URLs count, so a drop holding nothing else opens nothing.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

} // namespace

MdiFrame::MdiFrame(DocManager& docManager, QWidget* parent) : QMainWindow(parent), docManager_(docManager)
{
    // The frame registers itself first; the destructor unregisters it only while it is still the
    // registered one.
    docManager_.SetMainFrame(this);

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setViewMode(QMdiArea::TabbedView);
    mdiArea_->setTabsClosable(true);
    mdiArea_->setTabsMovable(true);
    mdiArea_->setDocumentMode(true);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MdiFrame::OnSubWindowActivated);
    // SetUpTabs looks up the area's tab bar, so it comes after the switch to tabbed view.
    SetUpTabs();

    setAcceptDrops(true);
    setWindowTitle(QCoreApplication::applicationName());
    // The empty list leaves only the message pane, showing "Ready".
    SetIndicators({});

    idleUpdate_ = new QTimer(this);
    connect(idleUpdate_, &QTimer::timeout, this, &MdiFrame::UpdateCommandUi);
    idleUpdate_->start(toolbarUpdateMs);

    OnCommand(cmd::AppExit, [this] { close(); });
    OnCommand(cmd::WindowNew, [this] { OnWindowNew(); });
    // Each run reads isHidden, so the command flips the bar's visibility.
    OnCommand(cmd::ViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); });
    OnUpdateCommand(cmd::ViewStatusBar, [this](CommandUi& ui) {
        ui.Enable();
        ui.SetCheck(!statusBar()->isHidden());
    });
    OnCommand(cmd::ViewCustomize, [this] { OnViewCustomize(); });
    OnCommand(cmd::WindowsDialog, [this] { OnWindowsDialog(); });
}

MdiFrame::~MdiFrame()
{
    // Cut before the members go, so an activation signal sent while the area's children are torn
    // down does not reach OnSubWindowActivated.
    disconnect(mdiArea_, nullptr, this, nullptr);
    if (docManager_.GetMainFrame() == this)
        docManager_.SetMainFrame(nullptr);
}

bool MdiFrame::LoadFrame()
{
    // Only -1 fails; any other value carries on.
    if (OnCreate() == -1)
        return false;
    // Restored after OnCreate, because the saved state matches toolbars and docks by object name,
    // and those exist only once OnCreate has built them.
    RestoreLayout();
    ApplyMenus();
    UpdateCommandUi();
    return true;
}

int MdiFrame::OnCreate()
{
    return 0;
}

MdiChild* MdiFrame::MDIGetActive() const
{
    // The current window, which is the active one whenever the program is.
    QMdiSubWindow* window = mdiArea_->currentSubWindow();
    // A sub-window holding some other widget gives null.
    return window ? qobject_cast<MdiChild*>(window->widget()) : nullptr;
}

std::vector<MdiChild*> MdiFrame::GetChildFrames() const
{
    std::vector<MdiChild*> frames;
    for (QMdiSubWindow* window : mdiArea_->subWindowList())
        if (auto* child = qobject_cast<MdiChild*>(window->widget()))
            frames.push_back(child);
    return frames;
}

QMdiSubWindow* MdiFrame::AddChildFrame(MdiChild* child)
{
    QMdiSubWindow* window = mdiArea_->addSubWindow(child);
    // Closing a tab frees the sub-window and its child. The window stays hidden until a later
    // show, as ActivateFrame does.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->hide();
    return window;
}

bool MdiFrame::OnCmdMsg(CommandId id, CommandUi* ui)
{
    if (MdiChild* child = MDIGetActive(); child && child->OnCmdMsg(id, ui))
        return true;
    if (HandleOwn(id, ui))
        return true;
    if (applicationTarget_ && applicationTarget_->OnCmdMsg(id, ui))
        return true;
    // The document manager comes last; false means no target on the road handled the command.
    return docManager_.OnCmdMsg(id, ui);
}

bool MdiFrame::ExecuteCommand(CommandId id)
{
    return platform::ExecuteCommand(*this, id);
}

void MdiFrame::UpdateCommandUi()
{
    // The area reports activations only while the window is shown; catch up here too.
    ApplyMenus();
    // Only actions carrying a command id are queried; toggle actions and other plain entries are
    // left alone.
    for (QToolBar* bar : findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (const CommandId id = CommandOf(*action))
                QueryCommand(*this, id).ApplyTo(*action);
}

QAction* MdiFrame::AddCommand(QWidget* container, CommandId id, const QString& text, const QIcon& icon)
{
    QAction* action = NewCommandAction(id, text, this);
    // Only icons given to toolbar entries are remembered for menus; a menu entry's own icon is not
    // shared.
    if (!icon.isNull()) {
        action->setIcon(icon);
        if (qobject_cast<QToolBar*>(container))
            commandImages_.emplace(id, icon);
    }
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    container->addAction(action);
    // Menus get their aboutToShow hook once, however many commands are added to them.
    if (auto* menu = qobject_cast<QMenu*>(container))
        HookMenu(menu);
    return action;
}

void MdiFrame::AddRecentFileList(QMenu* menu)
{
    // The anchor stays in the menu to mark where entries go; it shows only when the list is empty.
    auto* anchor = new QAction(QStringLiteral("Recent File"), menu);
    anchor->setEnabled(false);
    anchor->setProperty(recentAnchorProperty, true);
    menu->addAction(anchor);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillRecentFiles(menu); });
    // Refilled both on opening and whenever the recent list changes, so the entries stay current.
    connect(&docManager_, &DocManager::recentFilesChanged, menu, [this, menu] { FillRecentFiles(menu); });
    HookMenu(menu);
    FillRecentFiles(menu);
}

void MdiFrame::FillRecentFiles(QMenu* menu)
{
    QAction* anchor = nullptr;
    // actions() returns a copy of the list, so deleting old entries inside the loop is allowed.
    for (QAction* action : menu->actions()) {
        if (action->property(recentEntryProperty).toBool())
            delete action;
        else if (action->property(recentAnchorProperty).toBool())
            anchor = action;
    }
    if (!anchor)
        return;
    const QStringList files = docManager_.GetRecentFiles();
    anchor->setVisible(files.isEmpty());
    for (qsizetype i = 0; i < files.size(); ++i) {
        QString shown = files[i];
        // Each '&' is doubled so it is not taken as a mnemonic. Example: the third file gets id
        // FileMruFirst + 2 and the text "&3 <path>", with mnemonic 3.
        shown.replace(u'&', QStringLiteral("&&"));
        const CommandId id = cmd::FileMruFirst + static_cast<CommandId>(i);
        QAction* entry = NewCommandAction(id, QStringLiteral("&%1 %2").arg(i + 1).arg(shown), menu);
        entry->setProperty(recentEntryProperty, true);
        connect(entry, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        // Inserting before the anchor puts the entries where the anchor stands, in list order.
        menu->insertAction(anchor, entry);
    }
}

QMenu* MdiFrame::ToolbarsAndPanesMenu(const QString& title)
{
    auto* menu = new QMenu(title, this);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Rebuilt on each opening so toolbars and docks added later appear. Only direct children
        // are listed.
        menu->clear();
        for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            menu->addAction(bar->toggleViewAction());
        menu->addSeparator();
        for (QDockWidget* dock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
            menu->addAction(dock->toggleViewAction());
        menu->addSeparator();
        QAction* customize = NewCommandAction(cmd::ViewCustomize, QStringLiteral("Customize..."), menu);
        connect(customize, &QAction::triggered, this, [this] { ExecuteCommand(cmd::ViewCustomize); });
        menu->addAction(customize);
    });
    return menu;
}

QMenu* MdiFrame::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    // A null base menu is replaced by an empty one, so "Customize..." is still offered.
    if (!menu)
        menu = new QMenu(this);
    menu->addSeparator();
    QAction* customize = NewCommandAction(cmd::ViewCustomize, QStringLiteral("Customize..."), menu);
    connect(customize, &QAction::triggered, this, [this] { ExecuteCommand(cmd::ViewCustomize); });
    menu->addAction(customize);
    return menu;
}

void MdiFrame::AddWindowList(QMenu* menu)
{
    HookMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
    FillWindowList(menu);
}

void MdiFrame::FillWindowList(QMenu* menu)
{
    // Removes every earlier entry, the separator included, before listing again.
    for (QAction* action : menu->actions())
        if (action->property(windowEntryProperty).toBool())
            delete action;
    auto mark = [](QAction* action) {
        action->setProperty(windowEntryProperty, true);
        return action;
    };
    mark(menu->addSeparator());
    MdiChild* active = MDIGetActive();
    int number = 0;
    for (MdiChild* child : GetChildFrames()) {
        // Example: with twelve frames only "&1" to "&9" appear; the dialog reaches the other
        // three.
        if (++number > listedWindows)
            break;
        QString shown = child->ShownTitle();
        shown.replace(u'&', QStringLiteral("&&"));
        QAction* entry = mark(menu->addAction(QStringLiteral("&%1 %2").arg(number).arg(shown)));
        // Only the active window carries a mark, as in the Windows menu of old.
        entry->setCheckable(child == active);
        entry->setChecked(child == active);
        // The child is the connection's context, so the entry stops acting once that frame is
        // gone.
        connect(entry, &QAction::triggered, child, [child] { child->ActivateFrame(); });
    }
    QAction* dialog = mark(NewCommandAction(cmd::WindowsDialog, QStringLiteral("&Windows..."), menu));
    connect(dialog, &QAction::triggered, this, [this] { ExecuteCommand(cmd::WindowsDialog); });
    menu->addAction(dialog);
}

void MdiFrame::SetUpTabs()
{
    tabBar_ = mdiArea_->findChild<QTabBar*>();
    if (!tabBar_)
        return;
    tabBar_->setExpanding(false);
    // The filter moves the document button whenever the tab bar resizes, moves, shows or hides.
    tabBar_->installEventFilter(this);
    connect(tabBar_, &QTabBar::currentChanged, this, &MdiFrame::UpdateTabs);

    documentMenu_ = new QMenu(this);
    connect(documentMenu_, &QMenu::aboutToShow, this, [this] {
        // Rebuilt on each opening, with the active frame checked.
        documentMenu_->clear();
        MdiChild* active = MDIGetActive();
        for (MdiChild* child : GetChildFrames()) {
            QAction* entry = documentMenu_->addAction(child->ShownTitle());
            entry->setCheckable(child == active);
            entry->setChecked(child == active);
            connect(entry, &QAction::triggered, child, [child] { child->ActivateFrame(); });
        }
    });
    documentButton_ = new QToolButton(mdiArea_);
    documentButton_->setObjectName(QStringLiteral("documentMenuButton"));
    documentButton_->setArrowType(Qt::DownArrow);
    documentButton_->setAutoRaise(true);
    documentButton_->setPopupMode(QToolButton::InstantPopup);
    documentButton_->setMenu(documentMenu_);
    documentButton_->setToolTip(QStringLiteral("Active documents"));
    documentButton_->hide();
}

bool MdiFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The area lays its tab row over its whole width; the row gives up room at its end for
    // the document button, which follows it.
    if (watched == tabBar_ && documentButton_) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide: {
            // Example: area 800 wide, bar at x 0 and 24 high gives room 776. A wider bar is shrunk
            // to 776; its new Resize event comes back here and places the 24 by 24 button at x
            // 776.
            const int side = tabBar_->height();
            const int room = mdiArea_->width() - tabBar_->x() - side;
            if (tabBar_->width() > room && room > 0) {
                tabBar_->resize(room, tabBar_->height());
                break;
            }
            documentButton_->setGeometry(tabBar_->x() + tabBar_->width(), tabBar_->y(), side, side);
            documentButton_->setVisible(tabBar_->isVisible());
            documentButton_->raise();
            break;
        }
        default: break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MdiFrame::UpdateTabs()
{
    if (!tabBar_)
        return;
    const int current = tabBar_->currentIndex();
    // Every tab loses its icon, and close buttons show only on the current tab.
    for (int i = 0; i < tabBar_->count(); ++i) {
        tabBar_->setTabIcon(i, QIcon());
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = tabBar_->tabButton(i, side))
                button->setVisible(i == current);
    }
}

void MdiFrame::OnViewCustomize()
{
    // Only the first toolbar that is a direct child can be customized; with none, nothing opens.
    auto* bar = findChild<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        return;
    ToolbarCustomizeDialog dialog(*bar, this);
    dialog.exec();
}

void MdiFrame::OnWindowsDialog()
{
    WindowsDialog dialog(*this);
    dialog.exec();
}

void MdiFrame::SetMenus(std::vector<QMenu*> frameMenus, std::vector<QMenu*> documentMenus)
{
    frameMenus_ = std::move(frameMenus);
    documentMenus_ = std::move(documentMenus);
    menuBar()->clear();
    showingDocumentMenus_ = !MDIGetActive();   // forces the next ApplyMenus to fill the bar
    ApplyMenus();
}

void MdiFrame::ApplyMenus()
{
    const bool document = MDIGetActive() != nullptr;
    // Only a change of state rebuilds the bar, so the timer's repeated calls do nothing otherwise.
    if (document == showingDocumentMenus_)
        return;
    showingDocumentMenus_ = document;
    menuBar()->clear();
    for (QMenu* menu : document ? documentMenus_ : frameMenus_)
        menuBar()->addAction(menu->menuAction());
}

void MdiFrame::HookMenu(QMenu* menu)
{
    // The property makes a second call a no-op, so a menu never gets two refresh connections.
    if (menu->property(hookedProperty).toBool())
        return;
    menu->setProperty(hookedProperty, true);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions()) {
            const CommandId id = CommandOf(*action);
            if (!id)
                continue;
            QueryCommand(*this, id).ApplyTo(*action);
            // A toolbar image only fills an empty icon; an entry's own icon is kept.
            if (const auto image = commandImages_.find(id); image != commandImages_.end() && action->icon().isNull())
                action->setIcon(image->second);
        }
    });
}

QToolBar* MdiFrame::AddToolBar(const QString& title, const QString& objectName)
{
    QToolBar* bar = addToolBar(title);
    bar->setObjectName(objectName);
    return bar;
}

QDockWidget* MdiFrame::AddDockPane(QWidget* pane, const QString& title, int id, Qt::DockWidgetArea area,
                                   QSize initialSize)
{
    auto* dock = new QDockWidget(title, this);
    // The object name built from id is what saveState and restoreState match on.
    dock->setObjectName(QStringLiteral("Pane%1").arg(id));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                      QDockWidget::DockWidgetClosable);
    dock->setWidget(pane);
    addDockWidget(area, dock);
    const bool sideways = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    // Side docks take initialSize's width, top and bottom docks its height.
    resizeDocks({dock}, {sideways ? initialSize.width() : initialSize.height()},
                sideways ? Qt::Horizontal : Qt::Vertical);
    return dock;
}

void MdiFrame::SetIndicators(const QStringList& sizingTexts)
{
    // Deleting the labels removes them from the status bar; pane 0 is made again each time.
    for (QLabel* pane : panes_)
        delete pane;
    panes_.clear();
    auto* message = new QLabel(QStringLiteral("Ready"), this);
    statusBar()->addWidget(message, 1);
    panes_.push_back(message);
    for (const QString& text : sizingTexts) {
        auto* pane = new QLabel(this);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // Each pane fits its sizing text plus two average characters of margin.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 2 * pane->fontMetrics().averageCharWidth());
        statusBar()->addPermanentWidget(pane);
        panes_.push_back(pane);
    }
}

void MdiFrame::SetPaneText(int pane, const QString& text)
{
    // An out-of-range pane is ignored, and GetPaneText gives an empty string for it.
    if (pane >= 0 && pane < static_cast<int>(panes_.size()))
        panes_[pane]->setText(text);
}

QString MdiFrame::GetPaneText(int pane) const
{
    if (pane >= 0 && pane < static_cast<int>(panes_.size()))
        return panes_[pane]->text();
    return QString();
}

void MdiFrame::SaveLayout() const
{
    QSettings settings = FrameworkSettings();
    settings.setValue(QStringLiteral("MainFrame/Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("MainFrame/State"), saveState());
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        QStringList hidden;
        for (QAction* action : bar->actions())
            if (const CommandId id = CommandOf(*action); id && !action->isVisible())
                hidden.append(QString::number(id));
        settings.setValue(QStringLiteral("MainFrame/HiddenButtons/") + bar->objectName(), hidden);
    }
}

void MdiFrame::RestoreLayout()
{
    QSettings settings = FrameworkSettings();
    // Without usable saved geometry, as on a first run, the window falls back to 1200 by 800.
    if (!restoreGeometry(settings.value(QStringLiteral("MainFrame/Geometry")).toByteArray()))
        resize(1200, 800);
    restoreState(settings.value(QStringLiteral("MainFrame/State")).toByteArray());
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        const QStringList hidden =
            settings.value(QStringLiteral("MainFrame/HiddenButtons/") + bar->objectName()).toStringList();
        for (QAction* action : bar->actions())
            if (const CommandId id = CommandOf(*action))
                action->setVisible(!hidden.contains(QString::number(id)));
    }
}

void MdiFrame::UpdateFrameTitle()
{
    QString title = QCoreApplication::applicationName();
    MdiChild* child = MDIGetActive();
    if (child && !child->windowTitle().isEmpty())
        title += QStringLiteral(" - ") + child->windowTitle();
    setWindowTitle(title);
    setWindowModified(child && child->isWindowModified());
}

void MdiFrame::closeEvent(QCloseEvent* event)
{
    // A cancelled save prompt keeps the window open and the layout unsaved.
    if (!docManager_.SaveAllModified()) {
        event->ignore();
        return;
    }
    // The layout is saved before the documents close and their frames go.
    SaveLayout();
    docManager_.CloseAllDocuments();
    event->accept();
}

void MdiFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MdiFrame::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    activateWindow();
    for (const QString& file : files)
        docManager_.OpenDocumentFile(file);
}

void MdiFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    MdiChild* child = window ? qobject_cast<MdiChild*>(window->widget()) : nullptr;
    // OnMDIActivate goes to the old frame, then the new one, only on change. activeChild_ is a
    // QPointer, so an old frame already destroyed reads null and is skipped.
    if (child != activeChild_) {
        if (activeChild_)
            activeChild_->OnMDIActivate(false);
        activeChild_ = child;
        if (child)
            child->OnMDIActivate(true);
    }
    // Menus, title and tabs refresh on every activation, including one to no window.
    ApplyMenus();
    UpdateFrameTitle();
    UpdateTabs();
}

void MdiFrame::OnWindowNew()
{
    MdiChild* active = MDIGetActive();
    Document* document = active ? active->GetActiveDocument() : nullptr;
    // The document's own template, not the active frame's: a frame made by a private
    // template (another kind of view) must not make the new window of its kind.
    DocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    // Any missing link, whether no active frame, document or template, or a frame that could not
    // be made, ends in ShowCommandFailure.
    MdiChild* frame = document && docTemplate ? docTemplate->CreateNewFrame(*document) : nullptr;
    if (!frame) {
        ShowCommandFailure();
        return;
    }
    docTemplate->InitialUpdateFrame(*frame, *document);
}

} // namespace platform
