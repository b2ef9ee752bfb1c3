/*
 * Tests the sidebar against a fake jj that answers scripted commands, with a controller opened on
 * an empty temporary folder. Showing the sidebar starts the loads: the all-changes log, the
 * bookmark list and then the remote list. The tests click rows, press keys or set the selection,
 * then check which rows are selected and which log commands reach the fake jj. A real change of
 * selection runs one log with the matching revset, while a repeated row or a section title runs
 * none.
 */
#include "support/FakeJj.h"

#include "model/RepoController.h"
#include "window/Sidebar.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testing::FakeJj;
using testing::logEntry;

namespace {

// The log behind All Changes, with the revset "::". The fixture scripts a single change, kkkk, as
// its answer, so showing the sidebar has a load to wait for.
const QStringList allChangesLog = {"log", "--no-graph", "-r", "::"};
const QStringList bookmarkList = {"bookmark", "list"};
const QStringList remoteList = {"git", "remote", "list"};

// Titles of a section's rows, in row order, read from column 0.
QStringList rowTitles(const QTreeWidgetItem *section)
{
    QStringList titles;
    for (int i = 0; i < section->childCount(); ++i)
        titles.append(section->child(i)->text(0));
    return titles;
}

struct Fixture {
    // Members are built in declaration order, so the temporary folder exists before the controller
    // opens its path, and the fake jj exists before the controller or sidebar can call it.
    Fixture() : controller(QUrl::fromLocalFile(folder.path())), sidebar(&controller)
    {
        jj.respond(allChangesLog,
                   logEntry(QStringLiteral("kkkk"), QStringLiteral("1111"), QStringLiteral("all")));
    }

    void show()
    {
        sidebar.show();
        // The remote list follows the bookmark list, so its call and the one scripted change mark
        // the end of the opening loads. Clearing the calls leaves the later counts to the test's
        // own steps.
        QTRY_COMPARE(jj.callsOf(remoteList).size(), 1);
        QTRY_COMPARE(controller.repo().changes.size(), 1);
        jj.clearCalls();
    }

    QTreeWidgetItem *row(QTreeWidgetItem *section, int index) const
    {
        return section->child(index);
    }
    void click(QTreeWidgetItem *item)
    {
        // Clicks at the centre of the row's rectangle in viewport coordinates, so the row must be
        // laid out on screen.
        QTest::mouseClick(sidebar.viewport(), Qt::LeftButton, {},
                          sidebar.visualItemRect(item).center());
    }

    QTemporaryDir folder;
    FakeJj jj;
    RepoController controller;
    Sidebar sidebar;
};

} // namespace

class TestSidebar : public QObject {
    Q_OBJECT

private slots:
    void listsCategoriesThenBookmarks()
    {
        Fixture f;
        // Built but never shown: the sections and category rows exist from construction, and a
        // section title cannot be selected.
        QCOMPARE(f.sidebar.topLevelItemCount(), 2);
        QCOMPARE(f.sidebar.changesSection()->text(0), QStringLiteral("Changes"));
        QCOMPARE(f.sidebar.bookmarksSection()->text(0), QStringLiteral("Bookmarks"));
        QCOMPARE(rowTitles(f.sidebar.changesSection()),
                 QStringList({"All Changes", "Mutable Changes", "My Changes"}));
        QCOMPARE(rowTitles(f.sidebar.bookmarksSection()), QStringList());
        QVERIFY(!(f.sidebar.changesSection()->flags() & Qt::ItemIsSelectable));

        // Bookmark rows follow a change to the repository at once, with the names shown exactly as
        // given.
        f.controller.modifyRepo([](Repo &repo) {
            repo.bookmarks = {Bookmark{QStringLiteral("main <b>&</b>")},
                              Bookmark{QStringLiteral("dev%s")}};
        });
        QCOMPARE(rowTitles(f.sidebar.bookmarksSection()), QStringList({"main <b>&</b>", "dev%s"}));
    }

    void appearingSelectsAllChangesAndLoadsBookmarksThenRemotes()
    {
        Fixture f;
        f.jj.respond(bookmarkList, QStringLiteral("main: zsuskuln 67c2f714 base\n"));
        f.jj.respond(remoteList, QStringLiteral("origin http://example.com/repo\n"));
        // Holds back the bookmark answer by 0.3 seconds, so the order of the bookmark and remote
        // lists can be observed.
        f.jj.delay(bookmarkList, 0.3);
        QSignalSpy appeared(&f.sidebar, &Sidebar::appeared);
        f.sidebar.show();
        // Showing emits appeared and selects All Changes at once, before any reply has come back.
        QCOMPARE(appeared.count(), 1);
        QCOMPARE(f.sidebar.selection(),
                 std::optional(SidebarSelection::change(ChangeCategory::allChanges)));
        QVERIFY(f.sidebar.changesSection()->child(0)->isSelected());

        QTRY_COMPARE(testing::changeIds(f.controller.repo().changes), QStringList({"kkkk"}));
        // The remote list waits for the bookmark list.
        QVERIFY(f.jj.callsOf(remoteList).isEmpty());
        QTRY_COMPARE(f.controller.repo().remotes.value(0).name, QStringLiteral("origin"));
        QCOMPARE(f.controller.repo().bookmarks.size(), 1);
        QCOMPARE(rowTitles(f.sidebar.bookmarksSection()), QStringList({"main"}));
        const QList<QStringList> calls = f.jj.calls();
        // The bookmark line yields the name main and the remote line yields origin, and the
        // all-changes log ran only once.
        QCOMPARE(calls.indexOf(bookmarkList) < calls.indexOf(remoteList), true);
        QCOMPARE(f.jj.callsOf(allChangesLog).size(), 1);
        // The lists do not pick a current bookmark or remote.
        QVERIFY(!f.controller.repo().currentBookmark);
        QVERIFY(!f.controller.repo().currentRemote);
    }

    void failedListsLeaveThemEmpty()
    {
        Fixture f;
        f.controller.modifyRepo(
            [](Repo &repo) { repo.bookmarks = {Bookmark{QStringLiteral("old")}}; });
        // Both lists fail after a bookmark is already in the repository; the failure empties the
        // bookmark list rather than keeping the old entry.
        f.jj.fail(bookmarkList, QStringLiteral("Error"));
        f.jj.fail(remoteList, QStringLiteral("Error"));
        f.sidebar.show();
        QTRY_COMPARE(f.jj.callsOf(remoteList).size(), 1);
        QTRY_VERIFY(f.controller.repo().bookmarks.isEmpty());
        QCOMPARE(f.sidebar.bookmarksSection()->childCount(), 0);
    }

    void eachRealSelectionChangeReloads()
    {
        Fixture f;
        f.jj.respond(bookmarkList, QStringLiteral("main: zsuskuln 67c2f714 base\n"));
        f.jj.respond(
            {"log", "--no-graph", "-r", "ancestors(main)"},
            logEntry(QStringLiteral("mmmm"), QStringLiteral("2222"), QStringLiteral("base")) +
                logEntry(QStringLiteral("rrrr"), QStringLiteral("0000"), QString()));
        f.jj.respond(
            {"log", "--no-graph", "-r", "mine()"},
            logEntry(QStringLiteral("myyy"), QStringLiteral("3333"), QStringLiteral("mine")));
        f.show();

        f.click(f.row(f.sidebar.bookmarksSection(), 0));
        QVERIFY(f.sidebar.selection()->isBookmark());
        QTRY_COMPARE(testing::changeIds(f.controller.repo().changes),
                     QStringList({"mmmm", "rrrr"}));

        // The same row again: nothing.
        f.click(f.row(f.sidebar.bookmarksSection(), 0));
        f.click(f.row(f.sidebar.changesSection(), 2));
        QTRY_COMPARE(testing::changeIds(f.controller.repo().changes), QStringList({"myyy"}));
        f.click(f.row(f.sidebar.changesSection(), 1));
        // Three logs in all: one for the bookmark, one for My Changes and one for Mutable Changes,
        // the last with no revset; the repeated click added none.
        QTRY_COMPARE(f.jj.calls().size(), 3);
        QCOMPARE(f.jj.calls(), QList<QStringList>({{"log", "--no-graph", "-r", "ancestors(main)"},
                                                   {"log", "--no-graph", "-r", "mine()"},
                                                   {"log", "--no-graph"}}));
    }

    void aSectionTitleIsNoSelection()
    {
        Fixture f;
        f.jj.respond(bookmarkList, QStringLiteral("main: zsuskuln 67c2f714 base\n"));
        f.jj.respond(
            {"log", "--no-graph", "-r", "ancestors(main)"},
            logEntry(QStringLiteral("mmmm"), QStringLiteral("2222"), QStringLiteral("base")));
        f.show();
        QTreeWidgetItem *mine = f.row(f.sidebar.changesSection(), 2);
        f.click(mine);
        // Clicking My Changes loads once. The calls are then cleared, so any reload caused by
        // clicking the titles would show up.
        QTRY_COMPARE(f.jj.calls().size(), 1);
        f.jj.clearCalls();

        for (QTreeWidgetItem *title : {f.sidebar.bookmarksSection(), f.sidebar.changesSection()}) {
            // Clicking a section title keeps the row selected and leaves the selection value
            // unchanged, and after a wait no command has run.
            f.click(title);
            QVERIFY(mine->isSelected());
            QCOMPARE(f.sidebar.selection(),
                     std::optional(SidebarSelection::change(ChangeCategory::myChanges)));
        }
        QTest::qWait(100);
        QVERIFY(f.jj.calls().isEmpty());

        // The arrow keys pass over a title, to the row beyond it.
        f.sidebar.setCurrentItem(mine);
        // From My Changes, the last row of its section, Down skips the Bookmarks title to main and
        // loads its ancestors. Up returns to My Changes, and Home goes to All Changes rather than
        // the Changes title.
        QTest::keyClick(&f.sidebar, Qt::Key_Down);
        QVERIFY(f.row(f.sidebar.bookmarksSection(), 0)->isSelected());
        QTRY_COMPARE(f.jj.calls().value(0),
                     QStringList({"log", "--no-graph", "-r", "ancestors(main)"}));
        QTest::keyClick(&f.sidebar, Qt::Key_Up);
        QVERIFY(mine->isSelected());
        QTRY_COMPARE(f.jj.calls().value(1), QStringList({"log", "--no-graph", "-r", "mine()"}));
        QTest::keyClick(&f.sidebar, Qt::Key_Home);
        QVERIFY(f.row(f.sidebar.changesSection(), 0)->isSelected());
        QTRY_COMPARE(f.jj.calls().value(2), allChangesLog);
    }

    void aBookmarkThatKeepsItsNameStaysSelected()
    {
        Fixture f;
        f.jj.respond(bookmarkList, QStringLiteral("main: zsuskuln 67c2f714 base\n"));
        f.show();
        f.click(f.row(f.sidebar.bookmarksSection(), 0));
        QTRY_COMPARE(f.jj.calls().size(), 1);

        // Reloaded with its change moved and another bookmark added before it.
        f.jj.respond(bookmarkList,
                     QStringLiteral("dev: kkmpptxz 12345678 dev\nmain: yqosqzyt 87654321 moved\n"));
        QCoro::waitFor(f.controller.loadBookmarksAndRemotes());
        QCOMPARE(rowTitles(f.sidebar.bookmarksSection()), QStringList({"dev", "main"}));
        QVERIFY(f.row(f.sidebar.bookmarksSection(), 1)->isSelected());
        QCOMPARE(f.sidebar.selection()->bookmarkValue().name, QStringLiteral("main"));
        QCOMPARE(f.jj.callsOf({"log"}).size(), 1);
    }

    void settingTheSelectionSelectsTheRow()
    {
        Fixture f;
        f.show();
        // Setting the selection selects the row without a click and loads Mutable Changes, whose
        // log has no revset; setting the same value again runs nothing.
        f.sidebar.setSelection(SidebarSelection::change(ChangeCategory::mutableChanges));
        QVERIFY(f.row(f.sidebar.changesSection(), 1)->isSelected());
        QTRY_COMPARE(f.jj.calls(), QList<QStringList>({{"log", "--no-graph"}}));
        f.sidebar.setSelection(SidebarSelection::change(ChangeCategory::mutableChanges));
        QTest::qWait(100);
        QCOMPARE(f.jj.calls().size(), 1);
    }
};

QTEST_MAIN(TestSidebar)
#include "tst_sidebar.moc"
