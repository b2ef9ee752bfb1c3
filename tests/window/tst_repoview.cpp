/*
 * Tests RepoView, the window that puts a sidebar, a change list and a change view in a splitter
 * under a toolbar, all driven by a RepoController whose jj commands FakeJj answers, delays or
 * fails. Each Fixture owns a temporary folder, the fake, an alert recorder, the controller and the
 * view. Members are built in declaration order, so the folder exists before the controller reads
 * its path and the controller before the view that takes its address. The tests check which
 * commands run and in what order, and what the window shows or publishes in response.
 */
#include "PaintCounter.h"
#include "support/FakeJj.h"

#include "dialogs/SheetPresenter.h"
#include "model/RepoController.h"
#include "widgets/AsyncButton.h"
#include "widgets/DiffView.h"
#include "widgets/LabelView.h"
#include "window/ChangeList.h"
#include "window/ChangeView.h"
#include "window/FocusedValues.h"
#include "window/RepoView.h"
#include "window/Sidebar.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using testing::FakeJj;
using testing::logEntry;
using testing::PaintCounter;

namespace {

// Argument lists the fake matches. The all-changes log adds the "::" revset to jj's default log
// arguments.
const QStringList allChangesLog = {"log", "--no-graph", "-r", "::"};
const QStringList defaultLog = {"log", "--no-graph"};

// Builds the diff command for one change id. Tests use it both to script replies and to compare
// recorded calls.
QStringList diffOf(const QString &id)
{
    return {"diff", "-r", QStringLiteral("exactly(change_id(%1), 1)").arg(id), "--git"};
}

struct Fixture {
    // Relies on folder being declared before controller, since its path is read in this
    // initializer.
    explicit Fixture(Repo repo = Repo()) : controller(prepared(std::move(repo), folder.path()))
    {
        // Three entries for the full list, the last with an empty description. The default log
        // holds only the first.
        jj.respond(
            allChangesLog,
            logEntry(QStringLiteral("kkkk"), QStringLiteral("1111"), QStringLiteral("newest")) +
                logEntry(QStringLiteral("llll"), QStringLiteral("2222"), QStringLiteral("older")) +
                logEntry(QStringLiteral("zzzz"), QStringLiteral("0000"), QString()));
        jj.respond(defaultLog, logEntry(QStringLiteral("kkkk"), QStringLiteral("1111"),
                                        QStringLiteral("newest")));
    }

    // Keeps whatever bookmarks and remotes the caller put in the repo and points its folder at the
    // temporary directory.
    static Repo prepared(Repo repo, const QString &path)
    {
        repo.folder = Folder(QUrl::fromLocalFile(path));
        return repo;
    }

    // Opens the window and waits for the loads that opening starts.
    void open()
    {
        // Showing the window starts loading the remotes and the full list. Each must run exactly
        // once, and the three entries must be loaded before a test goes on.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(jj.callsOf({"git", "remote", "list"}).size(), 1);
        QTRY_COMPARE(jj.callsOf(allChangesLog).size(), 1);
        QTRY_COMPARE(controller.repo().changes.size(), 3);
    }

    void select(const QList<int> &rows)
    {
        // Builds one selection from the given rows and replaces the current one with it, so an
        // empty list clears the selection.
        QItemSelection selection;
        for (int row : rows)
            selection.select(view.changeList()->model()->index(row, 0),
                             view.changeList()->model()->index(row, 0));
        view.changeList()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    QTemporaryDir folder;
    FakeJj jj;
    testing::AlertRecorder alerts;
    RepoController controller;
    RepoView view{&controller};
};

} // namespace

class TestRepoView : public QObject {
    Q_OBJECT

private slots:
    void laysOutThreeColumnsAndTheToolbar()
    {
        Fixture f;
        QCOMPARE(f.view.centralWidget(), f.view.splitter());
        QCOMPARE(f.view.splitter()->count(), 3);
        QCOMPARE(f.view.splitter()->widget(0), f.view.sidebar());
        QCOMPARE(f.view.splitter()->widget(1), f.view.changeList());
        QCOMPARE(f.view.splitter()->widget(2), f.view.changeView());

        const QList<QToolButton *> buttons = f.view.toolbarButtons();
        // Four buttons, each with a title, a longer accessible name, text under the icon and an
        // icon that yields a 24-pixel pixmap.
        QCOMPARE(buttons.size(), 4);
        const QStringList titles = {"Add Change", "Commit", "Push", "Pull"};
        const QStringList accessible = {"Add Change", "Commit Change", "Push Changes",
                                        "Pull Changes"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(buttons[i]->text(), titles[i]);
            QCOMPARE(buttons[i]->accessibleName(), accessible[i]);
            QCOMPARE(buttons[i]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY2(!buttons[i]->icon().pixmap(24).isNull(), qPrintable(titles[i]));
        }
        QCOMPARE(f.view.findChildren<QToolBar *>().size(), 1);
    }

    void commitAndPushPresentTheirSheets()
    {
        Fixture f;
        // The second and third buttons set the presenter's sheet. Rejecting the dialog clears it,
        // which happens later, so QTRY polls.
        f.view.toolbarButtons().at(1)->click();
        QCOMPARE(f.view.sheetPresenter()->sheet(), std::optional(Sheet::addChange));
        f.view.toolbarButtons().at(2)->click();
        QCOMPARE(f.view.sheetPresenter()->sheet(), std::optional(Sheet::push));
        f.view.sheetPresenter()->dialog()->reject();
        QTRY_VERIFY(!f.view.sheetPresenter()->sheet());
    }

    void addChangeAndPullRunWhileTheirButtonsWait()
    {
        Fixture f;
        f.open();
        f.jj.clearCalls();
        // After making a change, the controller reads the new working change "@" and then reads
        // the list again, and the new change comes first.
        f.jj.respond({"log", "--no-graph", "-r", "@"},
                     logEntry(QStringLiteral("nnnn"), QStringLiteral("9999"), QString()));
        // The list read again once jj made the change holds it too.
        f.jj.respond(
            allChangesLog,
            logEntry(QStringLiteral("nnnn"), QStringLiteral("9999"), QString()) +
                logEntry(QStringLiteral("kkkk"), QStringLiteral("1111"), QStringLiteral("newest")));
        // Delaying "new" by 0.3 s keeps the button disabled long enough to be seen, and it comes
        // back once the command ends.
        f.jj.delay({"new"}, 0.3);
        QAbstractButton *add = f.view.addChangeButton()->button();
        add->click();
        QVERIFY(!add->isEnabled());
        QTRY_VERIFY(add->isEnabled());
        QCOMPARE(testing::changeIds(f.controller.repo().changes), QStringList({"nnnn", "kkkk"}));

        // A failed fetch becomes one alert whose informative text is jj's error output.
        f.jj.fail({"git", "fetch"}, QStringLiteral("Error: no remote"));
        f.jj.clearCalls();
        f.view.pullButton()->button()->click();
        QTRY_COMPARE(f.alerts.alerts.size(), 1);
        QCOMPARE(f.alerts.alerts.first().informative, QStringLiteral("Error: no remote"));
        // The toolbar's pull does not reload the list.
        QCOMPARE(f.jj.calls(), QList<QStringList>({{"git", "fetch"}}));
    }

    void theWindowListsAllChangesWithOneLoad()
    {
        // The sidebar's All Changes load is the one whose list stays: jj's default log
        // is not run beside it.
        {
            Fixture f;
            // The delay keeps the sidebar's load pending, so a default log run beside it would be
            // caught.
            f.jj.delay(allChangesLog, 0.3);
            f.view.show();
            QTRY_COMPARE(testing::changeIds(f.controller.repo().changes),
                         QStringList({"kkkk", "llll", "zzzz"}));
            // Waits as long as the delay, so any late second load would be recorded.
            QTest::qWait(300);
            // callsOf matches by leading arguments. The default log's arguments also match the
            // all-changes log, so a single recorded call shows that only one list load ran.
            QCOMPARE(f.jj.callsOf(defaultLog), QList<QStringList>{allChangesLog});
            QCOMPARE(f.view.sidebar()->selection(),
                     std::optional(SidebarSelection::change(ChangeCategory::allChanges)));
        }
        // Without the sidebar the window loads jj's default log itself.
        Fixture f;
        // With the sidebar hidden it never asks for a load, and the window runs the plain default
        // log itself.
        f.view.sidebar()->hide();
        f.view.show();
        QTRY_COMPARE(testing::changeIds(f.controller.repo().changes), QStringList({"kkkk"}));
        QCOMPARE(f.jj.callsOf(defaultLog), QList<QStringList>{defaultLog});
    }

    void openingPicksTheFirstBookmarkAndRemoteAsTheyStand()
    {
        {
            Fixture fresh;
            fresh.jj.respond({"bookmark", "list"},
                             QStringLiteral("main: zsuskuln 67c2f714 base\n"));
            fresh.open();
            QTRY_VERIFY(!fresh.controller.repo().bookmarks.isEmpty());
            QVERIFY(!fresh.controller.repo().currentBookmark);
            QVERIFY(!fresh.controller.repo().currentRemote);
        }
        Repo restored;
        restored.bookmarks = {Bookmark{QStringLiteral("dev")}, Bookmark{QStringLiteral("main")}};
        restored.remotes = {
            Remote{QStringLiteral("origin"), QUrl::fromLocalFile(QStringLiteral("/srv/r"))}};
        Fixture f(restored);
        QSignalSpy repoChanges(&f.controller, &RepoController::repoChanged);
        f.view.show();
        // A repo that already has bookmarks and remotes gets its first ones chosen during show,
        // before any event loop runs, with at least two repoChanged signals.
        QCOMPARE(f.controller.repo().currentBookmark->name, QStringLiteral("dev"));
        QCOMPARE(f.controller.repo().currentRemote->name, QStringLiteral("origin"));
        QVERIFY(repoChanges.count() >= 2);
    }

    void detailShowsTheFirstSelectedChange()
    {
        Fixture f;
        f.open();
        QVERIFY(f.view.changeView()->change()->changeId().isEmpty());
        // Two rows are selected, and the detail shows whichever change the view's selection lists
        // first.
        f.select({1, 0});
        QCOMPARE(f.view.selection().size(), 2);
        QCOMPARE(f.view.changeView()->change(), f.view.selection().first());
        QCOMPARE(f.view.changeView()->changeIdView()->value(),
                 f.view.selection().first()->changeId());
        f.select({});
        // Clearing the selection returns to an empty change, not to a null one.
        QVERIFY(f.view.changeView()->change()->changeId().isEmpty());
        QVERIFY(f.view.changeView()->change()->changedText().isEmpty());
    }

    void refreshReadsEverySelectedDiffOneAfterAnother()
    {
        Fixture f;
        f.open();
        QCOMPARE(f.view.refreshTimer()->interval(), 5000);
        QVERIFY(f.view.refreshTimer()->isActive());

        // Nothing selected: no command.
        f.jj.clearCalls();
        // waitFor runs the event loop until the task ends. With nothing selected the refresh
        // issues no command.
        QCoro::waitFor(f.controller.refreshSelectedChangeDiffs());
        QVERIFY(f.jj.calls().isEmpty());

        f.jj.respond(diffOf(QStringLiteral("kkkk")), QStringLiteral("diff a\n"));
        f.jj.respond(diffOf(QStringLiteral("llll")), QStringLiteral("diff b\n"));
        f.select({0, 1});
        QTRY_COMPARE(f.view.changeView()->diffView()->text(), QStringLiteral("diff a\n"));
        f.jj.clearCalls();
        f.jj.delay(diffOf(QStringLiteral("kkkk")), 0.5);
        // Holding the first diff for 0.5 s shows that the second command is not started until the
        // first one returns.
        auto refresh = f.controller.refreshSelectedChangeDiffs();
        // The second diff waits for the first.
        QTRY_COMPARE(f.jj.calls().size(), 1);
        QCOMPARE(f.jj.calls(), QList<QStringList>({diffOf(QStringLiteral("kkkk"))}));
        QCoro::waitFor(std::move(refresh));
        QCOMPARE(f.jj.calls(), QList<QStringList>({diffOf(QStringLiteral("kkkk")),
                                                   diffOf(QStringLiteral("llll"))}));
        // Row 1 is the second entry of the full list, so it holds the second diff.
        QCOMPARE(f.controller.repo().changes.at(1)->changedText(), QStringLiteral("diff b\n"));
    }

    void anUnchangedOrFailedDiffRedrawsNothing()
    {
        Fixture f;
        f.open();
        f.jj.respond(diffOf(QStringLiteral("kkkk")), QStringLiteral("+same\n"));
        f.select({0});
        DiffView *diff = f.view.changeView()->diffView();
        QTRY_COMPARE(diff->text(), QStringLiteral("+same\n"));
        PaintCounter paints(diff);
        QSignalSpy notifications(f.controller.registrar().get(), &ChangeRegistrar::written);
        QTest::qWait(50);
        const int before = paints.count;

        // Reading the same diff again emits no written signal and causes no paint.
        QCoro::waitFor(f.controller.refreshSelectedChangeDiffs());
        QTest::qWait(50);
        QCOMPARE(notifications.count(), 0);
        QCOMPARE(paints.count, before);

        // A failed diff keeps the old text, emits nothing and raises no alert.
        f.jj.fail(diffOf(QStringLiteral("kkkk")), QStringLiteral("Error: No such revision"));
        QCoro::waitFor(f.controller.refreshSelectedChangeDiffs());
        QCOMPARE(diff->text(), QStringLiteral("+same\n"));
        QCOMPARE(notifications.count(), 0);
        QVERIFY(f.alerts.alerts.isEmpty());
    }

    void theTimerTicksIntoARefresh()
    {
        Fixture f;
        f.open();
        f.select({0});
        QTRY_COMPARE(f.jj.callsOf({"diff"}).size(), 1);
        // At a 20 ms interval the timer must lead to at least two more diff reads.
        f.view.refreshTimer()->setInterval(20);
        QTRY_VERIFY(f.jj.callsOf({"diff"}).size() >= 3);
        f.view.changeList()->hide();
        // Hiding the change list stops the timer.
        QVERIFY(!f.view.refreshTimer()->isActive());
    }

    void closingWhileJjRunsLeavesNothingBehind()
    {
        auto f = std::make_unique<Fixture>();
        f->open();
        // Delays five commands, so a refresh, a sidebar load, a bookmark load and a removal are
        // still waiting for jj when their owners are destroyed.
        for (const QStringList &slow :
             {QStringList{"show", "exactly(change_id(kkkk), 1)"}, QStringList{"bookmark", "list"},
              diffOf(QStringLiteral("llll")), QStringList{"log", "--no-graph", "-r", "mine()"},
              QStringList{"abandon", "-r", "exactly(change_id(kkkk), 1)"}})
            f->jj.delay(slow, 0.3);
        f->select({0});
        QCoro::Task<> refresh = f->controller.refreshSelectedChangeDiffs();
        f->view.sidebar()->setSelection(SidebarSelection::change(ChangeCategory::myChanges));
        QCoro::Task<> load = f->controller.loadBookmarksAndRemotes();
        QCoro::Task<> removal =
            f->controller.removeSelectedChanges(RepoController::Removal::selectedAfterwards);
        const ChangePtr selected = f->view.selection().first();
        // A second controller, owned by a view that is destroyed at the end of the block while its
        // refresh task is still pending.
        auto *controller = new RepoController(f->controller.repo());
        {
            RepoView other(controller);
            controller->setParent(&other);
            other.show();
            QCoro::Task<> otherRefresh = controller->refreshSelectedChangeDiffs();
        }
        f.reset();
        // Waits past the 0.3 s delays so the late replies arrive after the fixture is gone. The
        // kept ChangePtr must still hold its change.
        QTest::qWait(600);
        QVERIFY(selected);
    }

    void publishesItsValuesWhileActive()
    {
        Fixture f;
        auto &values = FocusedValues::instance();
        f.open();
        f.view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));

        // While the window is active, FocusedValues publishes handles to its controller, its sheet
        // and its sidebar selection.
        const auto controller = values.repoController();
        QVERIFY(controller);
        QCOMPARE(controller->get(), &f.controller);

        const auto sheet = values.sheetToShow();
        QVERIFY(sheet);
        QCOMPARE(sheet->get(), Sheet::addChange);
        // Setting through a handle drives the window: the sheet is presented, and a new sidebar
        // selection runs the mine() log.
        sheet->set(Sheet::addBookmark);
        QCOMPARE(f.view.sheetPresenter()->sheet(), std::optional(Sheet::addBookmark));
        f.view.sheetPresenter()->setSheet(std::nullopt);

        const auto selection = values.sidebarSelection();
        QVERIFY(selection);
        QCOMPARE(selection->get(), SidebarSelection::change(ChangeCategory::allChanges));
        f.jj.clearCalls();
        selection->set(SidebarSelection::change(ChangeCategory::myChanges));
        QCOMPARE(f.view.sidebar()->selection(),
                 std::optional(SidebarSelection::change(ChangeCategory::myChanges)));
        QTRY_COMPARE(f.jj.calls(), QList<QStringList>({{"log", "--no-graph", "-r", "mine()"}}));

        // A second window takes over while it is the active one.
        RepoController otherController(QUrl::fromLocalFile(f.folder.path()));
        RepoView other(&otherController);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The handle follows the active window and returns to the first window when it is active
        // again.
        QCOMPARE(values.repoController()->get(), &otherController);
        other.close();
        f.view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        QCOMPARE(values.repoController()->get(), &f.controller);

        f.view.close();
        // Once every window is closed, no controller is published.
        QTRY_VERIFY(!values.repoController());
    }
};

QTEST_MAIN(TestRepoView)
#include "tst_repoview.moc"
