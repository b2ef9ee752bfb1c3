/*
 * Tests the menus the app installs: their layout, when their items are enabled, and that every
 * item acts on the active repository window. The jj commands the items run are answered by a
 * LoggingJj fake driven by the answers() script, and errors are collected by an AlertRecorder.
 * init removes the saved window state and launches a fresh OstrelApp; cleanup destroys the app and
 * the recorder and clears the help URL opener. Most tests use FocusedWindow doubles built by
 * repoWindow, which record the sheets they are asked to show. One test opens a real RepoView
 * through WindowGroup.
 */
#include "AppTestSupport.h"

#include "app/ChangeMenuCommands.h"
#include "app/HelpCommands.h"
#include "app/MenuBarWindow.h"
#include "app/OstrelApp.h"
#include "app/WindowGroup.h"
#include "app/WindowRestoration.h"
#include "dialogs/CloneView.h"
#include "dialogs/EditDescriptionView.h"
#include "dialogs/Panels.h"
#include "dialogs/SheetPresenter.h"
#include "model/RepoController.h"
#include "widgets/AsyncButton.h"
#include "window/RepoView.h"
#include "window/Sidebar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace testing;

namespace {

// Answers the logs (the working copy with a change "work", every other log with a
// change "rows"), holds the commands that start with `gated` until the gate opens,
// and fails those that start with `failing`.
QString answers(const QString &gated = QString(), const QString &failing = QString())
{
    // The script switches on all the arguments joined by spaces. The cases below are appended
    // after the answers, so a matching log command prints its answer first and is then held or
    // failed. For a gated or failing text "abandon", any command whose arguments start with
    // "abandon" matches.
    QString script = QStringLiteral("case \"$*\" in\n"
                                    "  'log --no-graph -r @') printf 'work test.user@example.com "
                                    "2001-02-03 04:05:06 f00d\\n(no description set)\\n' ;;\n"
                                    "  'log --no-graph'*) printf 'rows test.user@example.com "
                                    "2001-02-03 04:05:06 beef\\n%s\\n' \"$*\" ;;\n"
                                    "esac\n");
    if (!gated.isEmpty())
        script += QStringLiteral("case \"$*\" in '%1'*) holdUntilOpen ;; esac\n").arg(gated);
    if (!failing.isEmpty())
        script += QStringLiteral("case \"$*\" in '%1'*) echo \"failed: $*\" >&2; exit 1 ;; esac\n")
                      .arg(failing);
    return script;
}

ChangePtr change(const QString &id)
{
    // A change whose description is "change " followed by its id.
    return makeChange(id, QStringLiteral("change ") + id);
}

} // namespace

class TestMenus : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<OstrelApp> m_app;
    std::unique_ptr<AlertRecorder> m_alerts;

    // The change commands are a child of the app, not of any window, so the same Remove Change
    // action is reached whichever window is active.
    ChangeMenuCommands *changeMenu() const { return m_app->findChild<ChangeMenuCommands *>(); }
    QAction *item(const QMainWindow *window, const QString &menu, const QString &text) const
    {
        return menuItem(window, menu, text);
    }
    // The caller owns the returned window. installMenus gives it the same menus as the app's own
    // windows, and publishSelection is passed through to the FocusedWindow.
    std::unique_ptr<FocusedWindow> repoWindow(const QString &folder, bool publishSelection = true)
    {
        auto window = std::make_unique<FocusedWindow>(folder, publishSelection);
        m_app->installMenus(window.get());
        return window;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // Removes saved window state so that launch() starts from nothing, which
        // launchOpensNoRepositoryWindow relies on.
        QFile::remove(WindowRestoration::stateFilePath());
        m_alerts = std::make_unique<AlertRecorder>();
        m_app = std::make_unique<OstrelApp>();
        m_app->launch();
    }

    void cleanup()
    {
        m_app.reset();
        m_alerts.reset();
        // Clears the opener set by helpItemsOpenOneFeedbackAddress so it cannot outlive that test.
        HelpMenu::setUrlOpener({});
    }

    void launchOpensNoRepositoryWindow()
    {
        QVERIFY(WindowGroup::instance().windows().isEmpty());
        // Off macOS a window must carry the menu bar meanwhile.
        QVERIFY(m_app->menuBarWindow());
        QVERIFY(m_app->menuBarWindow()->isVisible());
        QVERIFY(!FocusedValues::instance().repoController());
    }

    void menuBarLayout()
    {
        // The same layout check runs on the menu bar window and on a repository window. A tab
        // separates an item's text from its shortcut, and "--" marks a separator.
        const auto check = [](const QMainWindow *window) {
            const QMenuBar *bar = window->menuBar();
            QCOMPARE(menuTitles(bar),
                     (QStringList{"File", "View", "Repository", "Change", "Help"}));
            QCOMPARE(describe(menuTitled(bar, "File")),
                     (QStringList{"New Repository\tCtrl+Shift+N", "Open Repository\tCtrl+O", "--",
                                  "Close Window\tCtrl+W", "Quit\tCtrl+Q"}));
            QCOMPARE(describe(menuTitled(bar, "View")), (QStringList{"Hide Sidebar\tMeta+Ctrl+S"}));
            QCOMPARE(describe(menuTitled(bar, "Repository")),
                     (QStringList{"Push\tCtrl+P", "Pull\tCtrl+Shift+P", "--", "Clone"}));
            QCOMPARE(describe(menuTitled(bar, "Change")),
                     (QStringList{"Add Change\tCtrl+N", "Commit Change\tCtrl+Shift+C",
                                  "Merge Changes\tCtrl+M", "--", "Remove Change\tCtrl+Backspace",
                                  "--", "Edit Description\tCtrl+E"}));
            QCOMPARE(describe(menuTitled(bar, "Help")),
                     (QStringList{"About Ostrel", QStringLiteral("Check for Updates\u2026"), "--",
                                  "Report a Bug", "Request a Feature"}));
        };
        check(m_app->menuBarWindow());
        // A failing QCOMPARE only returns from the lambda, so the test checks its own failed state
        // here to stop before taking screenshots.
        if (QTest::currentTestFailed())
            return;
        saveScreenshot(m_app->menuBarWindow(), QStringLiteral("menu-bar-window"));
        for (QAction *menu : m_app->menuBarWindow()->menuBar()->actions()) {
            // Each menu is popped up so that it is drawn for its screenshot, then hidden before
            // the next one.
            menu->menu()->popup(QPoint(0, 0));
            saveScreenshot(menu->menu(), QStringLiteral("menu-") + menu->text());
            menu->menu()->hide();
        }
        const auto window = repoWindow(QStringLiteral("/tmp"));
        // A repository window must show the identical layout.
        check(window.get());
        // The update command's title ends in the one ellipsis character.
        QCOMPARE(item(window.get(), "Help", QStringLiteral("Check for Updates\u2026"))
                     ->text()
                     .toUtf8()
                     .size(),
                 20);
    }

    // With only the menu bar window active, the items stay enabled, except Remove Change, yet
    // triggering them runs no jj command, raises no alert and opens no window.
    void itemsDoNothingWithoutARepositoryWindow()
    {
        LoggingJj jj(answers());
        QVERIFY(activate(m_app->menuBarWindow()));
        const QMainWindow *bar = m_app->menuBarWindow();
        const QStringList changeItems{"Add Change", "Commit Change", "Merge Changes",
                                      "Edit Description"};
        for (const QString &text : changeItems)
            QVERIFY2(item(bar, "Change", text)->isEnabled(), qPrintable(text));
        QVERIFY(!item(bar, "Change", "Remove Change")->isEnabled());
        for (const char *text : {"Push", "Pull", "Clone"})
            QVERIFY2(item(bar, "Repository", text)->isEnabled(), qPrintable(text));

        for (const QString &text : changeItems + QStringList{"Remove Change"})
            item(bar, "Change", text)->trigger();
        for (const char *text : {"Push", "Pull", "Clone"})
            item(bar, "Repository", text)->trigger();
        // Lets any queued work run before the checks confirm that nothing happened.
        QCoreApplication::processEvents();
        QVERIFY(jj.runs().isEmpty());
        QVERIFY(m_alerts->alerts.isEmpty());
        QVERIFY(WindowGroup::instance().windows().isEmpty());
        QVERIFY(item(bar, "Change", "Add Change")->isEnabled());
        QVERIFY(item(bar, "Repository", "Pull")->isEnabled());
    }

    // Remove Change follows the active window. QTRY is used because the enabled state is updated
    // after activation rather than inside activate().
    void removeChangeIsEnabledOnlyWithARepositoryWindow()
    {
        const auto window = repoWindow(QStringLiteral("/tmp"));
        QAction *remove = changeMenu()->removeChangeItem();
        QVERIFY(activate(window.get()));
        QTRY_VERIFY(remove->isEnabled());
        QVERIFY(activate(m_app->menuBarWindow()));
        QTRY_VERIFY(!remove->isEnabled());
        QVERIFY(activate(window.get()));
        QTRY_VERIFY(remove->isEnabled());
    }

    // Dialog items only ask the active window for a sheet. Commit Change asks for the addChange
    // sheet.
    void dialogItemsAskTheWindowForTheirSheet()
    {
        const auto window = repoWindow(QStringLiteral("/tmp"));
        QVERIFY(activate(window.get()));
        item(window.get(), "Change", "Commit Change")->trigger();
        item(window.get(), "Change", "Edit Description")->trigger();
        item(window.get(), "Repository", "Push")->trigger();
        item(window.get(), "Repository", "Clone")->trigger();
        QCOMPARE(window->shownSheets, (QList<Sheet>{Sheet::addChange, Sheet::editChangeDescription,
                                                    Sheet::push, Sheet::clone}));
    }

    void addChangePutsTheNewWorkingCopyFirst()
    {
        // "new" is gated, so the item can be seen disabled while its run is held.
        LoggingJj jj(answers(QStringLiteral("new")));
        const auto window = repoWindow(QDir::tempPath());
        window->controller->modifyRepo([](Repo &repo) { repo.changes = {change("ooo")}; });
        QVERIFY(activate(window.get()));

        QAction *add = item(window.get(), "Change", "Add Change");
        add->trigger();
        // Disabled while its own run lasts; the other items stay usable.
        QVERIFY(!add->isEnabled());
        QVERIFY(item(window.get(), "Change", "Merge Changes")->isEnabled());
        // The test expects this second trigger to start no run: only one "new" appears among the
        // commands.
        add->trigger();
        jj.openGate();
        QTRY_VERIFY(add->isEnabled());
        // After "new", only the working copy is reloaded with "log -r @". Its answer "work" is
        // placed before the existing "ooo".
        QCOMPARE(jj.commands(), (QList<QStringList>{{"new"}, {"log", "--no-graph", "-r", "@"}}));
        QCOMPARE(changeIds(window->controller->repo().changes), (QStringList{"work", "ooo"}));
    }

    // The selection is built in the order ll then kk. The revisions reach jj in that order, each
    // wrapped as exactly(change_id(id), 1), while the change list keeps kk before ll behind the
    // new working copy.
    void mergePassesTheSelectionAsItIs()
    {
        LoggingJj jj(answers());
        const auto window = repoWindow(QStringLiteral("/tmp"));
        window->controller->modifyRepo([](Repo &repo) {
            repo.changes = {change("kk"), change("ll")};
            repo.selectedChanges = ChangeSet{repo.changes[1], repo.changes[0]};
        });
        QVERIFY(activate(window.get()));
        QAction *merge = item(window.get(), "Change", "Merge Changes");
        merge->trigger();
        QTRY_VERIFY(merge->isEnabled());
        QCOMPARE(jj.commands(), (QList<QStringList>{{"new", "-r", "exactly(change_id(ll), 1)",
                                                     "exactly(change_id(kk), 1)", "-m", "Merge"},
                                                    {"log", "--no-graph", "-r", "@"}}));
        QCOMPARE(changeIds(window->controller->repo().changes), (QStringList{"work", "kk", "ll"}));
    }

    void removeChangeRemovesTheSetTakenBeforeTheAbandon_data()
    {
        QTest::addColumn<bool>("abandonFails");
        QTest::newRow("abandon succeeds") << false;
        QTest::newRow("abandon fails") << true;
    }

    // Removal takes the selection at trigger time: kk, xx and mm, even though xx is not in the
    // list. The user then selects ll while the run is held. On success, kk and mm leave and only
    // ll remains. On failure, every row stays, one alert names the full command and the
    // controller, and nothing is written. In both cases the later selection of ll is kept.
    void removeChangeRemovesTheSetTakenBeforeTheAbandon()
    {
        QFETCH(bool, abandonFails);
        LoggingJj jj(answers(QStringLiteral("abandon"),
                             abandonFails ? QStringLiteral("abandon") : QString()));
        const auto window = repoWindow(QDir::tempPath());
        RepoController *controller = window->controller;
        // A change that is selected but absent from the list; it is still passed to abandon.
        const ChangePtr gone = change("xx");
        controller->modifyRepo([&](Repo &repo) {
            repo.changes = {change("kk"), change("ll"), change("mm")};
            repo.selectedChanges = ChangeSet{repo.changes[0], gone, repo.changes[2]};
        });
        QVERIFY(activate(window.get()));

        QAction *remove = item(window.get(), "Change", "Remove Change");
        remove->trigger();
        QVERIFY(!remove->isEnabled());
        // The user selects another row while jj runs.
        controller->modifyRepo(
            [](Repo &repo) { repo.selectedChanges = ChangeSet{repo.changes[1]}; });
        // The spy starts after the user's selection change, so it counts only the writes made when
        // the held run finishes.
        QSignalSpy writes(controller, &RepoController::repoChanged);
        jj.openGate();
        QTRY_VERIFY(remove->isEnabled());

        QCOMPARE(jj.commands(),
                 (QList<QStringList>{{"abandon", "-r", "exactly(change_id(kk), 1)",
                                      "exactly(change_id(xx), 1)", "exactly(change_id(mm), 1)"}}));
        // jj abandons all or nothing: a refusal leaves every row.
        QCOMPARE(changeIds(controller->repo().changes),
                 abandonFails ? QStringList({"kk", "ll", "mm"}) : QStringList{"ll"});
        QCOMPARE(writes.count(), abandonFails ? 0 : 2);
        QCOMPARE(changeIds(controller->repo().selectedChanges.toList()), QStringList{"ll"});
        QCOMPARE(m_alerts->alerts.size(), abandonFails ? 1 : 0);
        if (abandonFails) {
            QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("Error running command"));
            QCOMPARE(m_alerts->alerts[0].informative,
                     QStringLiteral("failed: abandon -r exactly(change_id(kk), 1) "
                                    "exactly(change_id(xx), 1) exactly(change_id(mm), 1)\n"));
            QCOMPARE(m_alerts->alerts[0].context, controller);
        }
    }

    // An empty selection still runs "abandon -r" with no revisions. The script has no answer for
    // it and exits 0, and the list keeps "a".
    void removeChangeWithNothingSelectedStillAsksJj()
    {
        LoggingJj jj(answers());
        const auto window = repoWindow(QStringLiteral("/tmp"));
        window->controller->modifyRepo([](Repo &repo) { repo.changes = {change("a")}; });
        QVERIFY(activate(window.get()));
        QAction *remove = item(window.get(), "Change", "Remove Change");
        remove->trigger();
        QTRY_VERIFY(remove->isEnabled());
        QCOMPARE(jj.commands(), (QList<QStringList>{{"abandon", "-r"}}));
        QCOMPARE(changeIds(window->controller->repo().changes), QStringList{"a"});
    }

    // After the fetch, the list is reloaded with a revset taken from the sidebar: "::" for all
    // changes, "mine()" for my changes and "ancestors(main)" for the main bookmark. A window that
    // does not publish its selection falls back to "::".
    void pullFetchesThenReloadsTheShownList_data()
    {
        QTest::addColumn<bool>("publishSelection");
        QTest::addColumn<int>("selectionDuringFetch"); // -1: unchanged, else a category
        QTest::addColumn<bool>("bookmark");
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<QStringList>("reload");

        const QStringList all{"log", "--no-graph", "-r", "::"};
        QTest::newRow("all changes") << true << -1 << false << false << all;
        QTest::newRow("no published selection") << false << -1 << false << false << all;
        QTest::newRow("my changes chosen during the fetch")
            << true << int(ChangeCategory::myChanges) << false << false
            << QStringList{"log", "--no-graph", "-r", "mine()"};
        QTest::newRow("bookmark") << true << -1 << true << false
                                  << QStringList{"log", "--no-graph", "-r", "ancestors(main)"};
        QTest::newRow("failed fetch still reloads") << true << -1 << false << true << all;
    }

    void pullFetchesThenReloadsTheShownList()
    {
        QFETCH(bool, publishSelection);
        QFETCH(int, selectionDuringFetch);
        QFETCH(bool, bookmark);
        QFETCH(bool, fetchFails);
        QFETCH(QStringList, reload);

        // Every row gates "git fetch", and the failing row also makes it exit 1. The reload then
        // still answers with the single change "rows".
        LoggingJj jj(answers(QStringLiteral("git fetch"),
                             fetchFails ? QStringLiteral("git fetch") : QString()));
        const auto window = repoWindow(QDir::tempPath(), publishSelection);
        if (bookmark)
            window->selection = SidebarSelection::bookmark(Bookmark{QStringLiteral("main")});
        QVERIFY(activate(window.get()));

        QAction *pull = item(window.get(), "Repository", "Pull");
        pull->trigger();
        QVERIFY(!pull->isEnabled());
        // The selection changes after the trigger but before the fetch ends, so the reload must
        // read the selection when the fetch finishes, not when Pull was chosen.
        if (selectionDuringFetch >= 0)
            window->selection = SidebarSelection::change(ChangeCategory(selectionDuringFetch));
        jj.openGate();
        QTRY_VERIFY(pull->isEnabled());

        QCOMPARE(jj.commands(), (QList<QStringList>{{"git", "fetch"}, reload}));
        QCOMPARE(changeIds(window->controller->repo().changes), QStringList{"rows"});
        QCOMPARE(m_alerts->alerts.size(), fetchFails ? 1 : 0);
    }

    void cloneOpensTheCloneInAWindowOfItsOwn()
    {
        // For "git clone", the script creates a ".jj" folder inside its fourth argument, the
        // destination, so the clone looks like a repository.
        LoggingJj jj(
            QStringLiteral("case \"$1 $2\" in 'git clone') mkdir -p \"$4/.jj\" ;; esac\n"));
        QTemporaryDir parent;
        const QString destination = parent.filePath(QStringLiteral("my clone"));
        // The save panel is answered without any user, with a destination whose name contains a
        // space.
        hooks::setSavePanelHook([&](const SavePanelOptions &) {
            return std::optional<QUrl>(QUrl::fromLocalFile(destination));
        });
        const auto window = repoWindow(QDir::tempPath());
        RepoController *controller = window->controller;
        // A real SheetPresenter replaces the recording double, so Clone shows an actual CloneView.
        window->presenter = new SheetPresenter(window.get(), [controller] { return controller; });
        QVERIFY(activate(window.get()));

        item(window.get(), "Repository", "Clone")->trigger();
        auto *dialog = qobject_cast<CloneView *>(window->presenter->dialog());
        QVERIFY(dialog);
        // The location is typed with spaces at both ends, and the command must receive it exactly
        // as typed.
        QTest::keyClicks(dialog->locationField(), QStringLiteral(" ../origin repo "));
        dialog->actionButton()->button()->click();
        QTRY_COMPARE(WindowGroup::instance().windows().size(), 1);
        QMainWindow *clone = WindowGroup::instance().windows().constFirst();
        QCOMPARE(clone->windowTitle(), QStringLiteral("my clone"));
        // The clone runs in "/", not in the folder of the window that asked for it.
        QCOMPARE(jj.runs()[0].folder, QStringLiteral("/"));
        QCOMPARE(jj.runs()[0].arguments,
                 (QStringList{"git", "clone", " ../origin repo ", destination}));
        QTRY_VERIFY(!window->presenter->dialog());
        QVERIFY(m_alerts->alerts.isEmpty());
        hooks::setSavePanelHook({});
    }

    void menusActOnTheActiveWindow()
    {
        LoggingJj jj(answers());
        QTemporaryDir first;
        QTemporaryDir second;
        const auto a = repoWindow(first.path());
        const auto b = repoWindow(second.path());

        QVERIFY(activate(b.get()));
        // The trigger comes from a's menu, yet b is active, so the new change and its reload run
        // in b's folder.
        item(a.get(), "Change", "Add Change")->trigger(); // any window's menu: the active one acts
        QTRY_COMPARE(changeIds(b->controller->repo().changes), QStringList{"work"});
        QCOMPARE(jj.runs()[0].folder, second.path());
        QVERIFY(a->controller->repo().changes.isEmpty());

        QVERIFY(activate(a.get()));
        QTest::keyClick(a.get(), Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(changeIds(a->controller->repo().changes), QStringList{"work"});
        // Four runs: "new" and "log -r @" for b, then the same two for a. Index 2 is a's "new", so
        // it ran in the first folder.
        QCOMPARE(jj.runs().size(), 4);
        QCOMPARE(jj.runs()[2].folder, first.path());

        QTest::keyClick(a.get(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(a->shownSheets, QList<Sheet>{Sheet::push});
        QVERIFY(b->shownSheets.isEmpty());
    }

    void closingTheWindowDuringAnActionIsHarmless()
    {
        // "abandon" is gated so that the window can be destroyed while its run is still held.
        LoggingJj jj(answers(QStringLiteral("abandon")));
        auto window = repoWindow(QDir::tempPath());
        window->controller->modifyRepo([](Repo &repo) {
            repo.changes = {change("a")};
            repo.selectedChanges = ChangeSet{repo.changes[0]};
        });
        QVERIFY(activate(window.get()));
        QAction *remove = changeMenu()->removeChangeItem();
        remove->trigger();
        window.reset();
        jj.openGate();
        // The runner hangs off the QAction as an AsyncMenuAction child, so it outlives the
        // destroyed window.
        const AsyncRunner *runner = remove->findChild<AsyncMenuAction *>()->runner();
        QTRY_VERIFY(!runner->isPerformingTask());
        QCOMPARE(jj.runs().size(), 1);
        // With no repository window left, Remove Change stays disabled once the run ends.
        QVERIFY(!remove->isEnabled());
    }

    void repositoryWindowsAnswerTheMenus()
    {
        LoggingJj jj(answers());
        // A real RepoView, opened through WindowGroup on a controller for the temporary folder.
        auto *view = qobject_cast<RepoView *>(WindowGroup::instance().openWindow(
            std::make_unique<RepoController>(QUrl::fromLocalFile(QDir::tempPath()))));
        QVERIFY(view);
        QVERIFY(activate(view));
        QTRY_VERIFY(changeMenu()->removeChangeItem()->isEnabled());

        item(view, "Change", "Edit Description")->trigger();
        QVERIFY(qobject_cast<EditDescriptionView *>(view->sheetPresenter()->dialog()));
        // Setting no sheet closes the Edit Description dialog again.
        view->sheetPresenter()->setSheet(std::nullopt);

        // The View menu folds and unfolds the active window's sidebar.
        QAction *sidebar = menuTitled(view->menuBar(), "View")->actions().constFirst();
        QCOMPARE(sidebar->text(), QStringLiteral("Hide Sidebar"));
        sidebar->trigger();
        QVERIFY(view->sidebar()->isHidden());
        QCOMPARE(sidebar->text(), QStringLiteral("Show Sidebar"));
        sidebar->trigger();
        QVERIFY(!view->sidebar()->isHidden());
        QCOMPARE(sidebar->text(), QStringLiteral("Hide Sidebar"));

        // Without a repository window it does nothing.
        QVERIFY(activate(m_app->menuBarWindow()));
        // Waiting for Remove Change to turn off confirms that the menu bar window is active before
        // the sidebar item is tried.
        QTRY_VERIFY(!changeMenu()->removeChangeItem()->isEnabled());
        sidebar->trigger();
        QVERIFY(!view->sidebar()->isHidden());
    }

    void helpItemsOpenOneFeedbackAddress()
    {
        QList<QUrl> opened;
        // The opener records URLs instead of opening them, and cleanup clears it afterwards.
        HelpMenu::setUrlOpener([&](const QUrl &url) { opened.append(url); });
        item(m_app->menuBarWindow(), "Help", "Report a Bug")->trigger();
        item(m_app->menuBarWindow(), "Help", "Request a Feature")->trigger();
        // Both items must open one and the same mail address.
        QCOMPARE(opened, (QList<QUrl>{QUrl("mailto:feedback@ostrel.app"),
                                      QUrl("mailto:feedback@ostrel.app")}));
    }
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
