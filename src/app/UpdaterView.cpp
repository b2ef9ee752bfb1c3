/*
 * Connects one menu action to the updater: the action is enabled as canCheckForUpdates says, and
 * triggering it starts a check.
 */
#include "app/UpdaterView.h"

#include "app/Updater.h"

#include <QAction>

UpdaterView::UpdaterView(Updater *updaterViewModel, QObject *parent)
    : QObject(parent), m_updaterViewModel(updaterViewModel),
      m_checkForUpdates(new QAction(tr("Check for Updates…"), this))
{
    m_checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    // Set from the current value here, since the signal reports only later changes.
    m_checkForUpdates->setEnabled(m_updaterViewModel->canCheckForUpdates());
    connect(m_updaterViewModel, &Updater::canCheckForUpdatesChanged, m_checkForUpdates,
            &QAction::setEnabled);
    connect(m_checkForUpdates, &QAction::triggered, m_updaterViewModel,
            [updater = m_updaterViewModel] { updater->checkForUpdates(); });
}
