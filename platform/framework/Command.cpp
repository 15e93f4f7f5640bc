/*
 * Keeps each command target's handlers in two maps keyed by the first id of a range, one for
 * commands and one for state updates. HandleOwn looks up the range holding an id and either runs
 * the command or fills a CommandUi. ExecuteCommand and QueryCommand enter through the virtual
 * OnCmdMsg, so targets that route can pass the id on. Actions made by NewCommandAction carry their
 * id as a property; ShowPopupMenu uses it to refresh a menu's entries and to run the chosen one.
 */
#include "platform/framework/Command.h"

#include "platform/ui/UiServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace platform {

namespace {

// Entries made by NewCommandAction carry their command here.
constexpr const char* commandProperty = "qbrgsCommand";

// Submenus are walked recursively; entries without a command id (0) are left as they are.
void UpdateMenu(QMenu& menu, CommandTarget& owner)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            UpdateMenu(*sub, owner);
        else if (const CommandId id = CommandOf(*action))
            QueryCommand(owner, id).ApplyTo(*action);
    }
}

} // namespace

void CommandUi::ApplyTo(QAction& action) const
{
    // Enabled is always written; checked and text only when a handler set them.
    action.setEnabled(enabled_);
    if (checked_) {
        action.setCheckable(true);
        action.setChecked(*checked_);
    }
    if (text_)
        action.setText(*text_);
}

bool CommandTarget::OnCmdMsg(CommandId id, CommandUi* ui)
{
    return HandleOwn(id, ui);
}

void CommandTarget::OnCommand(CommandId id, std::function<void()> handler)
{
    // A single command is stored as the range id..id, and the wrapper drops the id argument. A new
    // registration at the same first id replaces the old one.
    commands_[id] = Range{id, [handler = std::move(handler)](CommandId) { handler(); }};
}

void CommandTarget::OnCommandRange(CommandId first, CommandId last, std::function<void(CommandId)> handler)
{
    commands_[first] = Range{last, std::move(handler)};
}

void CommandTarget::OnUpdateCommand(CommandId id, std::function<void(CommandUi&)> handler)
{
    updates_[id] = UpdateRange{id, std::move(handler)};
}

void CommandTarget::OnUpdateCommandRange(CommandId first, CommandId last,
                                         std::function<void(CommandUi&)> handler)
{
    updates_[first] = UpdateRange{last, std::move(handler)};
}

bool CommandTarget::HandleOwn(CommandId id, CommandUi* ui)
{
    // The range starting at or before id, if it reaches id.
    auto findIn = [id](auto& table) {
        // upper_bound finds the first range starting after id, and the step back gives the one
        // with the greatest start at or before it. For the recent-file range 57616–57623, id 57620
        // finds 57616 and is inside, while 57625 is past its last and finds nothing.
        auto it = table.upper_bound(id);
        if (it == table.begin())
            return table.end();
        --it;
        return it->second.last >= id ? it : table.end();
    };
    if (ui) {
        // An update handler wins over a command handler for the same id, even if it never calls
        // Enable, in which case the entry stays disabled.
        if (auto update = findIn(updates_); update != updates_.end()) {
            update->second.handler(*ui);
            return true;
        }
        if (findIn(commands_) != commands_.end()) {
            ui->Enable(true);
            return true;
        }
        return false;
    }
    auto command = findIn(commands_);
    if (command == commands_.end())
        return false;
    // Copied: a handler may replace its own registration (or close its target).
    const auto handler = command->second.handler;
    handler(id);
    return true;
}

bool ExecuteCommand(CommandTarget& target, CommandId id)
{
    return target.OnCmdMsg(id, nullptr);
}

CommandUi QueryCommand(CommandTarget& target, CommandId id)
{
    // A CommandUi starts disabled, so only a handler's Enable turns the entry on.
    CommandUi ui(id);
    if (!target.OnCmdMsg(id, &ui))
        ui.Enable(false);
    return ui;
}

QAction* NewCommandAction(CommandId id, const QString& text, QObject* parent)
{
    auto* action = new QAction(parent);
    const qsizetype tab = text.indexOf(u'\t');
    // For "&New\tCtrl+N" the entry's text is "&New" and its shortcut is parsed from "Ctrl+N" as
    // portable text.
    action->setText(tab < 0 ? text : text.left(tab));
    if (tab >= 0)
        action->setShortcut(QKeySequence(text.mid(tab + 1), QKeySequence::PortableText));
    action->setProperty(commandProperty, id);
    return action;
}

CommandId CommandOf(const QAction& action)
{
    // An action without the property gives an invalid QVariant, whose toInt is 0.
    return action.property(commandProperty).toInt();
}

CommandId ShowPopupMenu(QMenu& menu, CommandTarget& owner, const QPoint& globalPos)
{
    UpdateMenu(menu, owner);
    QAction* chosen = menu.exec(globalPos);
    // A dismissed menu or an entry without a command gives 0 and runs nothing; the id is returned
    // even when no target handled it.
    const CommandId id = chosen ? CommandOf(*chosen) : 0;
    if (id != 0)
        ExecuteCommand(owner, id);
    return id;
}

void ShowCommandFailure()
{
    uiServices().messageBox("Command failed.", QCoreApplication::applicationName().toStdString(),
                            BoxButtons::Ok, BoxIcon::Error);
}

} // namespace platform
