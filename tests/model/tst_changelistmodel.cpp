/*
 * Tests ChangeListModel, the item model that a RepoController exposes over its list of changes.
 * List edits must reach views as fine-grained insert, remove and move signals, with a reset only
 * when the whole list is replaced, so persistent indexes and selections follow their rows.
 * QAbstractItemModelTester checks that those signals stay consistent. Description writes on listed
 * records become dataChanged for their row. A drop inside the model does not reorder rows itself:
 * it emits moveRequested with sorted source rows and a destination. Drops that would move nothing
 * or that come from another model are refused.
 */
#include "model/ChangeListModel.h"
#include "model/RepoController.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

// An empty description becomes "about " plus the id so that rows have visible text; this also
// happens when an empty string is passed explicitly.
ChangePtr change(const QString &id, const QString &description = QString())
{
    return testing::makeChange(id,
                               description.isEmpty() ? QStringLiteral("about ") + id : description);
}

QList<ChangePtr> changes(const QStringList &ids)
{
    return testing::makeChanges(ids);
}

// Lists the change ids in row order, the form most checks compare against.
QStringList ids(const ChangeListModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.changeAt(row)->changeId());
    return result;
}

// A controller for no repository, whose list the tests edit.
std::unique_ptr<RepoController> controllerListing(const QList<ChangePtr> &list)
{
    auto controller = std::make_unique<RepoController>(QUrl::fromLocalFile(QStringLiteral("/")));
    controller->setChanges(list);
    return controller;
}

// Counts what a model told its views.
struct Signals {
    explicit Signals(ChangeListModel *model)
        : reset(model, &QAbstractItemModel::modelReset),
          inserted(model, &QAbstractItemModel::rowsInserted),
          removed(model, &QAbstractItemModel::rowsRemoved),
          moved(model, &QAbstractItemModel::rowsMoved),
          layout(model, &QAbstractItemModel::layoutChanged),
          data(model, &QAbstractItemModel::dataChanged)
    {}
    QSignalSpy reset, inserted, removed, moved, layout, data;
};

} // namespace

class TestChangeListModel : public QObject {
    Q_OBJECT

private slots:
    void showsDescriptionsInListOrder()
    {
        const auto controller = controllerListing(
            {change(QStringLiteral("a"), QStringLiteral("100% *done* \\ <b>&</b>")),
             change(QStringLiteral("b"))});
        const ChangeListModel &model = *controller->changeListModel();
        QCOMPARE(model.rowCount(), 2);
        // The description comes back unchanged, with markup-like and escape characters left as
        // they are.
        QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("100% *done* \\ <b>&</b>"));
        QCOMPARE(model.data(model.index(1)).toString(), QStringLiteral("about b"));
        // Rows can be dragged but not dropped onto. Only the root accepts drops, so a drop lands
        // between rows.
        QVERIFY(model.flags(model.index(0)) & Qt::ItemIsDragEnabled);
        QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsDropEnabled));
        QVERIFY(model.flags(QModelIndex()) & Qt::ItemIsDropEnabled);
    }

    void eachEditTellsWhereTheListChanged()
    {
        const auto controller = controllerListing(changes({"a", "b", "c", "d", "e"}));
        ChangeListModel *model = controller->changeListModel();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        Signals spy(model);

        // Each controller edit must reach the model as a single insert, and the model's list must
        // equal the repository's.
        controller->insertChanges(0, {change(QStringLiteral("n"))});
        QCOMPARE(spy.inserted.count(), 1);
        QCOMPARE(ids(*model), QStringList({"n", "a", "b", "c", "d", "e"}));
        QCOMPARE(controller->repo().changes, model->changes());

        // Removing two non-adjacent rows gives two rowsRemoved signals, one per row.
        controller->removeListedChanges(
            ChangeSet{change(QStringLiteral("b")), change(QStringLiteral("d"))});
        QCOMPARE(spy.removed.count(), 2);
        QCOMPARE(ids(*model), QStringList({"n", "a", "c", "e"}));

        controller->setChanges(changes({"x", "y"}));
        QCOMPARE(spy.reset.count(), 1);
        QCOMPARE(ids(*model), QStringList({"x", "y"}));
        // Replacing the whole list resets once. The row-signal total stays at 3 from the earlier
        // insert and two removals, so the reset added none.
        QCOMPARE(spy.inserted.count() + spy.removed.count() + spy.moved.count(), 3);
    }

    void movesRowsAndKeepsTheirSelection_data()
    {
        QTest::addColumn<QList<qsizetype>>("sources");
        QTest::addColumn<qsizetype>("destination");
        QTest::addColumn<QStringList>("order");
        // Destination is a row of the list before the move, and the sources land just before it in
        // their original order. In "one row up", e at 4 goes before b at 1, giving a e b c d f. A
        // destination equal to the row count appends. Sources that already stand at the
        // destination leave the list unchanged. Offsets outside 0 to 5 are dropped, so in the last
        // row only 2 moves and c goes to the top.
        QTest::newRow("one row up")
            << QList<qsizetype>{4} << qsizetype(1) << QStringList{"a", "e", "b", "c", "d", "f"};
        QTest::newRow("one row down")
            << QList<qsizetype>{0} << qsizetype(4) << QStringList{"b", "c", "d", "a", "e", "f"};
        QTest::newRow("two rows down")
            << QList<qsizetype>{0, 1} << qsizetype(4) << QStringList{"c", "d", "a", "b", "e", "f"};
        QTest::newRow("rows from both sides")
            << QList<qsizetype>{0, 5} << qsizetype(2) << QStringList{"b", "a", "f", "c", "d", "e"};
        QTest::newRow("to the end")
            << QList<qsizetype>{0} << qsizetype(6) << QStringList{"b", "c", "d", "e", "f", "a"};
        QTest::newRow("to the top")
            << QList<qsizetype>{3, 5} << qsizetype(0) << QStringList{"d", "f", "a", "b", "c", "e"};
        QTest::newRow("where they stand")
            << QList<qsizetype>{1, 2} << qsizetype(2) << QStringList{"a", "b", "c", "d", "e", "f"};
        QTest::newRow("around the destination")
            << QList<qsizetype>{1, 3} << qsizetype(3) << QStringList{"a", "c", "b", "d", "e", "f"};
        QTest::newRow("offsets beyond the list") << QList<qsizetype>{9, 2, -1} << qsizetype(0)
                                                 << QStringList{"c", "a", "b", "d", "e", "f"};
    }

    void movesRowsAndKeepsTheirSelection()
    {
        QFETCH(QList<qsizetype>, sources);
        QFETCH(qsizetype, destination);
        QFETCH(QStringList, order);
        const auto controller = controllerListing(changes({"a", "b", "c", "d", "e", "f"}));
        ChangeListModel *model = controller->changeListModel();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QItemSelectionModel selection(model);
        // Rows a and e are selected before the move. Since no reset or layout change may be
        // emitted, the selection can follow them only through rowsMoved, and afterwards exactly a
        // and e must still be selected.
        selection.select(model->index(0), QItemSelectionModel::Select);
        selection.select(model->index(4), QItemSelectionModel::Select);
        Signals spy(model);

        controller->moveChanges(sources, destination);

        QCOMPARE(ids(*model), order);
        QCOMPARE(spy.reset.count() + spy.layout.count(), 0);
        QStringList selectedIds;
        for (const QModelIndex &index : selection.selectedRows())
            selectedIds.append(model->changeAt(index.row())->changeId());
        selectedIds.sort();
        QCOMPARE(selectedIds, QStringList({"a", "e"}));
    }

    void descriptionWritesUpdateTheirRow()
    {
        const QList<ChangePtr> base = changes({"a", "b"});
        const auto controller = controllerListing(base);
        const ChangeListModel *model = controller->changeListModel();
        QSignalSpy data(model, &QAbstractItemModel::dataChanged);
        // A new description emits one dataChanged whose index is that row; repeating the same text
        // emits nothing.
        base.at(1)->setDescription(QStringLiteral("new text"));
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.first().at(0).toModelIndex().row(), 1);
        base.at(1)->setDescription(QStringLiteral("new text"));
        QCOMPARE(data.count(), 1);

        // A record no longer listed is no row.
        controller->setChanges({base.at(0)});
        base.at(1)->setDescription(QStringLiteral("gone"));
        QCOMPARE(data.count(), 1);

        // Nor is a record of another window.
        const auto other = controllerListing(changes({"a"}));
        other->repo().changes.first()->setDescription(QStringLiteral("elsewhere"));
        QCOMPARE(data.count(), 1);
    }

    void dropsAskForOneMoveOfAllRows()
    {
        const auto controller = controllerListing(changes({"a", "b", "c", "d"}));
        ChangeListModel &model = *controller->changeListModel();
        QSignalSpy requested(&model, &ChangeListModel::moveRequested);

        // The indexes are passed out of order, 3 then 1. The request carries them sorted as 1 and
        // 3, with destination 0.
        std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(3), model.index(1)}));
        QVERIFY(model.canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, QModelIndex()));
        QVERIFY(model.dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, QModelIndex()));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().at(0).value<QList<qsizetype>>(), QList<qsizetype>({1, 3}));
        QCOMPARE(requested.first().at(1).value<qsizetype>(), qsizetype(0));
        // The rows themselves wait for the rebase.
        QCOMPARE(ids(model), QStringList({"a", "b", "c", "d"}));

        // Below the last row.
        QVERIFY(model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, QModelIndex()));
        // Row -1 is taken as the end, so the destination equals the row count, 4.
        QCOMPARE(requested.last().at(1).value<qsizetype>(), qsizetype(4));
    }

    void refusesDropsThatMoveNothingOrComeFromElsewhere()
    {
        const auto controller = controllerListing(changes({"a", "b", "c", "d"}));
        ChangeListModel &model = *controller->changeListModel();
        const auto otherController = controllerListing(changes({"a", "b", "c", "d"}));
        ChangeListModel &other = *otherController->changeListModel();
        QSignalSpy requested(&model, &ChangeListModel::moveRequested);

        std::unique_ptr<QMimeData> rows(model.mimeData({model.index(1), model.index(2)}));
        // Rows 1 and 2 dropped before row 1, 2 or 3 would stay where they stand, so each drop is
        // refused. A copy action, or a drop onto an item rather than between rows, is refused too.
        for (int row : {1, 2, 3})
            QVERIFY(!model.dropMimeData(rows.get(), Qt::MoveAction, row, 0, QModelIndex()));
        QVERIFY(!model.dropMimeData(rows.get(), Qt::CopyAction, 0, 0, QModelIndex()));
        QVERIFY(!model.dropMimeData(rows.get(), Qt::MoveAction, 0, 0, model.index(0)));

        std::unique_ptr<QMimeData> foreign(other.mimeData({other.index(0)}));
        // Data dragged from another model is refused already at canDropMimeData, as is plain text,
        // and no move is ever requested.
        QVERIFY(!model.canDropMimeData(foreign.get(), Qt::MoveAction, 3, 0, QModelIndex()));
        QMimeData text;
        text.setText(QStringLiteral("a"));
        QVERIFY(!model.canDropMimeData(&text, Qt::MoveAction, 3, 0, QModelIndex()));
        QCOMPARE(requested.count(), 0);
    }
};

// Model tests need no widgets, so a core-application main is enough.
QTEST_GUILESS_MAIN(TestChangeListModel)
#include "tst_changelistmodel.moc"
