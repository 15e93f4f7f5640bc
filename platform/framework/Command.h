#pragma once

// Commands and their routing, the way the program's menus, toolbars and context menus
// reach the object that handles them.
//
// A command is a number (the menus' resource numbers: 57600 New, 32875 "Make document
// online" ...). Any CommandTarget registers, usually in its constructor, what it does
// with a command and, optionally, an update handler that sets the command's state:
//
//     OnCommand(32875, [this] { OnToggleOnline(); });
//     OnUpdateCommand(32875, [this](platform::CommandUi& ui) { OnUpdateToggleOnline(ui); });
//     OnCommandRange(cmd::FileMruFirst, cmd::FileMruLast, [this](int id) { ... });
//
// A menu, toolbar or accelerator command goes to the main frame (MdiFrame), which routes it
// in this order until one target handles it:
//     active view -> its document -> active child frame -> main frame -> application
//     (MdiFrame::SetApplicationTarget) -> document manager (New, Open, recent files).
// A context menu shown with ShowPopupMenu goes to its owner: for a view, the view and then
// its document.
// Before a menu opens, and periodically for toolbars, every entry's state is asked along
// the same road: the first target with an update handler sets it; a target that has only
// a command handler enables it; a command nobody handles is disabled.

#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QAction;
class QObject;
class QMenu;

namespace platform {

using CommandId = int;

// The framework's own command numbers (the values the menus have always used).
namespace cmd {
inline constexpr CommandId FileNew = 57600;
inline constexpr CommandId FileOpen = 57601;
inline constexpr CommandId FileClose = 57602;
inline constexpr CommandId FileSave = 57603;
inline constexpr CommandId FileSaveAs = 57604;
inline constexpr CommandId FileMruFirst = 57616;   // recent file 1
inline constexpr CommandId FileMruLast = 57623;    // recent file 8
inline constexpr CommandId WindowNew = 57648;
inline constexpr CommandId WindowSplit = 57653;
inline constexpr CommandId AppExit = 57665;
inline constexpr CommandId ViewCustomize = 126;
inline constexpr CommandId WindowsDialog = 131;
inline constexpr CommandId ViewToolbars = 59392;
inline constexpr CommandId ViewStatusBar = 59393;
} // namespace cmd

// The state an update handler gives a command: enabled, checked, text. What a handler
// does not set stays as the menu entry has it.
class CommandUi {
public:
    explicit CommandUi(CommandId id) : id_(id) {}

    CommandId Id() const { return id_; }
    void Enable(bool on = true) { enabled_ = on; }
    // 0 unchecked, 1 checked (the entry becomes checkable).
    void SetCheck(int check = 1) { checked_ = check != 0; }
    void SetText(const QString& text) { text_ = text; }

    bool IsEnabled() const { return enabled_; }
    std::optional<bool> Checked() const { return checked_; }
    const std::optional<QString>& Text() const { return text_; }

    // Writes the state to a menu or toolbar entry.
    void ApplyTo(QAction& action) const;

private:
    CommandId id_;
    bool enabled_ = false;
    std::optional<bool> checked_;
    std::optional<QString> text_;
};

// Anything that handles commands: views, documents, frames, the application.
class CommandTarget {
public:
    CommandTarget() = default;
    virtual ~CommandTarget() = default;
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;

    // Runs the command (ui null) or asks its state (ui set) here and along this target's
    // road; true when some target handled it. Targets that route (views, frames) override
    // this and call HandleOwn where their own turn comes.
    virtual bool OnCmdMsg(CommandId id, CommandUi* ui);

protected:
    void OnCommand(CommandId id, std::function<void()> handler);
    void OnCommandRange(CommandId first, CommandId last, std::function<void(CommandId)> handler);
    void OnUpdateCommand(CommandId id, std::function<void(CommandUi&)> handler);
    void OnUpdateCommandRange(CommandId first, CommandId last,
                              std::function<void(CommandUi&)> handler);

    // This target's own handlers only.
    bool HandleOwn(CommandId id, CommandUi* ui);

private:
    struct Range {
        CommandId last;
        std::function<void(CommandId)> handler;
    };
    struct UpdateRange {
        CommandId last;
        std::function<void(CommandUi&)> handler;
    };
    std::map<CommandId, Range> commands_;        // keyed by the first id of the range
    std::map<CommandId, UpdateRange> updates_;
};

// Runs a command along the target's road; false when nobody handled it.
bool ExecuteCommand(CommandTarget& target, CommandId id);
// The command's state along the target's road (disabled when nobody handles it).
CommandUi QueryCommand(CommandTarget& target, CommandId id);

// A menu or toolbar entry for a command. A tab in the text starts its shortcut, as in
// "&New\tCtrl+N". The entry does nothing by itself: MdiFrame or ShowPopupMenu route it.
QAction* NewCommandAction(CommandId id, const QString& text, QObject* parent);
// The command of an entry made by NewCommandAction, or 0.
CommandId CommandOf(const QAction& action);

// Shows a context menu whose entries are command actions; states come from owner's update
// handlers, the chosen command goes to owner. Returns the command run, or 0.
CommandId ShowPopupMenu(QMenu& menu, CommandTarget& owner, const QPoint& globalPos);

// The framework's command-failed message box (OK), e.g. for a command that cannot run
// in the current state.
void ShowCommandFailure();

} // namespace platform
