/*
 * Builds the clone dialog from a location field. Its action asks for a destination in a save
 * panel, clones there, opens a window on success, and then closes the dialog.
 */
#include "dialogs/CloneView.h"

#include "dialogs/WindowOpener.h"
#include "model/Repo.h"

#include <QLineEdit>
#include <QPointer>

CloneView::CloneView(QWidget *parent)
    : DialogFrame(tr("Clone Repository"), tr("Clone"), parent),
      m_repoLocation(makeTextField(tr("Location of repository to clone")))
{
    addInput(m_repoLocation);
}

SavePanelOptions CloneView::makeSavePanel()
{
    SavePanelOptions options;
    options.title = tr("Choose a location to clone the repo on this computer");
    options.prompt = tr("Clone");
    options.nameFieldLabel = tr("Repository Location:");
    return options;
}

QCoro::Task<> CloneView::action()
{
    QPointer<CloneView> self(this);
    // The work is static and takes the source by value and the panel parent as a guarded pointer,
    // so the clone finishes even if the dialog is gone meanwhile.
    co_await chooseLocationAndClone(m_repoLocation->text(), QPointer<QWidget>(this));
    if (self)
        self->dismiss();
}

QCoro::Task<> CloneView::chooseLocationAndClone(QString source, QPointer<QWidget> panelParent)
{
    const std::optional<QUrl> destination =
        co_await runSavePanel(makeSavePanel(), panelParent.data());
    // A cancelled panel gives no value; an empty URL is treated the same way and nothing is
    // cloned.
    if (!destination || destination->isEmpty())
        co_return;
    const bool cloned = co_await Repo::clone(std::move(source), *destination);
    // A failed clone has been reported; a window would show a folder that holds nothing.
    if (cloned)
        openRepositoryWindow(*destination);
}
