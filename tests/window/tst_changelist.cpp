/*
 * Tests ChangeList, the list view over a RepoController's changes. Selecting rows writes the
 * repo's selectedChanges and loads the first selected change through a jj show followed by a jj
 * diff. Reloads, moves, removals and drops keep the selection, or move it to the new records, and
 * rows keep their place and take the height their text needs as the list changes. FakeJj answers
 * each jj argument vector with canned output and records the calls, so tests compare exact
 * commands. The fixture seeds four changes with a show answer for each and shows the list at 300
 * by 400, so rows have geometry to click.
 */
#include "support/FakeJj.h"

#include "dialogs/SheetPresenter.h"
#include "model/ChangeListModel.h"
#include "model/RepoController.h"
#include "window/ChangeList.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testing::FakeJj;
using testing::logEntry;
using testing::showOutput;

namespace {

// A change list over a controller of its own.
struct Fixture {
    // Members are built in declaration order: folder comes before controller, which takes its path
    // here, and list comes after controller, which it takes a pointer to, and is destroyed before
    // it.
    Fixture() : controller(QUrl::fromLocalFile(folder.path())), list(&controller)
    {
        controller.modifyRepo([](Repo &repo) {
            repo.changes = testing::makeChanges({"kkkk", "llll", "mmmm", "pppp"});
        });
        // Each listed change's show answers with commit c0ffee and the description "about <id>",
        // so a selection can load without further set-up.
        for (const QString &id : QStringList{"kkkk", "llll", "mmmm", "pppp"})
            jj.respond({"show", QStringLiteral("exactly(change_id(%1), 1)").arg(id)},
                       showOutput(id, QStringLiteral("c0ffee"), QStringLiteral("about ") + id));
        list.resize(300, 400);
        list.show();
    }

    // Waits until the selection changes so far have loaded their change.
    void waitForLoads(int count)
    {
        // Each load ends with its diff after its show, so the diff calls count the finished loads.
        // Clearing the calls makes later checks count from zero.
        QTRY_COMPARE(jj.callsOf({"diff"}).size(), count);
        jj.clearCalls();
    }

    QModelIndex row(int r) const { return list.model()->index(r, 0); }
    // Clicks the centre of the row's rectangle on the viewport, so the row has to be laid out and
    // on screen.
    void click(int r, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers,
                          list.visualRect(row(r)).center());
    }

    QTemporaryDir folder;
    FakeJj jj;
    testing::AlertRecorder alerts;
    RepoController controller;
    ChangeSet selection() const { return controller.repo().selectedChanges; }
    ChangeList list;
};

} // namespace

class TestChangeList : public QObject {
    Q_OBJECT

private slots:
    // The list mirrors the controller's changes as they are modified. Showing them runs no jj.
    void listsTheControllersChanges()
    {
        Fixture f;
        QCOMPARE(f.list.model()->rowCount(), 4);
        QCOMPARE(f.list.model()->data(f.row(2)).toString(), QStringLiteral("about mmmm"));
        QCOMPARE(f.list.selectionMode(), QAbstractItemView::ExtendedSelection);
        f.controller.modifyRepo([](Repo &repo) { repo.changes.clear(); });
        QCOMPARE(f.list.model()->rowCount(), 0);
        QVERIFY(f.jj.calls().isEmpty());
    }

    // A single click selects row 1 and loads it: a show, then a diff, in that order. Their output
    // is written into the change record itself at that row.
    void selectingARowLoadsItsDetailsAndDiff()
    {
        Fixture f;
        f.jj.respond({"show", "exactly(change_id(llll), 1)"},
                     showOutput(QStringLiteral("llll"), QStringLiteral("c0ffee"),
                                QStringLiteral("Full\n\nDescription")));
        f.jj.respond({"diff", "-r", "exactly(change_id(llll), 1)", "--git"},
                     QStringLiteral("diff --git a/x b/x\n"));
        f.click(1);

        QCOMPARE(testing::changeIds(f.selection()), QStringList({"llll"}));
        QCOMPARE(testing::changeIds(f.controller.repo().selectedChanges), QStringList({"llll"}));
        const ChangePtr change = f.controller.repo().changes.at(1);
        QTRY_COMPARE(change->changedText(), QStringLiteral("diff --git a/x b/x\n"));
        QCOMPARE(change->commitHash(), QStringLiteral("c0ffee"));
        QCOMPARE(change->description(), QStringLiteral("Full\n\nDescription"));
        QCOMPARE(f.jj.calls(),
                 QList<QStringList>({{"show", "exactly(change_id(llll), 1)"},
                                     {"diff", "-r", "exactly(change_id(llll), 1)", "--git"}}));
    }

    // Row 2 is clicked, then rows 0 and 3 are added with Control. Every selection change loads
    // only the first selected change, so all three show calls are for mmmm.
    void selectingSeveralWritesTheSetAndLoadsOne()
    {
        Fixture f;
        f.click(2);
        QTRY_COMPARE(f.jj.callsOf({"diff"}).size(), 1);
        f.click(0, Qt::ControlModifier);
        f.click(3, Qt::ControlModifier);
        // The change selected first stays first.
        QCOMPARE(testing::changeIds(f.selection()), QStringList({"mmmm", "kkkk", "pppp"}));
        QCOMPARE(testing::changeIds(f.controller.repo().selectedChanges),
                 QStringList({"mmmm", "kkkk", "pppp"}));
        QTRY_COMPARE(f.jj.callsOf({"diff"}).size(), 3);
        QCOMPARE(f.jj.callsOf({"show"}).size(), 3);
        for (const QStringList &call : f.jj.callsOf({"show"}))
            QCOMPARE(call, QStringList({"show", "exactly(change_id(mmmm), 1)"}));

        // An empty selection empties the set and starts no load; the wait gives any stray load
        // time to show up.
        f.list.clearSelection();
        QVERIFY(f.selection().isEmpty());
        QVERIFY(f.controller.repo().selectedChanges.isEmpty());
        QTest::qWait(100);
        QCOMPARE(f.jj.callsOf({"show"}).size(), 3);
    }

    // The reload gives new records for the ids llll and pppp. The selection follows them by id,
    // both in the view and in the set, and runs no new load.
    void aReplacedListKeepsTheSelectionWithoutLoading()
    {
        Fixture f;
        f.click(1);
        f.click(3, Qt::ControlModifier);
        f.waitForLoads(2);

        // A reload with other records for the same and new changes.
        f.controller.modifyRepo([](Repo &repo) {
            repo.changes = testing::makeChanges({"nnnn", "kkkk", "llll", "mmmm", "pppp"});
        });
        QStringList shown;
        for (const QModelIndex &index : f.list.selectionModel()->selectedRows())
            shown.append(f.list.changeModel()->changeAt(index.row())->changeId());
        shown.sort();
        QCOMPARE(shown, QStringList({"llll", "pppp"}));
        QCOMPARE(testing::changeIds(f.selection()), QStringList({"llll", "pppp"}));
        QTest::qWait(100);
        QVERIFY(f.jj.calls().isEmpty());

        // Rows moved keep their selection; a row taken out leaves it, and the first
        // change still selected is the one whose details show.
        f.controller.moveChanges({4}, 0);
        f.controller.removeListedChanges({f.controller.repo().changes.at(3)});
        QCOMPARE(testing::changeIds(f.controller.repo().changes),
                 QStringList({"pppp", "nnnn", "kkkk", "mmmm"}));
        QCOMPARE(f.list.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(f.list.selectionModel()->selectedRows().first().row(), 0);
        QCOMPARE(testing::changeIds(f.selection()), QStringList({"pppp"}));
        f.waitForLoads(1);
    }

    // The remove action abandons both selected changes in one jj abandon with one revset each,
    // then takes them out of the list, leaving kkkk and pppp.
    void removingTakesTheSelectedChangesOut()
    {
        Fixture f;
        f.click(1);
        f.click(2, Qt::ControlModifier);
        f.waitForLoads(2);

        f.list.removeChangeAction()->trigger();
        QTRY_COMPARE(f.controller.repo().changes.size(), 2);
        QCOMPARE(f.jj.calls(), QList<QStringList>({{"abandon", "-r", "exactly(change_id(llll), 1)",
                                                    "exactly(change_id(mmmm), 1)"}}));
        QCOMPARE(testing::changeIds(f.controller.repo().changes), QStringList({"kkkk", "pppp"}));
        // What is gone is no longer selected.
        QVERIFY(f.selection().isEmpty());
        QVERIFY(f.alerts.alerts.isEmpty());
    }

    // The context menu holds the edit and remove actions in that order. Editing opens the
    // description sheet, and rejecting its dialog closes the sheet again.
    void contextMenuActsOnTheSelection()
    {
        Fixture f;
        const QList<QAction *> items = f.list.contextMenu()->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->text(), QStringLiteral("Edit Description"));
        QCOMPARE(items.at(1)->text(), QStringLiteral("Remove Change"));

        f.click(1);
        f.waitForLoads(1);
        f.list.editDescriptionAction()->trigger();
        QCOMPARE(f.list.sheetPresenter()->sheet(),
                 std::optional<Sheet>(Sheet::editChangeDescription));
        QVERIFY(f.list.sheetPresenter()->dialog());
        f.list.sheetPresenter()->dialog()->reject();
        QTRY_VERIFY(!f.list.sheetPresenter()->sheet());

        // While a removal runs, the item cannot start another.
        f.jj.delay({"abandon", "-r", "exactly(change_id(llll), 1)"}, 0.3);
        f.list.removeChangeAction()->trigger();
        QVERIFY(!f.list.removeChangeAction()->isEnabled());
        QTRY_VERIFY(f.list.removeChangeAction()->isEnabled());
        QCOMPARE(f.jj.callsOf({"abandon"}).size(), 1);
    }

    // Among 3000 rows, row 2500 is centred and its top remembered. That top must stay put as its
    // details grow its description to three lines, as a reload gives it back one line, as its
    // description is edited, and as a row added at the top moves it to index 2501.
    void aRowFarDownStaysWhereItIsWhenTheListChanges()
    {
        Fixture f;
        QStringList ids;
        for (int i = 0; i < 3000; ++i)
            ids.append(QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0')));
        f.controller.modifyRepo([&](Repo &repo) { repo.changes = testing::makeChanges(ids); });
        QTRY_VERIFY(f.list.visualRect(f.row(2999)).isValid());
        f.list.scrollTo(f.row(2500), QAbstractItemView::PositionAtCenter);
        const int top = f.list.visualRect(f.row(2500)).top();
        // The clicked row wherever it stands in the list, once every layout has run.
        const auto clickedRowTop = [&f](int row) {
            QTest::qWait(200);
            return f.list.visualRect(f.row(row)).top();
        };

        // Its details arrive with a description of three lines.
        f.jj.respond({"show", "exactly(commit_id(c2500), 1)"},
                     showOutput(QStringLiteral("c2500"), QStringLiteral("c0ffee"),
                                QStringLiteral("Full\n\nDescription")));
        f.click(2500);
        QTRY_COMPARE(f.controller.repo().changes.at(2500)->description(),
                     QStringLiteral("Full\n\nDescription"));
        QCOMPARE(clickedRowTop(2500), top);
        // A reload finds the same changes, with the log's one line for it.
        f.controller.setChanges(testing::makeChanges(ids));
        QCOMPARE(clickedRowTop(2500), top);
        // Its description is edited.
        f.controller.repo().changes.at(2500)->setDescription(QStringLiteral("Edited\ntext"));
        QCOMPARE(clickedRowTop(2500), top);
        // A change is added at the top.
        f.controller.insertChanges(0, {testing::makeChange(QStringLiteral("nnn"))});
        QCOMPARE(clickedRowTop(2501), top);
    }

    // With row 1500 selected and centred, three rounds of 4000 rows each are appended at the end,
    // for 15000 rows in all. Over twenty event-loop turns after each round, row 1500 never moves
    // and stays the only selected row.
    void rowsAddedBelowLeaveTheRowsInViewWhereTheyAre()
    {
        Fixture f;
        QStringList ids;
        for (int i = 0; i < 3000; ++i)
            ids.append(QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0')));
        f.controller.setChanges(testing::makeChanges(ids));
        QTRY_VERIFY(f.list.visualRect(f.row(2999)).isValid());
        f.click(1500);
        f.list.scrollTo(f.row(1500), QAbstractItemView::PositionAtCenter);
        const int top = f.list.visualRect(f.row(1500)).top();

        // Rows come in below, as a list jj still prints does, a few thousand at a time.
        for (int round = 0; round < 3; ++round) {
            QStringList more;
            for (int i = 0; i < 4000; ++i)
                more.append(QStringLiteral("m%1-%2").arg(round).arg(i));
            f.controller.insertChanges(f.list.model()->rowCount(), testing::makeChanges(more));
            for (int turn = 0; turn < 20; ++turn) {
                QCoreApplication::processEvents();
                QCOMPARE(f.list.visualRect(f.row(1500)).top(), top);
            }
        }
        QTRY_VERIFY(f.list.visualRect(f.row(14999)).isValid());
        QCOMPARE(f.list.visualRect(f.row(1500)).top(), top);
        QCOMPARE(f.list.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(f.list.selectionModel()->selectedRows().first().row(), 1500);
    }

    // Descriptions of 1 to 30 words (1 + row % 30) wrap differently at each width. After the first
    // layout and after each resize, the first 101 rows must stand edge to edge: each row's top is
    // one pixel below the bottom of the row before.
    void rowsTakeTheHeightTheirTextNeedsAtTheListsWidth()
    {
        Fixture f;
        // Descriptions that wrap, some at one width and not another.
        f.controller.modifyRepo([](Repo &repo) {
            repo.changes.clear();
            for (int row = 0; row < 3000; ++row)
                repo.changes.append(
                    testing::makeChange(QStringLiteral("w%1").arg(row),
                                        QStringLiteral("word ").repeated(1 + row % 30)));
        });
        // A row is drawn as tall as its text needs at the width it is drawn at; the next
        // row starts below it.
        const auto rowsFitTheirText = [&f] {
            for (int r = 0; r < 100; ++r)
                if (f.list.visualRect(f.row(r + 1)).top() !=
                    f.list.visualRect(f.row(r)).bottom() + 1)
                    return false;
            return true;
        };
        QTRY_VERIFY(f.list.visualRect(f.row(2999)).isValid());
        QVERIFY(f.list.verticalScrollBar()->isVisible());
        QVERIFY(rowsFitTheirText());
        // As the scroll bar came above, and as the divider beside the list is dragged.
        for (const int width : {170, 300, 286}) {
            f.list.resize(width, 400);
            QTest::qWait(200);
            QVERIFY(rowsFitTheirText());
        }

        // A few rows that fit the view a line high each and overflow it at their real
        // height: the scroll bar the measured rows bring stays, rather than the rows
        // measured anew at its width going back to a line high, fitting, and sending it
        // away again without end.
        f.list.resize(300, 400);
        // Twelve rows of 60 words each. Row 1 starts at least three lines down, so row 0 kept its
        // measured height and was not put back to a single line, and the scroll bar stays.
        f.controller.setChanges({});
        QList<ChangePtr> tall;
        for (int row = 0; row < 12; ++row)
            tall.append(testing::makeChange(QStringLiteral("t%1").arg(row),
                                            QStringLiteral("word ").repeated(60)));
        f.controller.setChanges(tall);
        QTRY_VERIFY(f.list.visualRect(f.row(11)).isValid());
        QTest::qWait(100);
        QVERIFY(f.list.verticalScrollBar()->isVisible());
        QVERIFY(f.list.visualRect(f.row(1)).top() >= f.list.fontMetrics().lineSpacing() * 3);
        for (int r = 0; r < 11; ++r)
            QCOMPARE(f.list.visualRect(f.row(r + 1)).top(),
                     f.list.visualRect(f.row(r)).bottom() + 1);
    }

    // pppp, dragged from row 3 and dropped at row 1, moves to just below kkkk through one jj
    // rebase.
    void aDropOnTheViewStartsTheMove()
    {
        Fixture f;
        ChangeListModel *model = f.list.changeModel();
        std::unique_ptr<QMimeData> dragged(model->mimeData({f.row(3)}));
        QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, 1, 0, QModelIndex()));
        QTRY_COMPARE(testing::changeIds(f.controller.repo().changes),
                     QStringList({"kkkk", "pppp", "llll", "mmmm"}));
        QCOMPARE(f.jj.callsOf({"rebase"}).size(), 1);
    }

    // mmmm and pppp are dragged before a reload reorders the list; the drop finds them by id in
    // the new list. Dropped at row 3, just above llll, they land in their dragged order right
    // above llll, which jj does with --insert-after llll.
    void aDropMovesTheDraggedChangesWhereverAReloadListedThem()
    {
        Fixture f;
        ChangeListModel *model = f.list.changeModel();
        std::unique_ptr<QMimeData> dragged(model->mimeData({f.row(2), f.row(3)}));
        f.controller.modifyRepo([](Repo &repo) {
            repo.changes = testing::makeChanges({"mmmm", "nnnn", "kkkk", "llll", "pppp"});
        });
        QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, 3, 0, QModelIndex()));
        QTRY_COMPARE(testing::changeIds(f.controller.repo().changes),
                     QStringList({"nnnn", "kkkk", "mmmm", "pppp", "llll"}));
        QCOMPARE(f.jj.callsOf({"rebase"}),
                 QList<QStringList>({{"rebase", "-r", "exactly(change_id(mmmm), 1)", "-r",
                                      "exactly(change_id(pppp), 1)", "--insert-after",
                                      "exactly(change_id(llll), 1)"}}));

        // Changes that are no longer listed are not dragged at all.
        f.controller.modifyRepo([](Repo &repo) {
            repo.changes = testing::makeChanges({"nnnn", "kkkk"});
        });
        QVERIFY(!model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    }

    // When jj's log fails, the list empties and an error label ending with jj's message takes its
    // place. The next successful load hides the label again.
    void aListJjCannotGiveSaysWhyInItsPlace()
    {
        Fixture f;
        QVERIFY(!f.list.listErrorLabel()->isVisible());
        f.jj.fail({"log", "--no-graph", "-r", "::"},
                  QStringLiteral("Error: The working copy is stale"));
        QCoro::waitFor(f.controller.loadChanges(ChangeCategory::allChanges));
        QCOMPARE(f.list.model()->rowCount(), 0);
        QVERIFY(f.list.listErrorLabel()->isVisible());
        QVERIFY(f.list.listErrorLabel()->text().endsWith(
            QStringLiteral("Error: The working copy is stale")));
        f.jj.respond({"log", "--no-graph", "-r", "::"},
                     logEntry(QStringLiteral("kkkk"), QStringLiteral("1111"), QStringLiteral("a")));
        QCoro::waitFor(f.controller.loadChanges(ChangeCategory::allChanges));
        QVERIFY(!f.list.listErrorLabel()->isVisible());
    }

    // The reload lists llll again as a new record at row 1, and the selection moves to that very
    // record, both in the list and in the repo. An edit made through the controller then shows in
    // its row, and the selection stays on row 1.
    void aReloadMovesTheSelectionToTheListedRecords()
    {
        Fixture f;
        f.click(1);
        f.waitForLoads(1);
        f.jj.respond(
            {"log", "--no-graph", "-r", "::"},
            logEntry(QStringLiteral("nnnn"), QStringLiteral("1111"), QStringLiteral("new")) +
                logEntry(QStringLiteral("llll"), QStringLiteral("2222"),
                         QStringLiteral("about llll")));
        QCoro::waitFor(f.controller.loadChanges(ChangeCategory::allChanges));
        const ChangePtr listed = f.list.changeModel()->changeAt(1);
        QCOMPARE(f.selection().first(), listed);
        QCOMPARE(f.controller.repo().selectedChanges.first(), listed);
        // An edit of the selected change shows in its row.
        QCoro::waitFor(f.controller.describeFirstSelected(QStringLiteral("edited")));
        QCOMPARE(f.list.model()->data(f.row(1)).toString(), QStringLiteral("edited"));
        QCOMPARE(f.list.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(f.list.selectionModel()->selectedRows().first().row(), 1);
    }
};

QTEST_MAIN(TestChangeList)
#include "tst_changelist.moc"
