#include "dialogs/PushView.h"

#include "dialogs/BookmarkMenu.h"
#include "dialogs/RemoteMenu.h"
#include "model/RepoController.h"
#include "widgets/AsyncButton.h"

// A dialog frame with bookmark and remote menus, whose Push button runs the controller's push of
// the current bookmark and then dismisses the view. The button is enabled only while the repo has
// both a current bookmark and a current remote, and this is checked again on every repoChanged.
PushView::PushView(QPointer<RepoController> controller, QWidget *parent)
    : DialogFrame(tr("Choose a bookmark and remote to push your changes."), tr("Push"), parent,
                  Padding::stack),
      m_controller(std::move(controller)), m_bookmarkMenu(new BookmarkMenu(m_controller)),
      m_remoteMenu(new RemoteMenu(m_controller))
{
    addInput(m_bookmarkMenu);
    addInput(m_remoteMenu);
    // A push needs both choices: without one, pressing Push could only do nothing.
    const auto updateAvailability = [this] {
        const Repo repo = m_controller ? m_controller->repo() : Repo();
        actionButton()->setEnabled(repo.currentBookmark && repo.currentRemote);
    };
    updateAvailability();
    if (m_controller)
        connect(m_controller, &RepoController::repoChanged, this, updateAvailability);
}

QCoro::Task<> PushView::action()
{
    // These guards are taken before the await because the view or the controller may be destroyed
    // while the push runs; neither is touched afterwards without a check.
    QPointer<PushView> self(this);
    const QPointer<RepoController> controller = m_controller;
    if (controller)
        co_await controller->pushCurrentBookmark();
    if (self)
        self->dismiss();
}
