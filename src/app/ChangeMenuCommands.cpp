/*
 * Builds the Change menu's items with their shortcuts and ties each one to the repository window
 * in focus at the moment it fires. Add, merge and remove run as coroutines through
 * AsyncMenuAction. Commit and edit-description only ask the focused window to show a sheet. Each
 * coroutine looks up the focused controller when it starts and does nothing if there is none. Only
 * the remove item's availability is kept in step, following FocusedValues::changed.
 */
#include "app/ChangeMenuCommands.h"

#include "model/RepoController.h"
#include "widgets/AsyncButton.h"

#include <QAction>
#include <QPointer>

ChangeMenuCommands::ChangeMenuCommands(QObject *parent) : MenuCommands(tr("Change"), parent)
{
    m_addChange = addItem(tr("Add Change"), QKeySequence(Qt::CTRL | Qt::Key_N));
    m_commitChange = addItem(tr("Commit Change"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    m_mergeChanges = addItem(tr("Merge Changes"), QKeySequence(Qt::CTRL | Qt::Key_M));
    // Items and dividers land in m_items in call order, which becomes the menu order: add, commit
    // and merge, then remove, then edit.
    addDivider();
    m_removeChange = addItem(tr("Remove Change"), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    addDivider();
    m_editDescription = addItem(tr("Edit Description"), QKeySequence(Qt::CTRL | Qt::Key_E));

    new AsyncMenuAction(m_addChange, &ChangeMenuCommands::addChange);
    connect(m_commitChange, &QAction::triggered, this, [] { showSheet(Sheet::addChange); });
    new AsyncMenuAction(m_mergeChanges, &ChangeMenuCommands::mergeChanges);
    // Only this runner is kept, so that updateRemoveChange can switch its availability later.
    m_removeRunner = new AsyncMenuAction(m_removeChange, &ChangeMenuCommands::removeChanges);
    connect(m_editDescription, &QAction::triggered, this,
            [] { showSheet(Sheet::editChangeDescription); });

    connect(&FocusedValues::instance(), &FocusedValues::changed, this,
            &ChangeMenuCommands::updateRemoveChange);
    // Called once here so the item starts in the right state before any focus change arrives.
    updateRemoveChange();
}

void ChangeMenuCommands::updateRemoveChange()
{
    m_removeRunner->setAvailable(focusedController() != nullptr);
}

QCoro::Task<> ChangeMenuCommands::addChange()
{
    QPointer<RepoController> controller = focusedController();
    if (controller)
        co_await controller->addChange();
}

QCoro::Task<> ChangeMenuCommands::mergeChanges()
{
    QPointer<RepoController> controller = focusedController();
    // The selection is read from the repo when the command fires, not when the menu was built.
    if (controller)
        co_await controller->merge(controller->repo().selectedChanges);
}

QCoro::Task<> ChangeMenuCommands::removeChanges()
{
    QPointer<RepoController> controller = focusedController();
    // Selected changes are removed as abandoned.
    if (controller)
        co_await controller->removeSelectedChanges(RepoController::Removal::abandoned);
}
