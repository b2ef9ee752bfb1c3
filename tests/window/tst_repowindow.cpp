// The window on a real repository of the bundled jj.
#include "PaintCounter.h"

#include "model/ChangeListModel.h"
#include "model/RepoController.h"
#include "support/TestSupport.h"
#include "widgets/DiffView.h"
#include "widgets/LabelView.h"
#include "widgets/WrappedTextView.h"
#include "window/ChangeList.h"
#include "window/ChangeView.h"
#include "window/RepoView.h"
#include "window/Sidebar.h"

#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using testing::PaintCounter;

namespace {

// Maps changes to their descriptions in the same order, so a whole list's order can be compared in
// one QCOMPARE; in the lists below the root's description is empty and the working copy's reads
// "(empty) (no description set)".
QStringList descriptions(const QList<ChangePtr> &changes)
{
    QStringList result;
    for (const ChangePtr &change : changes)
        result.append(change->description());
    return result;
}

// A repository of three described changes below the working copy, with a bookmark on
// the middle one, opened in a window.
struct Fixture {
    // Builds the history in the recording jj's workspace. The controller and view are made only
    // after the history is complete, so opening the window loads its final state.
    Fixture()
    {
        const QString workspace = jj.workspace();
        testing::runJj(workspace, {"git", "init", "--colocate", "repo"});
        repo = workspace + QStringLiteral("/repo");
        for (const QString &name : {QStringLiteral("first"), QStringLiteral("second"),
                                    QStringLiteral("third 100% *bold* <b>&</b>")}) {
            // Each change adds a file named from the first five characters of its description, so
            // the diffs name first.txt, secon.txt and third.txt; each commit leaves a new empty
            // working copy on top.
            testing::writeFile(repo + u'/' + name.left(5) + QStringLiteral(".txt"),
                               name.toUtf8() + '\n');
            testing::runJj(repo, {"commit", "-m", name});
        }
        // Looked up before any bookmark exists. The bookmark is created at the working copy and
        // then set back onto the second change, a move to an ancestor that jj refuses without
        // --allow-backwards.
        const QString second = changeIdOf(QStringLiteral("second"));
        testing::runJj(repo, {"bookmark", "create", "main"});
        testing::runJj(repo, {"bookmark", "set", "main", "--allow-backwards", "-r", second});

        controller = std::make_unique<RepoController>(QUrl::fromLocalFile(repo));
        view = std::make_unique<RepoView>(controller.get());
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qFatal("the window did not show");
    }

    // Scans the log text for a line equal to the description and returns the first space-separated
    // field of the line above it, which is the change id as the log prints it. The loop starts at
    // 1 because a match needs a line above it, and an unmatched description gives an empty string.
    QString changeIdOf(const QString &description) const
    {
        const QStringList lines = testing::runJj(repo, {"log", "--no-graph"}).split(u'\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (lines[i] == description)
                return lines[i - 1].section(u' ', 0, 0);
        return {};
    }

    // Waits for the loads that opening starts.
    void waitForOpen()
    {
        // The remote list is the last of the loads that opening starts. Five changes means the
        // working copy, the three described changes and the root have all arrived. The short wait
        // lets late replies land before the record is cleared, so each test counts only the
        // commands its own steps run.
        QTRY_COMPARE(jj.commands().count({"git", "remote", "list"}), 1);
        QTRY_COMPARE(descriptions(controller->repo().changes).size(), 5);
        QTest::qWait(100);
        jj.clear();
    }

    // Position of the change with this description in the list's model, or -1 when none matches;
    // an empty string finds the root.
    int rowOf(const QString &description) const
    {
        return int(descriptions(view->changeList()->changeModel()->changes()).indexOf(description));
    }

    // All rows go into one selection applied with ClearAndSelect, so the list sees a single change
    // that replaces the previous selection rather than one change per row.
    void select(const QStringList &rows)
    {
        QItemSelection selection;
        for (const QString &description : rows) {
            const QModelIndex index = view->changeList()->model()->index(rowOf(description), 0);
            selection.select(index, index);
        }
        view->changeList()->selectionModel()->select(selection,
                                                     QItemSelectionModel::ClearAndSelect);
    }

    // Declared before the controller and view, so they are built first and destroyed last; the
    // view is declared after the controller it points to, so it is destroyed first.
    testing::RecordingJj jj;
    testing::AlertRecorder alerts;
    QString repo;
    std::unique_ptr<RepoController> controller;
    std::unique_ptr<RepoView> view;
};

} // namespace

class TestRepoWindow : public QObject {
    Q_OBJECT

private slots:
    void opensOnAllChanges()
    {
        Fixture f;
        f.waitForOpen();
        // Newest first: the working copy, the three commits from last to first, then the root.
        QCOMPARE(descriptions(f.controller->repo().changes),
                 QStringList({"(empty) (no description set)", "third 100% *bold* <b>&</b>",
                              "second", "first", ""}));
        QCOMPARE(f.controller->repo().bookmarks.first().name, QStringLiteral("main"));
        QCOMPARE(f.view->changeList()->model()->rowCount(), 5);
    }

    void selectingARowFillsTheDetails()
    {
        Fixture f;
        f.waitForOpen();
        f.select({QStringLiteral("third 100% *bold* <b>&</b>")});
        ChangeView *detail = f.view->changeView();
        QTRY_VERIFY(detail->diffView()->text().startsWith(
            QStringLiteral("diff --git a/third.txt b/third.txt")));
        // Selecting one change runs exactly two commands, a show for its details and a diff for
        // its text.
        QCOMPARE(f.jj.commands().size(), 2);
        QCOMPARE(f.jj.commands().at(0).first(), QStringLiteral("show"));
        QCOMPARE(f.jj.commands().at(1).mid(0, 2), QStringList({"diff", "-r"}));
        // 32 and 40 characters are the full change id and commit hash, longer than the short ids
        // the log gives.
        QCOMPARE(detail->changeIdView()->value().size(), 32);
        QCOMPARE(detail->commitHashView()->value().size(), 40);
        QCOMPARE(detail->authorView()->value(), QStringLiteral("Test User"));
        QVERIFY(!detail->timestampView()->value().isEmpty());
        // A width of 4000 fits the description on one row, and the markup-like characters come
        // back exactly as written.
        QCOMPARE(detail->descriptionView()->displayRows(4000),
                 QStringList({QStringLiteral("third 100% *bold* <b>&</b>")}));
    }

    void selectingSeveralWritesTheSetAndLoadsOne()
    {
        Fixture f;
        f.waitForOpen();
        f.select({QStringLiteral("second"), QStringLiteral("first")});
        // Compared without waiting, because the selected set reaches the repository in the same
        // call that changes the selection.
        QCOMPARE(descriptions(f.controller->repo().selectedChanges.toList()),
                 QStringList({"second", "first"}));
        // Two commands, and still two after a further 200 ms: only one change's details load, the
        // first of the set, and that change is the one the view shows.
        QTRY_COMPARE(f.jj.commands().size(), 2);
        QTest::qWait(200);
        QCOMPARE(f.jj.commands().size(), 2);
        QCOMPARE(f.view->changeView()->change(), f.controller->repo().selectedChanges.first());
    }

    void removingTwoSelectedChangesAbandonsBoth()
    {
        Fixture f;
        f.waitForOpen();
        f.select({QStringLiteral("second"), QStringLiteral("first")});
        // Waits for the selection's detail loads and then clears them, so the operation count
        // below sees only the removal.
        QTRY_COMPARE(f.jj.commands().size(), 2);
        f.jj.clear();
        QCoro::waitFor(
            f.controller->removeSelectedChanges(RepoController::Removal::selectedAfterwards));
        const QList<QStringList> operations = testing::operationsOf(f.jj.commands());
        // Both changes go in a single abandon operation, and no alert is raised.
        QCOMPARE(operations.size(), 1);
        QCOMPARE(operations.first().mid(0, 2), QStringList({"abandon", "-r"}));
        QCOMPARE(operations.first().size(), 4);
        QCOMPARE(descriptions(f.controller->repo().changes),
                 QStringList({"(empty) (no description set)", "third 100% *bold* <b>&</b>", ""}));
        QVERIFY(f.alerts.alerts.isEmpty());
        // jj agrees.
        const QString log = testing::runJj(f.repo, {"log", "--no-graph"});
        // Each description stands on its own line in the log, so the newlines make the match cover
        // the whole description.
        QVERIFY(!log.contains(QStringLiteral("\nfirst\n")));
        QVERIFY(!log.contains(QStringLiteral("\nsecond\n")));
    }

    void aShownChangeStaysSelectedAndRemovableAcrossReloads()
    {
        Fixture f;
        f.waitForOpen();
        f.select({QStringLiteral("second")});
        QTRY_COMPARE(f.jj.commands().size(), 2);
        // `jj show` gave the record its full id; the reloaded list has the log's short ids.
        QCOMPARE(f.controller->repo().selectedChanges.first()->changeId().size(), 32);
        Sidebar *sidebar = f.view->sidebar();
        // The bookmark reloads the list with main's three ancestors, and switching back reloads
        // all five. The selection has to survive both reloads even though the reloaded list
        // carries the log's short ids.
        sidebar->setSelection(SidebarSelection::bookmark(f.controller->repo().bookmarks.first()));
        QTRY_COMPARE(descriptions(f.controller->repo().changes).size(), 3);
        sidebar->setSelection(SidebarSelection::change(ChangeCategory::allChanges));
        QTRY_COMPARE(descriptions(f.controller->repo().changes).size(), 5);
        QTRY_COMPARE(f.view->changeList()->selectionModel()->selectedRows().size(), 1);
        // The kept row is still the second change, and the removal that follows abandons it,
        // leaving first in the list.
        QCOMPARE(f.view->changeList()->selectionModel()->selectedRows().first().row(),
                 f.rowOf(QStringLiteral("second")));

        QCoro::waitFor(
            f.controller->removeSelectedChanges(RepoController::Removal::selectedAfterwards));
        QCOMPARE(descriptions(f.controller->repo().changes),
                 QStringList(
                     {"(empty) (no description set)", "third 100% *bold* <b>&</b>", "first", ""}));
    }

    void draggingARowRebasesAndMovesIt()
    {
        Fixture f;
        f.waitForOpen();
        ChangeListModel *model = f.view->changeList()->changeModel();
        const int first = f.rowOf(QStringLiteral("first"));
        const int third = f.rowOf(QStringLiteral("third 100% *bold* <b>&</b>"));
        // The drag data for the first change's row; dropping it at the third change's row with no
        // parent index is a drop between rows.
        std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(first)}));
        // Dropped above the third change: inserted after it.
        QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, third, 0, QModelIndex()));
        // The list is newest first, so inserting first after the third change lists it above
        // third. One rebase operation does it, and jj's own log shows the same order.
        QTRY_COMPARE(descriptions(f.controller->repo().changes),
                     QStringList({"(empty) (no description set)", "first",
                                  "third 100% *bold* <b>&</b>", "second", ""}));
        const QList<QStringList> operations = testing::operationsOf(f.jj.commands());
        QCOMPARE(operations.size(), 1);
        QCOMPARE(operations.first().first(), QStringLiteral("rebase"));
        QVERIFY(f.alerts.alerts.isEmpty());
        const QStringList log = testing::runJj(f.repo, {"log", "--no-graph"}).split(u'\n');
        QVERIFY(log.indexOf(QStringLiteral("first")) <
                log.indexOf(QStringLiteral("third 100% *bold* <b>&</b>")));
    }

    void aBookmarkListsItsAncestors()
    {
        Fixture f;
        f.waitForOpen();
        Sidebar *sidebar = f.view->sidebar();
        QTreeWidgetItem *main = sidebar->bookmarksSection()->child(0);
        QCOMPARE(main->text(0), QStringLiteral("main"));
        // A real click at the row's centre, sent through the viewport.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                          sidebar->visualItemRect(main).center());
        // Only main's ancestors are listed, loaded by one log command with that revset.
        QTRY_COMPARE(descriptions(f.controller->repo().changes),
                     QStringList({"second", "first", ""}));
        QCOMPARE(f.jj.commands(),
                 QList<QStringList>({{"log", "--no-graph", "-r", "ancestors(main)"}}));
    }

    void theRefreshRedrawsOnlyWhatChanged()
    {
        Fixture f;
        f.waitForOpen();
        // The working copy, whose diff the test can change by writing a file into the folder.
        f.select({QStringLiteral("(empty) (no description set)")});
        DiffView *diff = f.view->changeView()->diffView();
        QTRY_COMPARE(f.jj.commands().size(), 2);
        const ChangePtr workingCopy = f.controller->repo().selectedChanges.first();
        QSignalSpy notifications(f.controller->registrar().get(), &ChangeRegistrar::written);
        PaintCounter paints(diff);
        // The short wait lets the paints from the selection settle, so the baseline is taken once
        // the diff view is still.
        QTest::qWait(50);
        const int before = paints.count;

        // A refresh that finds the same diff sends no written notification and repaints nothing.
        QCoro::waitFor(f.controller->refreshSelectedChangeDiffs());
        QTest::qWait(50);
        QCOMPARE(notifications.count(), 0);
        QCOMPARE(paints.count, before);

        // A new file in the working copy changes its diff, so the next refresh writes the record
        // once and the view redraws with the added line.
        testing::writeFile(f.repo + QStringLiteral("/fourth.txt"), "a new line\n");
        QCoro::waitFor(f.controller->refreshSelectedChangeDiffs());
        QCOMPARE(notifications.count(), 1);
        QVERIFY(diff->text().contains(QStringLiteral("+a new line")));
        QTRY_VERIFY(paints.count > before);
    }

    void aFailedDiffLeavesTheShownDiff()
    {
        Fixture f;
        f.waitForOpen();
        f.select({QStringLiteral("second")});
        DiffView *diff = f.view->changeView()->diffView();
        // secon.txt is the second change's file.
        QTRY_VERIFY(diff->text().startsWith(QStringLiteral("diff --git a/secon.txt")));
        const QString shown = diff->text();
        // Abandoned behind the window's back: the next refresh fails.
        const ChangePtr second = f.controller->repo().selectedChanges.first();
        // Run outside the recording jj and then cleared, so the single command counted below is
        // the refresh's failing diff.
        testing::runJj(f.repo, {"abandon", "-r", second->changeId()});
        f.jj.clear();
        QCoro::waitFor(f.controller->refreshSelectedChangeDiffs());
        QCOMPARE(f.jj.commands().size(), 1);
        // After the failure, the view's text and the record's changed text both stay as they were,
        // and no alert is raised.
        QCOMPARE(diff->text(), shown);
        QCOMPARE(second->changedText(), shown);
        QVERIFY(f.alerts.alerts.isEmpty());
    }

    void removingAnImmutableChangeLeavesItListed()
    {
        Fixture f;
        f.waitForOpen();
        // The root, which jj never abandons, and a change it would abandon with it.
        f.select({QStringLiteral("first"), QString()});
        QTRY_COMPARE(f.jj.commands().size(), 2);
        f.jj.clear();
        // The removal goes through the list's own action rather than a direct controller call.
        f.view->changeList()->removeChangeAction()->trigger();
        // jj refuses the whole abandon. One alert, tied to the controller, mentions immutability;
        // the action becomes enabled again, and neither change leaves the list or jj's log.
        QTRY_COMPARE(f.alerts.alerts.size(), 1);
        QVERIFY(f.alerts.alerts[0].informative.contains(QStringLiteral("immutable")));
        QCOMPARE(f.alerts.alerts[0].context, f.controller.get());
        QTRY_VERIFY(f.view->changeList()->removeChangeAction()->isEnabled());
        QCOMPARE(descriptions(f.controller->repo().changes),
                 QStringList({"(empty) (no description set)", "third 100% *bold* <b>&</b>",
                              "second", "first", ""}));
        QVERIFY(
            testing::runJj(f.repo, {"log", "--no-graph"}).contains(QStringLiteral("\nfirst\n")));
    }

    void aDropWithoutATargetOrARefusedRebaseMovesNothing()
    {
        Fixture f;
        f.waitForOpen();
        ChangeListModel *model = f.view->changeList()->changeModel();
        const QStringList before = descriptions(f.controller->repo().changes);
        std::unique_ptr<QMimeData> first(
            model->mimeData({model->index(f.rowOf(QStringLiteral("first")))}));
        // Below the last row there is no change to insert after.
        model->dropMimeData(first.get(), Qt::MoveAction, -1, 0, QModelIndex());
        // Neither drop, at row -1 or one past the end, runs any command.
        model->dropMimeData(first.get(), Qt::MoveAction, model->rowCount(), 0, QModelIndex());
        // jj never moves the root.
        std::unique_ptr<QMimeData> root(model->mimeData({model->index(f.rowOf(QString()))}));
        // Dragging the root to the top does reach jj as a rebase, which jj refuses.
        model->dropMimeData(root.get(), Qt::MoveAction, 0, 0, QModelIndex());
        QTRY_COMPARE(f.alerts.alerts.size(), 1);
        QVERIFY(f.alerts.alerts[0].informative.contains(QStringLiteral("immutable")));
        // After a further wait, that refused rebase is still the only command seen, and the list
        // keeps its order.
        QTest::qWait(100);
        QCOMPARE(f.jj.commands().size(), 1);
        QCOMPARE(f.jj.commands().first().first(), QStringLiteral("rebase"));
        QCOMPARE(descriptions(f.controller->repo().changes), before);
    }
};

QTEST_MAIN(TestRepoWindow)
#include "tst_repowindow.moc"
