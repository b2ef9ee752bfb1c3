/*
 * Builds the commit dialog: once shown, its editor is filled with the working copy's description
 * through the controller, and its action commits the edited text and then closes.
 */
#include "dialogs/AddChangeView.h"

#include "model/RepoController.h"

#include <QPlainTextEdit>

AddChangeView::AddChangeView(QPointer<RepoController> controller, QWidget *parent)
    : DialogFrame(tr("Enter a description of what changed"), tr("Commit Change"), parent),
      m_controller(std::move(controller)), m_changeDescription(makeTextEditor())
{
    addInput(m_changeDescription);
    fillWhenShown(m_changeDescription, m_controller, &RepoController::loadWorkingCopyDescription);
}

QCoro::Task<> AddChangeView::action()
{
    // The guard and the copies are taken before the await, because the dialog may be destroyed
    // while the commit runs.
    QPointer<AddChangeView> self(this);
    const QPointer<RepoController> controller = m_controller;
    const QString description = editorText(m_changeDescription);
    if (controller)
        co_await controller->commit(description);
    if (self)
        self->dismiss();
}
