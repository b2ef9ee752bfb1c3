/*
 * Provides the File menu's New and Open repository commands, each a QAction with a shortcut. New
 * asks for a save location, creates a repository there and opens a window for it. Open asks for a
 * folder, then opens a window if the folder holds a repository and shows a modal alert if it does
 * not. Both panels take QApplication::activeWindow as parent. The open coroutine is started from a
 * lambda and is not awaited.
 */
#include "app/FileMenuCommands.h"

#include "dialogs/Panels.h"
#include "dialogs/WindowOpener.h"
#include "model/Alert.h"
#include "model/Repo.h"
#include "widgets/AsyncButton.h"

#include <QAction>
#include <QApplication>

#include <cstdio>

NewRepoView::NewRepoView(QObject *parent)
    : QObject(parent), m_item(new QAction(tr("New Repository"), this))
{
    m_item->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    new AsyncMenuAction(m_item, &NewRepoView::createRepository);
}

QCoro::Task<> NewRepoView::createRepository()
{
    SavePanelOptions panel;
    panel.title = tr("Create Jujutsu Repository");
    panel.prompt = tr("Create Repository");
    panel.nameFieldLabel = tr("Repository Name:");
    panel.canCreateDirectories = true;
    const std::optional<QUrl> url = co_await runSavePanel(panel, QApplication::activeWindow());
    // A cancelled panel or an empty URL ends the command without creating anything.
    if (!url || url->isEmpty())
        co_return;
    // A failed creation has shown its alert; the window opens for the chosen place anyway.
    co_await Repo::create(*url);
    openRepositoryWindow(*url);
}

OpenRepoView::OpenRepoView(QObject *parent)
    : QObject(parent), m_item(new QAction(tr("Open Repository"), this))
{
    m_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_item, &QAction::triggered, this, [] { chooseFolder(); });
}

QCoro::Task<> OpenRepoView::chooseFolder()
{
    const FolderChoice choice = co_await runFolderPanel(QApplication::activeWindow());
    if (!choice.url) {
        // A panel that fails with a message prints it to stdout, flushed at once; a plain cancel
        // stays silent.
        if (!choice.error.isEmpty()) {
            std::printf("%s\n", qPrintable(choice.error));
            std::fflush(stdout);
        }
        co_return;
    }
    // Only a folder recognised as a repository gets a window; any other folder gets the alert
    // naming it.
    if (Repo::isJujutsuRepo(*choice.url)) {
        openRepositoryWindow(*choice.url);
        co_return;
    }
    co_await runModalAlert(tr("No Jujutsu repo found"),
                           tr("The app could not find a Jujutsu repo in the following folder: ") +
                               Folder(*choice.url).name());
}
