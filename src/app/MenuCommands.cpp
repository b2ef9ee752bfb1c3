/*
 * Acts as the base for menu groups. addItem and addDivider collect actions in m_items in call
 * order, and addMenu copies that list into a new menu on a given bar, so every window's menu bar
 * shares the same QAction objects. focusedController and showSheet reach the focused window
 * through FocusedValues bindings.
 */
#include "app/MenuCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

MenuCommands::MenuCommands(const QString &title, QObject *parent) : QObject(parent), m_title(title)
{}

QMenu *MenuCommands::addMenu(QMenuBar *menuBar) const
{
    QMenu *menu = menuBar->addMenu(m_title);
    menu->addActions(m_items);
    return menu;
}

QAction *MenuCommands::addItem(const QString &text, const QKeySequence &shortcut)
{
    auto *action = new QAction(text, this);
    action->setShortcut(shortcut);
    m_items.append(action);
    return action;
}

void MenuCommands::addDivider()
{
    auto *divider = new QAction(this);
    divider->setSeparator(true);
    m_items.append(divider);
}

RepoController *MenuCommands::focusedController()
{
    const auto binding = FocusedValues::instance().repoController();
    // Gives null when no window publishes a controller binding or the binding has no getter.
    return binding && binding->get ? binding->get() : nullptr;
}

void MenuCommands::showSheet(Sheet sheet)
{
    const auto binding = FocusedValues::instance().sheetToShow();
    // Without a focused window or a setter, the request is dropped.
    if (binding && binding->set)
        binding->set(sheet);
}
