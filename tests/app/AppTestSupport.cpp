/*
 * Gives the application tests a scripted jj that logs each run and can hold a run until the test
 * opens a gate, a main window that publishes its own controller, sheet and sidebar selection, and
 * small readers of menus and menu bars. LoggingJj builds its script once; runs() and commands()
 * read back the log that script writes. Menu lookups go by the exact shown text, so a changed
 * title makes them return nullptr. activate() must succeed before keystrokes are sent, since keys
 * go to the active window.
 */
#include "AppTestSupport.h"

#include "app/WindowGroup.h"
#include "dialogs/SheetPresenter.h"
#include "model/RepoController.h"
#include "window/FocusedValues.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace testing {

LoggingJj::LoggingJj(const QString &answers)
{
    // runs() reads the log back from this same file name inside m_dir.
    const QString log = m_dir.filePath(QStringLiteral("log"));
    // A run held past the test that started it gives up after a minute, rather than
    // wait for a gate that is gone.
    const QString script = QStringLiteral("GATE='%1'\n"
                                          "holdUntilOpen() { i=0; while [ ! -e \"$GATE\" ] && [ -d "
                                          "\"${GATE%/*}\" ] && [ $i -lt 3000 ]; do sleep 0.02; "
                                          "i=$((i+1)); done; }\n")
                               .arg(gatePath()) +
                           logRunShellLine(u'\'' + log + u'\'') + answers;
    // The gate helper is defined first and the logging line comes next, so the test's answers may
    // call holdUntilOpen, and an exit in the answers cannot skip the lines before it.
    m_jj = std::make_unique<ScriptedJj>(script);
}

QList<LoggedRun> LoggingJj::runs() const
{
    return readRunLog(m_dir.filePath(QStringLiteral("log")));
}

QList<QStringList> LoggingJj::commands() const
{
    // Keeps only each run's arguments and drops the folder it ran in.
    QList<QStringList> result;
    for (const LoggedRun &run : runs())
        result.append(run.arguments);
    return result;
}

void LoggingJj::openGate() const
{
    // holdUntilOpen only tests whether the gate path exists, so any content releases every held
    // run, including runs that start later.
    writeFile(gatePath(), "open");
}

FocusedWindow::FocusedWindow(const QString &folder, bool publishSelection)
    : controller(new RepoController(QUrl::fromLocalFile(folder), this))
{
    // Closing the window leaves the object alive, so the test still owns it and can inspect it
    // after a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(300, 200);
    auto &values = FocusedValues::instance();
    RepoController *c = controller;
    // The getter captures the raw pointer taken above. The second part is left empty, so the menus
    // can read the controller but never replace it.
    values.publishRepoController(this, {[c] { return c; }, {}});
    // Before any sheet is shown the getter answers addChange. Each sheet that is set is recorded
    // in order, and it is passed on to the presenter only when one is attached.
    values.publishSheetToShow(
        this, {[this] { return shownSheets.isEmpty() ? Sheet::addChange : shownSheets.last(); },
               [this](const Sheet &sheet) {
                   shownSheets.append(sheet);
                   if (presenter)
                       presenter->setSheet(sheet);
               }});
    // Only windows that ask for it publish a sidebar selection, which is read from and written to
    // their own selection field.
    if (publishSelection) {
        values.publishSidebarSelection(
            this,
            {[this] { return selection; }, [this](const SidebarSelection &s) { selection = s; }});
    }
}

bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    // Returns whether the window became active within QTest's default wait, so callers wrap it in
    // QVERIFY.
    return QTest::qWaitForWindowActive(window);
}

QStringList describe(const QMenu *menu)
{
    QStringList lines;
    // Gives one line per action: "--" for a separator, the plain text when there is no shortcut,
    // or the text, a tab and the shortcut's text.
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            lines.append(QStringLiteral("--"));
        else if (action->shortcut().isEmpty())
            lines.append(action->text());
        else
            lines.append(action->text() + u'\t' + action->shortcut().toString());
    }
    return lines;
}

QMenu *menuTitled(const QMenuBar *bar, const QString &title)
{
    // Only actions that carry a submenu count, and the first title that matches wins.
    for (QAction *action : bar->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

QAction *menuItem(const QMainWindow *window, const QString &menu, const QString &text)
{
    // Gives nullptr when either the menu or the item is missing.
    const QMenu *found = menuTitled(window->menuBar(), menu);
    if (!found)
        return nullptr;
    for (QAction *action : found->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QList<QMainWindow *> repositoryWindows()
{
    return WindowGroup::instance().windows();
}

QStringList menuTitles(const QMenuBar *bar)
{
    QStringList titles;
    for (const QAction *action : bar->actions())
        titles.append(action->text());
    return titles;
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    // Nothing is saved unless the variable names a folder; a name of "alpha" is saved there as
    // alpha.png.
    const QString folder = qEnvironmentVariable("OSTREL_TEST_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace testing
