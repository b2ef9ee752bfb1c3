#pragma once

#include <QObject>

class QAction;

class Updater;

// The "Check for Updates…" command: enabled exactly while the updater says a check
// may run.
class UpdaterView : public QObject {
    Q_OBJECT

public:
    explicit UpdaterView(Updater *updaterViewModel, QObject *parent = nullptr);

    QAction *item() const { return m_checkForUpdates; }

private:
    Updater *m_updaterViewModel;
    QAction *m_checkForUpdates;
};
