/*
 * Builds the description dialog: once shown, its editor is filled with the first selected change's
 * description, and its action saves the edited text and then closes.
 */
#include "dialogs/EditDescriptionView.h"

#include "model/RepoController.h"

#include <QPlainTextEdit>

EditDescriptionView::EditDescriptionView(QPointer<RepoController> controller, QWidget *parent)
    : DialogFrame(tr("Enter the change description"), tr("Update Description"), parent),
      m_controller(std::move(controller)), m_editor(makeTextEditor())
{
    addInput(m_editor);
    fillWhenShown(m_editor, m_controller, &RepoController::loadFirstSelectedDescription);
}

QCoro::Task<> EditDescriptionView::action()
{
    QPointer<EditDescriptionView> self(this);
    const QPointer<RepoController> controller = m_controller;
    const QString text = editorText(m_editor);
    // The text the editor was first filled with is passed with the new text.
    if (controller)
        co_await controller->describeFirstSelected(text, filledText());
    if (self)
        self->dismiss();
}
