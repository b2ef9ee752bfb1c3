/*
 * Exercises RepoController's jj-backed operations against a FakeJj, which records each argv and
 * answers with canned output or a failure, or against a ScriptedJj, which runs a shell script in
 * jj's place. The operations covered are commit, new change, merge, abandon, rebase, pull,
 * bookmarks, remotes, push, list loads and diff refreshes. Each test builds a controller over a
 * preset change list, drives its coroutines to completion with QCoro::waitFor, then checks the
 * recorded jj calls, the resulting rows and selection, and the alerts AlertRecorder captured.
 * Replies and failures must be registered on the fake before the operation that hits them runs.
 * jj.calls() keeps growing across operations within one test unless clearCalls() empties it.
 */
#include "model/LogReader.h"
#include "model/RepoController.h"
#include "support/FakeJj.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testing::AlertRecorder;
using testing::FakeJj;

namespace {

// One log entry as a header line plus a description line; its first word is the change id "novo",
// which the tests expect at the top after a commit or a new change.
const QString workingCopyLog = QStringLiteral(
    "novo test.user@example.com 2001-02-03 08:05:09 1234abcd\n(empty) (no description set)\n");
// The exact argument lists the controller uses to read the working copy (@) and its parent (@-);
// replies are registered under these same lists so the fake can match them.
const QStringList workingCopy = testing::argv({"log", "--no-graph", "-r", "@"});
const QStringList workingCopyParent = testing::argv({"log", "--no-graph", "-r", "@-"});

// A controller whose list holds the changes "top" and "low".
std::unique_ptr<RepoController> controllerIn()
{
    // Rooted in the system temp folder; the tests check only the arguments jj receives and the
    // controller's state, never files in that folder.
    Repo repo = Repo::empty(QUrl::fromLocalFile(QDir::tempPath()));
    // Row 0 is "top" and row 1 is "low"; later tests rely on this order, e.g. rebasing before[0]
    // after before[1].
    repo.changes = {
        testing::makeChange(QStringLiteral("top"), QStringLiteral("(empty) (no description set)")),
        testing::makeChange(QStringLiteral("low"), QStringLiteral("low"))};
    return std::make_unique<RepoController>(repo);
}

// A controller whose list holds changes with these ids.
std::unique_ptr<RepoController> listing(const QStringList &ids)
{
    Repo repo = Repo::empty(QUrl::fromLocalFile(QDir::tempPath()));
    repo.changes = testing::makeChanges(ids);
    return std::make_unique<RepoController>(repo);
}
} // namespace

// Each private slot runs as one QTest case; the functions ending in _data feed rows to the slot of
// the same name without that suffix.
class TestOperations : public QObject {
    Q_OBJECT

private slots:
    // A commit must end with the new working copy on top and the committed change carrying the
    // message.
    void commitInsertsTheNewWorkingCopyAndDescribesTheCommittedOne()
    {
        FakeJj jj;
        AlertRecorder alerts;
        // The @ read yields "novo", the new working copy that the commit leaves on top.
        jj.respond(workingCopy, workingCopyLog);
        // The committed change is the one below the top row.
        jj.respond(workingCopyParent,
                   testing::logEntry(QStringLiteral("low"), QStringLiteral("5678"),
                                     QStringLiteral("(no description set)")));
        // Starts from the rows top and low, so the expected result after the commit is novo, top,
        // low.
        auto controller = controllerIn();
        const QString message = QStringLiteral("Fix it\n\nwith details");
        // waitFor spins the event loop until the coroutine finishes, so every jj call it makes has
        // been recorded by the next line.
        QCoro::waitFor(controller->commit(message));
        // The order is fixed: the commit runs first, then @- names the committed change, then @
        // gives the new working copy to insert.
        QCOMPARE(jj.calls(),
                 (QList<QStringList>{{QStringLiteral("commit"), QStringLiteral("-m"), message},
                                     workingCopyParent,
                                     workingCopy}));
        QCOMPARE(testing::changeIds(controller->repo().changes),
                 QStringList({"novo", "top", "low"}));
        // The top row, not named by the @- read, keeps its own description untouched.
        QCOMPARE(controller->repo().changes[1]->description(),
                 QStringLiteral("(empty) (no description set)"));
        // The row whose id matches the @- read ("low") takes the commit message, not the "(no
        // description set)" text the canned log entry carries.
        QCOMPARE(controller->repo().changes[2]->description(), message);
        QVERIFY(alerts.alerts.isEmpty());
    }

    // Guards against a duplicate row when the working copy read back after a commit is already in
    // the list.
    void aNewWorkingCopyThatALoadListedIsNotListedTwice()
    {
        FakeJj jj;
        jj.respond(workingCopy, workingCopyLog);
        // An empty description for "low" shows that the committed row's new text comes from the
        // message passed to commit.
        jj.respond(workingCopyParent,
                   testing::logEntry(QStringLiteral("low"), QStringLiteral("5678"), QString()));
        // A reload that ended while the commit ran already lists the new working copy.
        Repo repo = Repo::empty(QUrl::fromLocalFile(QDir::tempPath()));
        // parseChanges turns the canned @ output into the "novo" row, so the list already starts
        // as novo, low.
        repo.changes = parseChanges(workingCopyLog) + testing::makeChanges({"low"});
        RepoController controller(repo);
        QCoro::waitFor(controller.commit(QStringLiteral("message")));
        // "new" has no registered reply, so it runs through the fake's default path; the @ read
        // that follows again finds "novo", which must not be added a second time.
        QCoro::waitFor(controller.addChange());
        // Both the commit and the new change found "novo" already listed, so the list stays at two
        // rows.
        QCOMPARE(testing::changeIds(controller.repo().changes), QStringList({"novo", "low"}));
        QCOMPARE(controller.repo().changes[1]->description(), QStringLiteral("message"));
    }

    // Both commands are made to fail, while a reply for @ is registered so that any read after a
    // failure would show up in the calls.
    void aRefusedCommitIsReportedAndANewChangeFailsQuietly()
    {
        FakeJj jj;
        AlertRecorder alerts;
        jj.fail(testing::argv({"commit", "-m", "message"}), QStringLiteral("Error: broken\n"));
        jj.fail(testing::argv({"new"}), QStringLiteral("Error: broken\n"));
        jj.respond(workingCopy, workingCopyLog);
        auto controller = controllerIn();
        QCoro::waitFor(controller->commit(QStringLiteral("message")));
        // The failed commit raises exactly one alert.
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts[0].message, QStringLiteral("Error running command"));
        QCOMPARE(alerts.alerts[0].informative, QStringLiteral("Error: broken\n"));
        // The alert's context is the controller itself, so it is tied to that controller's window.
        QCOMPARE(alerts.alerts[0].context, controller.get());
        // addChange hits its own failing "new" but must not add a second alert.
        QCoro::waitFor(controller->addChange());
        QCOMPARE(alerts.alerts.size(), 1);
        // The two calls are the failed commit and the failed new; neither goes on to read the
        // working copy.
        QCOMPARE(jj.calls().size(), 2); // No working-copy read after either failure.
        // Neither failure changes rows or descriptions.
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"top", "low"}));
        QCOMPARE(controller->repo().changes[0]->description(),
                 QStringLiteral("(empty) (no description set)"));
    }

    // Checks that a new or merged change is only inserted when the shown list's own query would
    // list it, and that each operation otherwise reloads that query.
    void aNewChangeJoinsOnlyTheListsThatHoldIt()
    {
        FakeJj jj;
        AlertRecorder alerts;
        jj.respond(workingCopy, workingCopyLog);
        // A bookmark selection lists ancestors(main); this is the query the controller repeats
        // after each operation.
        const QStringList ancestors = testing::argv({"log", "--no-graph", "-r", "ancestors(main)"});
        jj.respond(ancestors, testing::logEntry(QStringLiteral("low"), QStringLiteral("5678"),
                                                QStringLiteral("low")));
        auto controller = controllerIn();
        // The Bookmark carries a null latest change; only its name enters the log revset.
        QCoro::waitFor(controller->loadChanges(
            SidebarSelection::bookmark(Bookmark{QStringLiteral("main"), nullptr})));
        // Clears the load's own log call, so the expected list starts at the first operation.
        jj.clearCalls();
        // A new working copy is no ancestor of the bookmark.
        QCoro::waitFor(controller->addChange());
        // A merge of a single change still runs "new -r" with that one revision and the "Merge"
        // message.
        QCoro::waitFor(controller->merge(ChangeSet{controller->repo().changes[0]}));
        // Each operation reads the list shown again.
        QCOMPARE(jj.calls(),
                 (QList<QStringList>{
                     testing::argv({"new"}), ancestors,
                     testing::argv({"new", "-r", "exactly(change_id(low), 1)", "-m", "Merge"}),
                     ancestors}));
        // Both reloads return only "low", so neither "novo" nor the merge result is listed.
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"low"}));

        // This load runs before any reply for mine() is registered; the reply set next serves the
        // reload that addChange does.
        QCoro::waitFor(controller->loadChanges(ChangeCategory::myChanges));
        jj.respond(testing::argv({"log", "--no-graph", "-r", "mine()"}), workingCopyLog);
        // With the mine() reply now listing "novo", the new working copy heads the reloaded list.
        QCoro::waitFor(controller->addChange());
        QCOMPARE(testing::changeIds(controller->repo().changes).first(), QStringLiteral("novo"));
        QVERIFY(alerts.alerts.isEmpty());
    }

    // A working-copy read that yields no usable entry must leave both rows and descriptions as
    // they were.
    void commitWithoutAWorkingCopyLeavesTheListAlone()
    {
        FakeJj jj;
        // A single word with no description line is not a full entry, so the commit finds no
        // working copy to insert.
        jj.respond(testing::argv({"log", "--no-graph", "-r", "@"}), QStringLiteral("oneword\n"));
        Repo repo = Repo::empty(QUrl::fromLocalFile(QDir::tempPath()));
        repo.changes = {testing::makeChange(QStringLiteral("only"), QStringLiteral("before"))};
        RepoController controller(repo);
        // The commit call itself has no registered reply and takes the fake's default path.
        QCoro::waitFor(controller.commit(QStringLiteral("after")));
        QCOMPARE(testing::changeIds(controller.repo().changes), QStringList({"only"}));
        QCOMPARE(controller.repo().changes[0]->description(), QStringLiteral("before"));
    }

    // Covers a new change, a two-parent merge, and then a merge that jj refuses.
    void newChangeAndMerge()
    {
        FakeJj jj;
        AlertRecorder alerts;
        jj.respond(testing::argv({"log", "--no-graph", "-r", "@"}), workingCopyLog);
        auto controller = controllerIn();
        // "new" takes the default path; the @ read then puts "novo" on top.
        QCoro::waitFor(controller->addChange());
        QCOMPARE(testing::changeIds(controller->repo().changes),
                 QStringList({"novo", "top", "low"}));

        // The set holds "top" and "low", now at rows 1 and 2 under "novo".
        const ChangeSet two{controller->repo().changes[1], controller->repo().changes[2]};
        // The @ reply is replaced, so the read after the merge returns the merge commit "mmmm".
        jj.respond(testing::argv({"log", "--no-graph", "-r", "@"}),
                   testing::logEntry(QStringLiteral("mmmm"), QStringLiteral("9abc"),
                                     QStringLiteral("(empty) Merge")));
        QCoro::waitFor(controller->merge(two));
        // Calls so far: [0] new, [1] @ read, [2] the merge; each parent gets its own
        // exactly(change_id(...), 1) revset, in set order.
        QCOMPARE(jj.calls()[2], testing::argv({"new", "-r", "exactly(change_id(top), 1)",
                                               "exactly(change_id(low), 1)", "-m", "Merge"}));
        // The merge result is inserted above the former working copy.
        QCOMPARE(testing::changeIds(controller->repo().changes),
                 QStringList({"mmmm", "novo", "top", "low"}));

        // The same merge arguments are now made to fail.
        jj.fail(testing::argv({"new", "-r", "exactly(change_id(top), 1)",
                               "exactly(change_id(low), 1)", "-m", "Merge"}),
                QStringLiteral("Error: Revision `x` doesn't exist\n"));
        QCoro::waitFor(controller->merge(two));
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts[0].message, QStringLiteral("Error running command"));
        QCOMPARE(alerts.alerts[0].informative,
                 QStringLiteral("Error: Revision `x` doesn't exist\n"));
        // Five calls in all: new, @, merge, @, and the failed merge with no @ read after it.
        QCOMPARE(jj.calls().size(), 5); // The failed merge reads nothing afterwards.
        // The failed merge adds no row, so the four rows stay.
        QCOMPARE(controller->repo().changes.size(), 4);
    }

    // Each row pairs the argv an operation sends with the index that run() below uses to pick that
    // operation.
    void operationsThatReportFailures_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("which");
        QTest::newRow("abandon") << testing::argv({"abandon", "-r", "exactly(change_id(top), 1)"})
                                 << 0;
        // The rebase moves before[0] ("top") to just after before[1] ("low").
        QTest::newRow("rebase") << testing::argv({"rebase", "-r", "exactly(change_id(top), 1)",
                                                  "--insert-after", "exactly(change_id(low), 1)"})
                                << 1;
        QTest::newRow("pull") << testing::argv({"git", "fetch"}) << 2;
        QTest::newRow("track") << testing::argv({"bookmark", "track", "main@origin"}) << 3;
    }

    // Each operation runs twice: first with no registered reply, which must raise no alert, then
    // with its command failing.
    void operationsThatReportFailures()
    {
        QFETCH(QStringList, command);
        QFETCH(int, which);
        FakeJj jj;
        AlertRecorder alerts;
        auto controller = controllerIn();
        // Kept to show that neither run touches the change list.
        const QList<ChangePtr> before = controller->repo().changes;
        // Captures by reference, so every call builds its set from the same before[0] row and runs
        // against the same controller.
        auto run = [&]() -> QCoro::Task<> {
            const ChangeSet set{before[0]};
            switch (which) {
            case 0:
                co_await controller->abandon(set);
                break;
            case 1:
                co_await controller->rebase(set, before[1]);
                break;
            case 2:
                co_await controller->pull();
                break;
            default:
                co_await controller->trackBookmark(QStringLiteral("main"),
                                                   Remote{QStringLiteral("origin"), {}});
            }
        };
        QCoro::waitFor(run());
        QVERIFY(alerts.alerts.isEmpty());
        jj.fail(command, QStringLiteral("Error: nope\n"));
        // The second run meets the failure registered just above.
        QCoro::waitFor(run());
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts[0].informative, QStringLiteral("Error: nope\n"));
        // The alert is modal to the controller's window.
        QCOMPARE(alerts.alerts[0].context, controller.get());
        // One call per run: these operations never follow up with a log read, successful or not.
        QCOMPARE(jj.calls().size(), 2);
        QCOMPARE(controller->repo().changes, before); // Callers update the list themselves.
    }

    // An empty set is not caught in the controller; jj is still run and its error is reported.
    void emptySetsStillRunTheirCommand()
    {
        FakeJj jj;
        AlertRecorder alerts;
        jj.fail(testing::argv({"abandon", "-r"}), QStringLiteral("error: a value is required\n"));
        auto controller = controllerIn();
        // With no revisions, the argv ends at "-r", which is the argv the fake was told to fail.
        QCoro::waitFor(controller->abandon({}));
        QCOMPARE(jj.calls(), QList<QStringList>{testing::argv({"abandon", "-r"})});
        QCOMPARE(alerts.alerts.size(), 1);
    }

    // abandonedSet picks Removal::abandoned (remove the set that was abandoned) or
    // Removal::selectedAfterwards (remove whatever is selected once jj ends).
    void removalTakesOutTheSetItWasAskedFor_data()
    {
        QTest::addColumn<bool>("abandonedSet");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("selected");
        // The change removed leaves the selection with its row.
        QTest::newRow("the set the abandon was given")
            << true << QStringList{"mmmm"} << QStringList{"mmmm"};
        // Removing the selection at the end (mmmm) leaves kkkk and an empty selection.
        QTest::newRow("the selection once it ended")
            << false << QStringList{"kkkk"} << QStringList{};
    }

    // Checks which rows a delayed abandon removes when both the list and the selection change
    // while jj runs.
    void removalTakesOutTheSetItWasAskedFor()
    {
        QFETCH(bool, abandonedSet);
        QFETCH(QStringList, left);
        QFETCH(QStringList, selected);
        FakeJj jj;
        AlertRecorder alerts;
        // The selection kkkk, llll made here is what the abandon command names.
        auto controller = listing({"kkkk", "llll", "mmmm", "pppp"});
        controller->modifyRepo([](Repo &repo) {
            repo.selectedChanges = ChangeSet{repo.changes[0], repo.changes[1]};
        });
        // The sidebar switched to a list without bbbb.
        controller->modifyRepo([](Repo &repo) {
            repo.changes = testing::makeChanges({"kkkk", "mmmm"});
        });
        // The delay keeps jj running, so the selection change below lands before the removal
        // finishes.
        jj.delay({"abandon", "-r", "exactly(change_id(kkkk), 1)", "exactly(change_id(llll), 1)"},
                 0.2);
        // Started without waiting; the coroutine issues the abandon with the selection held at
        // this moment.
        auto removal = controller->removeSelectedChanges(
            abandonedSet ? RepoController::Removal::abandoned
                         : RepoController::Removal::selectedAfterwards);
        // The user selects another row while jj runs.
        controller->modifyRepo(
            [](Repo &repo) { repo.selectedChanges = ChangeSet{repo.changes[1]}; });
        // Created after the in-flight change to the selection, so it counts only the writes made
        // as the removal ends.
        QSignalSpy writes(controller.get(), &RepoController::repoChanged);
        QCoro::waitFor(std::move(removal));

        // Only llll and kkkk, the selection at the start, go to jj, although the list and the
        // selection changed meanwhile.
        QCOMPARE(jj.calls(), QList<QStringList>({{"abandon", "-r", "exactly(change_id(kkkk), 1)",
                                                  "exactly(change_id(llll), 1)"}}));
        QVERIFY(alerts.alerts.isEmpty());
        QCOMPARE(testing::changeIds(controller->repo().changes), left);
        // Emptying the selection costs one more repoChanged emission than keeping it: two against
        // one.
        QCOMPARE(writes.count(), selected.isEmpty() ? 2 : 1);
        QCOMPARE(testing::changeIds(controller->repo().selectedChanges), selected);
    }

    // A refused abandon must leave everything as it was in both removal modes.
    void aRefusedAbandonTakesNothingOut()
    {
        FakeJj jj;
        AlertRecorder alerts;
        // Selecting rows 0 and 2 skips llll, so the failing argv names only kkkk and mmmm.
        auto controller = listing({"kkkk", "llll", "mmmm"});
        controller->modifyRepo([](Repo &repo) {
            repo.selectedChanges = ChangeSet{repo.changes[0], repo.changes[2]};
        });
        jj.fail({"abandon", "-r", "exactly(change_id(kkkk), 1)", "exactly(change_id(mmmm), 1)"},
                QStringLiteral("Error: Commit 1234abcd is immutable\n"));
        for (const auto removal :
             {RepoController::Removal::abandoned, RepoController::Removal::selectedAfterwards}) {
            // A fresh spy for each mode, so each count covers that single removal.
            QSignalSpy writes(controller.get(), &RepoController::repoChanged);
            QCoro::waitFor(controller->removeSelectedChanges(removal));
            QCOMPARE(writes.count(), 0);
        }
        // One alert per mode, two in all.
        QCOMPARE(alerts.alerts.size(), 2);
        QCOMPARE(alerts.alerts[0].informative,
                 QStringLiteral("Error: Commit 1234abcd is immutable\n"));
        QCOMPARE(testing::changeIds(controller->repo().changes),
                 QStringList({"kkkk", "llll", "mmmm"}));
    }

    // Checks that rows move only after jj accepts the rebase, and that the rebase target is the
    // row at the destination.
    void movingRebasesThenMovesTheRows()
    {
        FakeJj jj;
        AlertRecorder alerts;
        auto controller = listing({"kkkk", "llll", "mmmm", "pppp"});
        // Rows 2 and 3 (mmmm, pppp) go to row 1; the change at row 1 (llll) becomes the
        // --insert-after target.
        QCoro::waitFor(controller->rebaseAndMoveChanges({2, 3}, 1));
        // Each moved change gets its own -r flag, in row order.
        QCOMPARE(jj.calls(),
                 QList<QStringList>({{"rebase", "-r", "exactly(change_id(mmmm), 1)", "-r",
                                      "exactly(change_id(pppp), 1)", "--insert-after",
                                      "exactly(change_id(llll), 1)"}}));
        // The moved rows take index 1 in their order and push llll down: kkkk, mmmm, pppp, llll.
        QCOMPARE(testing::changeIds(controller->repo().changes),
                 QStringList({"kkkk", "mmmm", "pppp", "llll"}));
        QVERIFY(alerts.alerts.isEmpty());

        // Below the last row there is no change to insert after: nothing runs or moves.
        QCoro::waitFor(controller->rebaseAndMoveChanges({0}, 4));
        // Still only the first rebase was recorded.
        QCOMPARE(jj.calls().size(), 1);
        QCOMPARE(testing::changeIds(controller->repo().changes),
                 QStringList({"kkkk", "mmmm", "pppp", "llll"}));

        // A rebase jj refuses moves nothing.
        jj.fail({"rebase", "-r", "exactly(change_id(kkkk), 1)", "--insert-after",
                 "exactly(change_id(llll), 1)"},
                QStringLiteral("Error: Commit 1234abcd is immutable\n"));
        // Destination 3 names llll; with kkkk's rebase refused, the rows stay as they were.
        QCoro::waitFor(controller->rebaseAndMoveChanges({0}, 3));
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts.first().informative,
                 QStringLiteral("Error: Commit 1234abcd is immutable\n"));
        QCOMPARE(testing::changeIds(controller->repo().changes),
                 QStringList({"kkkk", "mmmm", "pppp", "llll"}));
    }

    // Checks that a rebase finishing after the list was replaced moves rows by change id, and
    // skips the move when an id is gone.
    void aListReplacedDuringTheRebaseIsMovedByIdOrLeftAlone()
    {
        FakeJj jj;
        auto controller = listing({"kkkk", "llll", "mmmm", "pppp"});
        jj.delay({"rebase", "-r", "exactly(change_id(pppp), 1)", "--insert-after",
                  "exactly(change_id(kkkk), 1)"},
                 0.3);
        // Row 3 (pppp) goes to row 0, so the rebase inserts after kkkk; rows are resolved to
        // changes before jj runs.
        auto move = controller->rebaseAndMoveChanges({3}, 0);
        // The list is swapped while the delayed rebase is still running.
        controller->modifyRepo([](Repo &repo) {
            repo.changes = testing::makeChanges({"kkkk", "pppp"});
        });
        QCoro::waitFor(std::move(move));
        // In the new two-row list, pppp is found by id and placed above kkkk.
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"pppp", "kkkk"}));

        // The target is gone: nothing moves.
        jj.delay({"rebase", "-r", "exactly(change_id(kkkk), 1)", "--insert-after",
                  "exactly(change_id(pppp), 1)"},
                 0.3);
        // In the list pppp, kkkk, row 1 is kkkk and row 0 is pppp, which matches the delayed argv.
        auto second = controller->rebaseAndMoveChanges({1}, 0);
        // The replacement drops pppp, the insert-after target.
        controller->modifyRepo([](Repo &repo) { repo.changes = testing::makeChanges({"kkkk"}); });
        QCoro::waitFor(std::move(second));
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"kkkk"}));

        // Offsets beyond the list name no change: nothing runs or moves.
        jj.clearCalls();
        // Row 7 does not exist in a one-row list, so no change is named and jj is never called.
        QCoro::waitFor(controller->rebaseAndMoveChanges({7}, 0));
        QVERIFY(jj.calls().isEmpty());
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"kkkk"}));
    }

    // Checks that a diff refresh round runs alone and that a failed diff leaves the stored text as
    // it was.
    void aRefreshRoundRunsAloneAndAFailureKeepsTheDiff()
    {
        FakeJj jj;
        auto controller = listing({"kkkk", "llll"});
        // Both rows are selected, so a round diffs kkkk and then llll.
        controller->modifyRepo(
            [](Repo &repo) { repo.selectedChanges = ChangeSet::fromList(repo.changes); });
        const QStringList diffA =
            testing::argv({"diff", "-r", "exactly(change_id(kkkk), 1)", "--git"});
        const QStringList diffB =
            testing::argv({"diff", "-r", "exactly(change_id(llll), 1)", "--git"});
        jj.respond(diffB, QStringLiteral("+b\n"));
        // Delays kkkk's diff so the round is still running when the next ticks arrive.
        jj.delay(diffA, 0.3);
        // Started without waiting; the round stays busy on the delayed diff.
        auto round = controller->refreshSelectedChangeDiffs();
        // Ticks that find the round still running start nothing.
        QCoro::waitFor(controller->refreshSelectedChangeDiffs());
        QCoro::waitFor(controller->refreshSelectedChangeDiffs());
        QCoro::waitFor(std::move(round));
        // Only the one round's two diffs ran, kkkk first and then llll: each diff waits for the
        // one before it.
        QCOMPARE(jj.calls(), (QList<QStringList>{diffA, diffB}));

        // Abandoned meanwhile: the failure text is no diff.
        jj.fail(diffB, QStringLiteral("Error: Revision `bbbb` doesn't exist\n"));
        // A fresh round runs both diffs again, so the calls reach four.
        QCoro::waitFor(controller->refreshSelectedChangeDiffs());
        QCOMPARE(jj.calls().size(), 4);
        // llll's failed diff does not replace the "+b\n" text stored by the earlier round.
        QCOMPARE(controller->repo().changes[1]->changedText(), QStringLiteral("+b\n"));
    }

    // Checks that a reload keeps the records of unchanged commits, maps the selection onto the
    // rows listed, and rereads a rewritten selected change.
    void aReloadCarriesTheSelectionToTheListedRecords()
    {
        FakeJj jj;
        AlertRecorder alerts;
        const QStringList all = testing::argv({"log", "--no-graph", "-r", "::"});
        jj.respond(all, testing::logEntry(QStringLiteral("kkkk"), QStringLiteral("1111"),
                                          QStringLiteral("a")) +
                            testing::logEntry(QStringLiteral("llll"), QStringLiteral("2222"),
                                              QStringLiteral("b")));
        auto controller = controllerIn();
        QCoro::waitFor(controller->loadChanges(ChangeCategory::allChanges));
        const QList<ChangePtr> before = controller->repo().changes;
        // A record never listed, so the reload must drop it from the selection.
        const ChangePtr unlisted = testing::makeChange(QStringLiteral("gone"));
        controller->modifyRepo([&](Repo &repo) {
            // The selection order is llll, kkkk, then the unlisted record.
            repo.selectedChanges = ChangeSet{before[1], before[0], unlisted};
        });

        // bbbb was reworded meanwhile; aaaa is the commit it was.
        jj.respond(all, testing::logEntry(QStringLiteral("nnnn"), QStringLiteral("4444"),
                                          QStringLiteral("new")) +
                            testing::logEntry(QStringLiteral("kkkk"), QStringLiteral("1111"),
                                              QStringLiteral("a")) +
                            testing::logEntry(QStringLiteral("llll"), QStringLiteral("3333"),
                                              QStringLiteral("reworded")));
        // Only llll's commit changed (2222 became 3333), so only llll is reread with show.
        jj.respond({"show", "exactly(change_id(llll), 1)"},
                   testing::showOutput(QStringLiteral("llllllll"), QStringLiteral("33330000"),
                                       QStringLiteral("reworded\n\nin full")));
        jj.clearCalls();
        // The reload rebuilds the rows nnnn, kkkk, llll.
        QCoro::waitFor(controller->loadChanges(ChangeCategory::allChanges));
        const QList<ChangePtr> after = controller->repo().changes;
        QCOMPARE(after.size(), 3);
        // The record of an unchanged commit stays listed, with all it holds.
        QCOMPARE(after[1], before[0]);
        // The selection holds the records the list shows, and only those; the first,
        // rewritten, is read again for the details.
        QCOMPARE(controller->repo().selectedChanges.toList(),
                 (QList<ChangePtr>{after[2], before[0]}));
        // After the show, the diff uses the id the show output reported ("llllllll"), not the id
        // from the log.
        QCOMPARE(jj.calls(),
                 (QList<QStringList>{all,
                                     {"show", "exactly(change_id(llll), 1)"},
                                     {"diff", "-r", "exactly(change_id(llllllll), 1)", "--git"}}));
        // The description is the full text from the show output, not the single log line
        // "reworded".
        QCOMPARE(after[2]->description(), QStringLiteral("reworded\n\nin full"));
        QVERIFY(alerts.alerts.isEmpty());
    }

    // Checks that remote addresses reach jj exactly as given and that a refused add returns an
    // empty remote.
    void addRemote()
    {
        FakeJj jj;
        AlertRecorder alerts;
        auto controller = controllerIn();
        // The address as it was given, never a URL's encoding of it; the remote carries
        // what the remote list makes of it.
        for (const QString &address :
             {QStringLiteral("/srv/my repo.git"), QStringLiteral("git@host:team/repo.git"),
              QStringLiteral("https://example.com/r%20x.git")}) {
            // Each address covers a path with a space, an scp-style address and a URL with a
            // percent escape.
            const Remote added =
                QCoro::waitFor(controller->addRemote(QStringLiteral("origin"), address));
            QCOMPARE(jj.calls().last(),
                     (QStringList{QStringLiteral("git"), QStringLiteral("remote"),
                                  QStringLiteral("add"), QStringLiteral("origin"), address}));
            QCOMPARE(added.name, QStringLiteral("origin"));
            // The returned url is whatever parseRemotes makes of the same "name address" line, so
            // both paths agree.
            QCOMPARE(added.url, parseRemotes(QStringLiteral("origin ") + address).first().url);
        }

        jj.fail(testing::argv({"git", "remote", "add", "origin", "/srv/r.git"}),
                QStringLiteral("Error: Git remote named 'origin' already exists\n"));
        // jj refuses the name, and the returned Remote is the empty one.
        const Remote failed = QCoro::waitFor(
            controller->addRemote(QStringLiteral("origin"), QStringLiteral("/srv/r.git")));
        QCOMPARE(alerts.alerts.size(), 1);
        // A refused add leaves the name empty, and the url is whatever fileUrlFromPath gives for
        // an empty path.
        QVERIFY(failed.name.isEmpty());
        QCOMPARE(failed.url, fileUrlFromPath(QString()));
    }

    // Checks what addBookmark returns with and without a selection, and that a refused
    // addCurrentBookmark changes nothing.
    void addBookmark()
    {
        FakeJj jj;
        AlertRecorder alerts;
        auto controller = controllerIn();
        // With nothing selected, the bookmark still comes back named, but its latest change has no
        // change id.
        const Bookmark none = QCoro::waitFor(controller->addBookmark(QStringLiteral("b1")));
        QCOMPARE(none.name, QStringLiteral("b1"));
        QVERIFY(none.latestChange->changeId().isEmpty());

        // Row 1 is "low".
        const ChangePtr selected = controller->repo().changes[1];
        controller->modifyRepo([&](Repo &repo) { repo.selectedChanges = ChangeSet{selected}; });
        const Bookmark pointed = QCoro::waitFor(controller->addBookmark(QStringLiteral("b2")));
        QCOMPARE(pointed.latestChange, selected);
        // The command names @- while the returned bookmark points at the selected record.
        QCOMPARE(jj.calls().last(), testing::argv({"bookmark", "create", "b2", "-r", "@-"}));

        QVERIFY(alerts.alerts.isEmpty());

        // A name jj refuses is reported, and neither listed nor made the current one.
        jj.fail(testing::argv({"bookmark", "create", "b2", "-r", "@-"}),
                QStringLiteral("Error: Bookmark already exists: b2\n"));
        // Sets up a listed, current bookmark so that the refused add has state it could overwrite.
        controller->modifyRepo([&](Repo &repo) {
            repo.bookmarks = {pointed};
            repo.currentBookmark = pointed;
        });
        QCoro::waitFor(controller->addCurrentBookmark(QStringLiteral("b2")));
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts[0].informative,
                 QStringLiteral("Error: Bookmark already exists: b2\n"));
        // The refused name adds nothing to the bookmarks, and the current bookmark keeps its
        // earlier target.
        QCOMPARE(controller->repo().bookmarks.size(), 1);
        QCOMPARE(controller->repo().currentBookmark->latestChange, selected);
    }

    // Push runs "bookmark set" and then "git push"; the push runs only when the set succeeds.
    void pushMovesTheBookmarkThenPushesIt()
    {
        FakeJj jj;
        AlertRecorder alerts;
        const QStringList set = testing::argv({"bookmark", "set", "main", "-r", "@-"});
        const QStringList push = testing::argv({"git", "push", "--remote", "origin", "-b", "main"});
        auto controller = controllerIn();
        const Remote origin{QStringLiteral("origin"), QUrl::fromLocalFile(QStringLiteral("/r"))};
        // Both commands take the default path, and each argv carries the revision, the bookmark
        // and the remote name.
        QCoro::waitFor(controller->push(QStringLiteral("@-"), QStringLiteral("main"), origin));
        QCOMPARE(jj.calls(), (QList<QStringList>{set, push}));
        QVERIFY(alerts.alerts.isEmpty());

        // A bookmark that did not move is not published where it was.
        jj.fail(set, QStringLiteral("Error: set failed\n"));
        QCoro::waitFor(controller->push(QStringLiteral("@-"), QStringLiteral("main"), origin));
        // After the failed set, the calls end at that set with no push after it.
        QCOMPARE(jj.calls(), (QList<QStringList>{set, push, set}));
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts[0].informative, QStringLiteral("Error: set failed\n"));

        // Replaces the failure with an empty successful reply, so the next push reaches "git
        // push".
        jj.respond(set, QString());
        jj.fail(push, QStringLiteral("Error: rejected\n"));
        // This time the set succeeds and the push fails.
        QCoro::waitFor(controller->push(QStringLiteral("@-"), QStringLiteral("main"), origin));
        QCOMPARE(alerts.alerts.size(), 2);
        QCOMPARE(alerts.alerts[1].informative, QStringLiteral("Error: rejected\n"));
    }

    // Checks the list loads: which log runs for a category or a bookmark, what they write, and
    // that failed loads stay quiet.
    void loads()
    {
        FakeJj jj;
        AlertRecorder alerts;
        jj.respond(testing::argv({"log", "--no-graph", "-r", "mine()"}),
                   testing::sample(QStringLiteral("log-nograph-01.txt")));
        jj.respond(testing::argv({"bookmark", "list"}),
                   testing::sample(QStringLiteral("bookmark-list-02.txt")));
        jj.respond(testing::argv({"git", "remote", "list"}), QStringLiteral("origin /srv/r.git\n"));
        auto controller = controllerIn();
        // Counts writes to the repo, to show that only change loads produce them.
        QSignalSpy spy(controller.get(), &RepoController::repoChanged);

        QCoro::waitFor(
            controller->loadChanges(SidebarSelection::change(ChangeCategory::myChanges)));
        QCOMPARE(jj.calls().last(), testing::argv({"log", "--no-graph", "-r", "mine()"}));
        // The sample log yields a single change, "rlvkpnrz".
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"rlvkpnrz"}));
        QCOMPARE(spy.count(), 1);

        const QList<Bookmark> bookmarks = QCoro::waitFor(controller->listBookmarks());
        QVERIFY(!bookmarks.isEmpty());
        for (const Bookmark &b : bookmarks)
            QVERIFY(!b.name.isEmpty());
        const QList<Remote> remotes = QCoro::waitFor(controller->listRemotes());
        // The remote reply ends with a newline, which must not yield a second, empty remote.
        QCOMPARE(remotes.size(), 1); // The final empty line is no remote.
        // listBookmarks and listRemotes return their lists without writing to the repo.
        QCOMPARE(spy.count(), 1);    // The list loads write nothing.

        // A failed log empties the list, for a category and for a bookmark.
        jj.fail(testing::argv({"log", "--no-graph", "-r", "ancestors(nope)"}),
                QStringLiteral("Error: Revision `nope` doesn't exist\n"));
        // A bookmark selection lists ancestors() of its name.
        QCoro::waitFor(controller->loadChanges(SidebarSelection::bookmark(
            Bookmark{QStringLiteral("nope"), testing::makeChange(QString())})));
        QCOMPARE(jj.calls().last(), testing::argv({"log", "--no-graph", "-r", "ancestors(nope)"}));
        // The failed log empties the list instead of keeping the old rows.
        QVERIFY(controller->repo().changes.isEmpty());
        // No reply for @ is registered, and logWorkingCopy returns nullptr.
        QCOMPARE(QCoro::waitFor(controller->logWorkingCopy()), nullptr);
        jj.fail(testing::argv({"bookmark", "list"}), QStringLiteral("Error\n"));
        // A failed bookmark list gives an empty list.
        QVERIFY(QCoro::waitFor(controller->listBookmarks()).isEmpty());
        // None of these failed loads raises an alert.
        QVERIFY(alerts.alerts.isEmpty());
    }

    // The two categories map to different revsets: "::" for all changes, and no -r at all for
    // mutable changes.
    void categoriesRunTheirLogs()
    {
        FakeJj jj;
        auto controller = controllerIn();
        QCoro::waitFor(controller->loadChanges(ChangeCategory::allChanges));
        QCoro::waitFor(controller->loadChanges(ChangeCategory::mutableChanges));
        QCOMPARE(jj.calls(), (QList<QStringList>{testing::argv({"log", "--no-graph", "-r", "::"}),
                                                 testing::argv({"log", "--no-graph"})}));
    }

    // Checks the init command Repo::create runs and what the new Repo holds.
    void createRepo()
    {
        FakeJj jj;
        AlertRecorder alerts;
        QTemporaryDir dir;
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("demo")));
        // create is static and needs no controller; it yields an optional that is empty on
        // failure.
        const std::optional<Repo> made = QCoro::waitFor(Repo::create(url));
        QVERIFY(made);
        QCOMPARE(made->folder.url, url);
        QVERIFY(made->changes.isEmpty() && !made->currentBookmark && !made->currentRemote);
        // Only the last path component goes to jj, which the next test shows runs from the parent
        // folder.
        QCOMPARE(jj.calls(),
                 QList<QStringList>{testing::argv({"git", "init", "--colocate", "demo"})});

        jj.fail(testing::argv({"git", "init", "--colocate", "demo"}),
                QStringLiteral("Error: exists\n"));
        // A refused init gives no Repo and one alert.
        QVERIFY(!QCoro::waitFor(Repo::create(url)));
        QCOMPARE(alerts.alerts.size(), 1);
    }

    // The script echoes each argument on its own line to stderr and exits 1, so the alert shows
    // exactly what jj was given.
    void createRepoRunsInTheParentFolder()
    {
        testing::ScriptedJj jj(QStringLiteral("pwd; printf '%s\\n' \"$@\" >&2; exit 1"));
        AlertRecorder alerts;
        QTemporaryDir dir;
        QCoro::waitFor(Repo::create(QUrl::fromLocalFile(dir.path() + QStringLiteral("/new repo"))));
        QCOMPARE(alerts.alerts.size(), 1);
        // The folder name with its space arrives as one argument; pwd prints to stdout, so it does
        // not appear in the alert text.
        QCOMPARE(alerts.alerts[0].informative, QStringLiteral("git\ninit\n--colocate\nnew repo\n"));
    }

    // Exercises the per-change diff, show and describe calls, and which of them update the change
    // record.
    void changeCommands()
    {
        FakeJj jj;
        const Folder folder(QUrl::fromLocalFile(QDir::tempPath()));
        auto c = testing::makeChange(QStringLiteral("qqq"), QStringLiteral("old"));
        // The registrar's written signal reports stored changes to the record, so the spy counts
        // real updates.
        const auto registrar = std::make_shared<ChangeRegistrar>();
        c->setRegistrar(registrar);
        QSignalSpy diffSpy(registrar.get(), &ChangeRegistrar::written);

        jj.respond(testing::argv({"diff", "-r", "exactly(change_id(qqq), 1)", "--git"}),
                   QStringLiteral("diff --git a/f b/f\n"));
        // diff returns jj's text and also stores it as the change's changedText.
        QCOMPARE(QCoro::waitFor(c->diff(folder)), QStringLiteral("diff --git a/f b/f\n"));
        QCOMPARE(c->changedText(), QStringLiteral("diff --git a/f b/f\n"));
        QCoro::waitFor(c->diff(folder));
        // A second diff with identical text stores nothing new and emits no second signal.
        QCOMPARE(diffSpy.count(), 1); // The same text again tells nobody.

        jj.fail(testing::argv({"diff", "-r", "exactly(change_id(qqq), 1)", "--git"}),
                QStringLiteral("Error: gone\n"));
        // On failure, diff returns the error text but keeps the earlier stored diff.
        QCOMPARE(QCoro::waitFor(c->diff(folder)), QStringLiteral("Error: gone\n"));
        QCOMPARE(c->changedText(), QStringLiteral("diff --git a/f b/f\n"));

        jj.respond(testing::argv({"show", "exactly(change_id(qqq), 1)"}),
                   testing::sample(QStringLiteral("show-02.txt")));
        // show replaces the id and description with those in the sample output.
        QCoro::waitFor(c->show(folder));
        QCOMPARE(c->changeId(), QStringLiteral("wqnwkozpkustnxypnnntnykwrqrkrpvv"));
        QVERIFY(c->description().startsWith(QStringLiteral("Revert \"e\"")));
        // Later commands name the full id that show just stored.
        jj.fail(testing::argv({"show", "exactly(change_id(wqnwkozpkustnxypnnntnykwrqrkrpvv), 1)"}),
                QStringLiteral("Error\n"));
        // A failed show leaves the stored id in place.
        QCoro::waitFor(c->show(folder));
        QCOMPARE(c->changeId(), QStringLiteral("wqnwkozpkustnxypnnntnykwrqrkrpvv"));

        const QStringList describe{
            QStringLiteral("describe"), QStringLiteral("-m"), QStringLiteral("new\ntext"),
            QStringLiteral("-r"),
            QStringLiteral("exactly(change_id(wqnwkozpkustnxypnnntnykwrqrkrpvv), 1)")};
        // describe returns a CommandResult, and isError is false when jj succeeds.
        QVERIFY(!QCoro::waitFor(c->describe(QStringLiteral("new\ntext"), folder)).isError);
        QCOMPARE(jj.calls().last(), describe);
        jj.fail(describe, QStringLiteral("Error: Commit 1234 is immutable\n"));
        const CommandResult refused =
            QCoro::waitFor(c->describe(QStringLiteral("new\ntext"), folder));
        // On refusal the result is flagged as an error and carries jj's stderr text.
        QVERIFY(refused.isError);
        QCOMPARE(refused.text, QStringLiteral("Error: Commit 1234 is immutable\n"));
        QCOMPARE(c->description().left(6), QStringLiteral("Revert")); // describe writes nothing
    }

    // Checks that rows appear while jj is still printing, and that a load overtaken by a newer one
    // does not overwrite the list.
    void aListComesInAsJjPrintsItAndTheLastAskedForStays()
    {
        QTemporaryDir gate;
        const QString open = gate.filePath(QStringLiteral("open"));
        // jj's first entries, then the rest once the test opens the gate; the mutable list
        // answers at once.
        testing::ScriptedJj jj(
            QStringLiteral(
                "case \"$*\" in *::*) printf 'kkkk a@b 2001-02-03 04:05:06 aaaa1111\\nfirst\\n'; "
                "while [ ! -e '%1' ]; do sleep 0.02; done; "
                "printf 'llll a@b 2001-02-03 04:05:06 bbbb2222\\nsecond\\n';; "
                "*) printf 'mmmm a@b 2001-02-03 04:05:06 cccc3333\\nmutable\\n';; esac")
                .arg(open));
        // The script holds the all-changes log at the gate file until the test creates it; every
        // other argv answers at once with mmmm.
        auto controller = controllerIn();
        bool done = false;
        // Sets done only once the whole load has ended, so the test can tell a partial list from a
        // finished one.
        const auto load = [&]() -> QCoro::Task<> {
            co_await controller->loadChanges(ChangeCategory::allChanges);
            done = true;
        };
        // Started without waiting; the QTRY_* macros spin the event loop so the load can progress.
        load();
        // kkkk is shown while the script still waits at the gate, so rows arrive as jj prints
        // them.
        QTRY_COMPARE(testing::changeIds(controller->repo().changes), QStringList({"kkkk"}));
        QVERIFY(!done);
        testing::writeFile(open, "");
        QTRY_VERIFY(done);
        // Once the gate opens, the second entry joins the rows already shown.
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"kkkk", "llll"}));

        // Asked for anew and then for another list: the first load, ending last, shows
        // nothing of its own.
        QFile::remove(open);
        // The gate file is removed above, so the next all-changes run waits again.
        done = false;
        load();
        // Waits until the script is running, so the newer request below truly overlaps it.
        QTRY_COMPARE(testing::runningChildProcesses(), 1);
        // The mutable load answers at once and becomes the latest list asked for.
        QCoro::waitFor(controller->loadChanges(ChangeCategory::mutableChanges));
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"mmmm"}));
        testing::writeFile(open, "");
        QTRY_VERIFY(done);
        // The older load finishes last but leaves the newer list as it is.
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"mmmm"}));
    }

    // Checks that a failed log stores jj's message as the list error and that the next good load
    // clears it.
    void aListJjCannotGiveSaysWhy()
    {
        FakeJj jj;
        const QStringList all = testing::argv({"log", "--no-graph", "-r", "::"});
        jj.fail(all, QStringLiteral("Error: The working copy is stale\n"));
        auto controller = listing({"kkkk"});
        QSignalSpy told(controller.get(), &RepoController::listErrorChanged);
        QCoro::waitFor(controller->loadChanges(ChangeCategory::allChanges));
        // The failure empties the rows as well as setting the error.
        QVERIFY(controller->repo().changes.isEmpty());
        QCOMPARE(controller->listError(), QStringLiteral("Error: The working copy is stale\n"));
        // listErrorChanged fires exactly once for the new message.
        QCOMPARE(told.count(), 1);
        jj.respond(all, testing::logEntry(QStringLiteral("kkkk"), QStringLiteral("1111"),
                                          QStringLiteral("a")));
        QCoro::waitFor(controller->loadChanges(ChangeCategory::allChanges));
        // A successful load clears the error and lists the rows again.
        QCOMPARE(controller->listError(), QString());
        QCOMPARE(testing::changeIds(controller->repo().changes), QStringList({"kkkk"}));
    }

    // Destroying the controller while jj runs must not raise alerts or leave child processes
    // behind.
    void controllerClosedWhileJjRunsTouchesNothingAndTellsNobody()
    {
        // Every run fails a moment later; the window goes meanwhile.
        testing::ScriptedJj jj(QStringLiteral("sleep 0.2; echo 'Error: gone' >&2; exit 1"));
        AlertRecorder alerts;
        // Built from the folder url alone, with its rows set through setChanges.
        auto controller = std::make_unique<RepoController>(QUrl::fromLocalFile(QDir::tempPath()));
        controller->setChanges(testing::makeChanges({"kkkk"}));
        // QPointer becomes null when the model is destroyed, which shows that the model goes with
        // the controller.
        QPointer<ChangeListModel> rows(controller->changeListModel());
        auto load = controller->loadChanges(ChangeCategory::allChanges);
        auto commit = controller->commit(QStringLiteral("m"));
        auto pull = controller->pull();
        // All three operations are still waiting on the script when the controller goes.
        controller.reset();
        QVERIFY(!rows);
        // The tasks still finish after the controller is gone.
        QCoro::waitFor(std::move(load));
        QCoro::waitFor(std::move(commit));
        QCoro::waitFor(std::move(pull));
        // Waits until every script process has exited, so that no failure output can still arrive
        // after the check below.
        QTRY_COMPARE(testing::runningChildProcesses(), 0);
        QVERIFY(alerts.alerts.isEmpty());
    }
};

// Runs with a non-GUI application object, and the moc include provides the Q_OBJECT code for this
// class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
