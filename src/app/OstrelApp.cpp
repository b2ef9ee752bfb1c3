/*
 * Runs the application. main claims single-instance use, installs message-box alerts, builds
 * OstrelApp and runs the event loop. The constructor creates each shared action and command group
 * once, gives WindowGroup a window factory, and sets the hook that opens repository windows. It
 * then follows window openings and closings to hide or show the menu-bar window. installMenus
 * fills each window's own menu bar with the same shared actions. quit saves the open windows
 * before exiting. The destructor detaches the hooks and deletes the remaining windows.
 */
#include "app/OstrelApp.h"

#include "app/ChangeMenuCommands.h"
#include "app/FileMenuCommands.h"
#include "app/HelpCommands.h"
#include "app/MenuBarWindow.h"
#include "app/Preparation.h"
#include "app/RepositoryMenuCommands.h"
#include "app/SingleInstance.h"
#include "app/Updater.h"
#include "app/UpdaterView.h"
#include "app/WindowGroup.h"
#include "app/WindowRestoration.h"
#include "dialogs/MessageBoxAlerts.h"
#include "dialogs/WindowOpener.h"
#include "model/RepoController.h"
#include "widgets/Icons.h"
#include "window/FocusedValues.h"
#include "window/RepoView.h"
#include "window/Sidebar.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

namespace {

// The active repository window's sidebar column, if any.
QWidget *focusedSidebarColumn()
{
    // A focused window that is not a RepoView, such as the menu-bar window, yields null.
    auto *view = qobject_cast<RepoView *>(FocusedValues::instance().focusedWindow());
    return view ? view->sidebar() : nullptr;
}

} // namespace

OstrelApp::OstrelApp(QObject *parent)
    : QObject(parent), m_updaterViewModel(std::make_unique<Updater>())
{
    m_updaterViewModel->start();

    m_updaterView = new UpdaterView(m_updaterViewModel.get(), this);
    m_newRepo = new NewRepoView(this);
    m_openRepo = new OpenRepoView(this);
    m_helpMenu = new HelpMenu(this);
    // The text here is provisional; updateSidebarItem sets the real label below.
    m_toggleSidebar = new QAction(tr("Hide Sidebar"), this);
    m_toggleSidebar->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
    m_repositoryMenu = new RepositoryMenuCommands(this);
    m_changeMenu = new ChangeMenuCommands(this);

    m_about = new QAction(tr("About Ostrel"), this);
    m_about->setMenuRole(QAction::AboutRole);
    m_closeWindow = new QAction(tr("Close Window"), this);
    m_closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    m_quit = new QAction(tr("Quit"), this);
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);

    connect(m_toggleSidebar, &QAction::triggered, this, &OstrelApp::toggleSidebar);
    connect(&FocusedValues::instance(), &FocusedValues::changed, this,
            &OstrelApp::updateSidebarItem);
    // Called once now so the label matches the current focus before any change signal.
    updateSidebarItem();
    connect(m_about, &QAction::triggered, this, [] {
        // open() shows the box without blocking, and WA_DeleteOnClose frees it once it is
        // dismissed.
        auto *box = new QMessageBox(
            QMessageBox::NoIcon, tr("About Ostrel"),
            QStringLiteral("Ostrel %1").arg(Updater::applicationVersion().toString()),
            QMessageBox::Ok, QApplication::activeWindow());
        box->setTextFormat(Qt::PlainText);
        box->setInformativeText(
            tr("A graphical front end for the Jujutsu version-control system."));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    connect(m_closeWindow, &QAction::triggered, this, [] {
        // Closes the top-level window holding the active widget; with no active window nothing
        // happens.
        if (QWidget *window = QApplication::activeWindow())
            window->window()->close();
    });
    connect(m_quit, &QAction::triggered, this, &OstrelApp::quit);

    WindowGroup &group = WindowGroup::instance();
    // The factory captures this; the destructor clears it so the group cannot call into a
    // destroyed application.
    group.setFactory([this](RepoController *controller, bool hasValue) {
        return makeWindow(controller, hasValue);
    });
    hooks::setRepositoryWindowOpener([](const QUrl &folder) {
        // Each opened folder gets a new controller, handed to the group as a unique_ptr.
        WindowGroup::instance().openWindow(std::make_unique<RepoController>(folder));
    });
    connect(&group, &WindowGroup::windowOpened, this, [this] {
        if (m_menuBarWindow)
            m_menuBarWindow->hide();
    });
    connect(&group, &WindowGroup::windowClosed, this, &OstrelApp::showMenuBarWindowWhenAlone);

    // The menu-bar window takes over when the last repository window closes; the
    // application ends when that window closes, or by Quit.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Qt itself no longer quits on the last window; the menu-bar window's closed signal calls
        // quit instead. A session-manager save request stores the windows without quitting.
        app->setQuitOnLastWindowClosed(false);
        connect(app, &QGuiApplication::commitDataRequest, this,
                [] { WindowRestoration::saveWindows(WindowGroup::instance()); });
    }
}

OstrelApp::~OstrelApp()
{
    // Set first, so quit and showMenuBarWindowWhenAlone do nothing while the windows are torn
    // down.
    m_quitting = true;
    WindowGroup &group = WindowGroup::instance();
    // Drops every group signal aimed at this object before its windows are deleted.
    disconnect(&group, nullptr, this, nullptr);
    group.setFactory({});
    hooks::setRepositoryWindowOpener({});
    for (QMainWindow *window : group.windows())
        delete window;
    delete m_menuBarWindow;
}

int OstrelApp::main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QApplication::setApplicationVersion(Updater::applicationVersion().toString());
    // Names the window's desktop entry for compositors, and gives task switchers its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ostrel"));
    QApplication::setWindowIcon(icons::applicationIcon());
    SingleInstance instance;
    // Claims with the runtime directory and the directory of the window-state file.
    switch (instance.claim(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                           QFileInfo(WindowRestoration::stateFilePath()).path())) {
    case SingleInstance::Start::first:
        break;
    // Another running instance took the start over: this process exits with 0; one that does not
    // answer makes it exit with 1.
    case SingleInstance::Start::handedOver:
        return 0;
    case SingleInstance::Start::noAnswer:
        std::printf("Ostrel runs already but does not answer; not started\n");
        return 1;
    }
    installMessageBoxAlerts();
    // Declared after application, so it is destroyed after exec returns while QApplication still
    // exists.
    OstrelApp app;
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     &OstrelApp::bringWindowsForward);
    app.launch();
    return QApplication::exec();
}

void OstrelApp::bringWindowsForward()
{
    const QList<QMainWindow *> windows = WindowGroup::instance().windows();
    // The front window is the last repository window, or the menu-bar window when there is none.
    QWidget *front = windows.isEmpty() ? m_menuBarWindow.data() : windows.last();
    for (QMainWindow *window : windows) {
        window->show();
        window->raise();
    }
    // Still coming back, the windows show by themselves.
    if (front && front->isVisible()) {
        front->raise();
        front->activateWindow();
    }
}

void OstrelApp::launch()
{
    // The restore task is not awaited; it goes on inside the event loop.
    restoreWindows();
}

QCoro::Task<> OstrelApp::restoreWindows()
{
    // Guards against this object being destroyed while restoration is suspended.
    QPointer<OstrelApp> self(this);
    co_await WindowRestoration::restoreWindows(WindowGroup::instance());
    if (!self)
        co_return;
    // The menu-bar window appears only if no repository window came back.
    showMenuBarWindowWhenAlone();
    // While nobody waits on it, so that the first window opens faster.
    co_await prepareWindowResources();
}

void OstrelApp::quit()
{
    // Guards against a second run, for example the menu-bar window's closed signal arriving during
    // shutdown.
    if (m_quitting)
        return;
    m_quitting = true;
    // The windows are saved while they are still open, before the loop ends.
    WindowRestoration::saveWindows(WindowGroup::instance());
    QCoreApplication::quit();
}

void OstrelApp::installMenus(QMainWindow *window) const
{
    QMenuBar *bar = window->menuBar();

    // Each call builds fresh File, View and Help menus around the same shared actions, so a
    // renamed or disabled item changes in every window at once.
    QMenu *file = bar->addMenu(tr("File"));
    file->addAction(m_newRepo->item());
    file->addAction(m_openRepo->item());
    file->addSeparator();
    file->addAction(m_closeWindow);
    file->addAction(m_quit);

    QMenu *view = bar->addMenu(tr("View"));
    view->addAction(m_toggleSidebar);

    m_repositoryMenu->addMenu(bar);
    m_changeMenu->addMenu(bar);

    // Off macOS the About item, and the update command after it, live in the Help menu.
    QMenu *help = bar->addMenu(tr("Help"));
    help->addAction(m_about);
    help->addAction(m_updaterView->item());
    help->addSeparator();
    help->addActions(m_helpMenu->items());
}

QMainWindow *OstrelApp::makeWindow(RepoController *controller, bool hasValue) const
{
    auto *window = new RepoView(controller);
    installMenus(window);
    // Without a value the window keeps a fixed title and tracks no changes.
    if (!hasValue) {
        window->setWindowTitle(QStringLiteral("Repo"));
        return window;
    }
    // "[*]" in a title stands for the modified mark; doubled it shows as written.
    const auto updateTitle = [window, controller] {
        // A folder named "a[*]" becomes "a[*][*]" and is shown as "a[*]".
        window->setWindowTitle(controller->repo().folder.name().replace(QStringLiteral("[*]"),
                                                                        QStringLiteral("[*][*]")));
    };
    updateTitle();
    // The connection has the window as context, so it ends when the window is destroyed.
    connect(controller, &RepoController::repoChanged, window, updateTitle);
    return window;
}

void OstrelApp::showMenuBarWindowWhenAlone()
{
    // Skipped during quitting, and while any repository window is open.
    if (m_quitting || !WindowGroup::instance().windows().isEmpty())
        return;
    // Created lazily once and reused afterwards; the QPointer becomes null if the window is
    // deleted.
    if (!m_menuBarWindow) {
        m_menuBarWindow = new MenuBarWindow;
        installMenus(m_menuBarWindow);
        connect(m_menuBarWindow, &MenuBarWindow::closed, this, &OstrelApp::quit);
    }
    m_menuBarWindow->show();
    m_menuBarWindow->raise();
    m_menuBarWindow->activateWindow();
}

void OstrelApp::toggleSidebar()
{
    if (QWidget *sidebar = focusedSidebarColumn())
        sidebar->setVisible(sidebar->isHidden());
    updateSidebarItem();
}

void OstrelApp::updateSidebarItem()
{
    const QWidget *sidebar = focusedSidebarColumn();
    // "Show Sidebar" appears only when a focused sidebar is hidden; with no repository window in
    // focus the label reads "Hide Sidebar".
    m_toggleSidebar->setText(sidebar && sidebar->isHidden() ? tr("Show Sidebar")
                                                            : tr("Hide Sidebar"));
}
