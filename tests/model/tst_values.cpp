/*
 * Unit tests for the model's value types and for RepoController. They pin down how a Folder gets
 * its name and survives a JSON round trip, and what SidebarSelection and Repo equality and hashing
 * take into account. They also fix the key order of the persisted JSON and the rejection of
 * malformed input, and how a folder on disk is detected as a jj repository. On the controller side
 * they count repoChanged signals across whole-value and in-place writes, and check that listed
 * changes are removed and rows moved. Changes are built with testing::makeChange, and the
 * comparisons go by change id.
 */
#include "model/RepoController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/TestSupport.h"

namespace {

// Every Folder and Repo in these tests is built from a local-file URL made here.
QUrl folderUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Each call builds new change objects, so two samples share no pointers, and the tests still
// expect them to compare equal. The second change is selected, the bookmark points at the first,
// and no current bookmark or remote is set.
Repo sampleRepo()
{
    Repo repo = Repo::empty(folderUrl(QStringLiteral("/srv/demo")));
    repo.changes = {testing::makeChange(QStringLiteral("aaa"), QStringLiteral("first")),
                    testing::makeChange(QStringLiteral("bbb"), QStringLiteral("second"))};
    // The selection holds the very pointer stored in changes, not a separately built equal change.
    repo.selectedChanges.insert(repo.changes[1]);
    repo.bookmarks = {Bookmark{QStringLiteral("main"), repo.changes[0]}};
    repo.remotes = {Remote{QStringLiteral("origin"), folderUrl(QStringLiteral("/srv/r.git"))}};
    return repo;
}

} // namespace

class TestValues : public QObject {
    Q_OBJECT

private slots:
    void folderNames()
    {
        QCOMPARE(Folder(folderUrl(QStringLiteral("/Users/a/Projects/demo"))).name(),
                 QStringLiteral("demo"));
        // A trailing slash does not change the name.
        QCOMPARE(Folder(folderUrl(QStringLiteral("/Users/a/Projects/demo/"))).name(),
                 QStringLiteral("demo"));
        // The root folder has no last path component, so its name is empty.
        QCOMPARE(Folder(folderUrl(QStringLiteral("/"))).name(), QString());
        QCOMPARE(Folder(folderUrl(QStringLiteral("/tmp/my repo ü"))).name(),
                 QStringLiteral("my repo ü"));
        // The literal "%20" and the blank must survive the dump-and-parse round trip unchanged.
        const Folder folder(folderUrl(QStringLiteral("/tmp/a b%20c")));
        QCOMPARE(Folder::fromJson(Json::parse(folder.toJson().dump())), folder);
        // An object without the expected fields is a coding error, not an empty folder.
        QVERIFY_THROWS_EXCEPTION(CodingError, Folder::fromJson(Json::object()));
    }

    void sidebarSelections()
    {
        Bookmark one{QStringLiteral("main"), testing::makeChange(QStringLiteral("x"))};
        Bookmark two{QStringLiteral("main"), testing::makeChange(QStringLiteral("y"))};
        const auto all = SidebarSelection::change(ChangeCategory::allChanges);
        // The two bookmarks share a name but point at different changes, and they still select the
        // same thing and hash alike.
        QVERIFY(SidebarSelection::bookmark(one) == SidebarSelection::bookmark(two));
        QCOMPARE(qHash(SidebarSelection::bookmark(one)), qHash(SidebarSelection::bookmark(two)));
        QVERIFY(!(all == SidebarSelection::change(ChangeCategory::myChanges)));
        // A bookmark named like a category is still a different kind of selection.
        QVERIFY(!(all == SidebarSelection::bookmark(Bookmark{QStringLiteral("allChanges"), {}})));
        QVERIFY(all == SidebarSelection::change(ChangeCategory::allChanges));
        // Three categories, with allChanges first and myChanges last.
        QCOMPARE(allChangeCategories.size(), 3u);
        QCOMPARE(allChangeCategories[0], ChangeCategory::allChanges);
        QCOMPARE(allChangeCategories[2], ChangeCategory::myChanges);
    }

    void repoEquality()
    {
        const Repo a = sampleRepo();
        Repo b = sampleRepo();
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));

        // Fields the element equalities ignore leave the values equal.
        b.changes[0]->setDescription(QStringLiteral("changed"));
        b.bookmarks[0].latestChange = testing::makeChange(QStringLiteral("elsewhere"));
        b.remotes[0].name = QStringLiteral("renamed");
        QVERIFY(a == b);

        Repo reordered = sampleRepo();
        // Order counts: the same changes in another order make another value.
        std::swap(reordered.changes[0], reordered.changes[1]);
        QVERIFY(!(a == reordered));

        Repo otherBookmarks = sampleRepo();
        otherBookmarks.bookmarks.append(
            Bookmark{QStringLiteral("dev"), testing::makeChange(QString())});
        QVERIFY(!(a == otherBookmarks));
        QCOMPARE(qHash(a), qHash(otherBookmarks)); // Hashing feeds the folder and changes only.

        Repo otherSelection = sampleRepo();
        // A selection of "aaa" instead of the sample's "bbb" makes the values differ.
        otherSelection.selectedChanges = ChangeSet{testing::makeChange(QStringLiteral("aaa"))};
        QVERIFY(!(a == otherSelection));

        Repo withCurrent = sampleRepo();
        // Setting a current remote where there was none is a difference.
        withCurrent.currentRemote = withCurrent.remotes.first();
        QVERIFY(!(a == withCurrent));
        Repo sameCurrentOtherName = withCurrent;
        // Renaming the current remote keeps the values equal, just as renaming a listed remote
        // did.
        sameCurrentOtherName.currentRemote->name = QStringLiteral("x");
        QVERIFY(withCurrent == sameCurrentOtherName);
    }

    // Checks the persisted JSON: its keys in iteration order, the round trip, the optional current
    // entries and the rejection of missing or mistyped keys.
    void repoPersistedForm()
    {
        Repo repo = sampleRepo();
        const Json plain = repo.toJson();
        std::vector<std::string> keys;
        for (auto it = plain.begin(); it != plain.end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"folder", "changes", "selectedChanges",
                                                 "bookmarks", "remotes"}));
        const Repo back = Repo::fromJson(Json::parse(plain.dump()));
        QVERIFY(back == repo);
        QVERIFY(!back.currentBookmark && !back.currentRemote);
        // Equality ignores descriptions, so this line is what shows that descriptions are
        // persisted.
        QCOMPARE(back.changes[0]->description(), QStringLiteral("first"));

        repo.currentBookmark = repo.bookmarks.first();
        repo.currentRemote = repo.remotes.first();
        const Json full = repo.toJson();
        // The current bookmark and remote are written only once they are set.
        QVERIFY(full.contains("currentBookmark") && full.contains("currentRemote"));
        QVERIFY(Repo::fromJson(full) == repo);

        Json nullCurrent = full;
        // An explicit null reads back as no current bookmark, the same as an absent key.
        nullCurrent["currentBookmark"] = nullptr;
        QVERIFY(!Repo::fromJson(nullCurrent).currentBookmark);

        // Each of the five required keys is needed on its own: dropping any one of them throws.
        for (const char *key : {"folder", "changes", "selectedChanges", "bookmarks", "remotes"}) {
            Json broken = full;
            broken.erase(key);
            QVERIFY_THROWS_EXCEPTION(CodingError, Repo::fromJson(broken));
        }
        Json wrongShape = full;
        wrongShape["changes"] = "not a list";
        QVERIFY_THROWS_EXCEPTION(CodingError, Repo::fromJson(wrongShape));
    }

    // Only a folder holding a .jj directory counts. A plain file named .jj, a folder without .jj
    // and a path that does not exist are all rejected.
    void isJujutsuRepo()
    {
        QTemporaryDir dir;
        const QString repo = dir.filePath(QStringLiteral("repo"));
        const QString fileNamed = dir.filePath(QStringLiteral("file"));
        QDir().mkpath(repo + QStringLiteral("/.jj"));
        QDir().mkpath(fileNamed);
        QFile file(fileNamed + QStringLiteral("/.jj"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(Repo::isJujutsuRepo(folderUrl(repo)));
        QVERIFY(!Repo::isJujutsuRepo(folderUrl(dir.path())));
        QVERIFY(!Repo::isJujutsuRepo(folderUrl(fileNamed)));
        QVERIFY(!Repo::isJujutsuRepo(folderUrl(dir.filePath(QStringLiteral("missing")))));
    }

    // The spy is created after construction, so it counts only the writes made below.
    void controllerWrites()
    {
        RepoController controller(folderUrl(QStringLiteral("/srv/demo")));
        QVERIFY(controller.repo().changes.isEmpty());
        QVERIFY(controller.repo().bookmarks.isEmpty());
        QVERIFY(controller.repo().selectedChanges.isEmpty());
        QSignalSpy spy(&controller, &RepoController::repoChanged);

        // A whole value equal to the stored one is stored silently.
        Repo same = controller.repo();
        same.currentBookmark =
            Bookmark{QStringLiteral("main"), testing::makeChange(QStringLiteral("a"))};
        controller.setRepo(same);
        // A current bookmark where there was none makes the value unequal, so this is the one
        // notification so far.
        QCOMPARE(spy.count(), 1);
        Repo movedBookmark = controller.repo();
        movedBookmark.currentBookmark->latestChange = testing::makeChange(QStringLiteral("b"));
        // This bookmark equals the stored one by name, so nothing is emitted, yet the next check
        // shows the new latest change was still stored.
        controller.setRepo(movedBookmark);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(controller.repo().currentBookmark->latestChange->changeId(), QStringLiteral("b"));

        // In-place writes always notify.
        const QList<ChangePtr> unchanged = controller.repo().changes;
        controller.modifyRepo([&](Repo &repo) { repo.changes = unchanged; });
        QCOMPARE(spy.count(), 2);
    }

    void controllerEqualityAndCoding()
    {
        RepoController a(sampleRepo());
        RepoController b(sampleRepo());
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        b.modifyRepo([](Repo &repo) { repo.changes.removeLast(); });
        QVERIFY(!(a == b));

        const Json json = a.toJson();
        // The controller's JSON puts "_repo" first and "_$observationRegistrar" second.
        QCOMPARE(json.begin().key(), std::string("_repo"));
        QCOMPARE(std::next(json.begin()).key(), std::string("_$observationRegistrar"));
        const auto restored = RepoController::fromJson(Json::parse(json.dump()));
        QVERIFY(*restored == a);
        QVERIFY_THROWS_EXCEPTION(CodingError, RepoController::fromJson(Json::object()));
        Json registrarOnly = json;
        // Without the "_$observationRegistrar" key the JSON still decodes to an equal controller.
        registrarOnly.erase("_$observationRegistrar");
        QVERIFY(*RepoController::fromJson(registrarOnly) == a);
    }

    // The repository holds aaa, bbb and ccc. Of the listed ids, "aaa" and "ccc" are removed and
    // "gone" matches nothing. The set's changes are separate objects, so matching goes by id.
    void removingListedChanges()
    {
        RepoController controller(sampleRepo());
        controller.modifyRepo(
            [](Repo &repo) { repo.changes.append(testing::makeChange(QStringLiteral("ccc"))); });
        QSignalSpy spy(&controller, &RepoController::repoChanged);
        const ChangeSet set{testing::makeChange(QStringLiteral("ccc")),
                            testing::makeChange(QStringLiteral("gone")),
                            testing::makeChange(QStringLiteral("aaa"))};
        controller.removeListedChanges(set);
        QCOMPARE(testing::changeIds(controller.repo().changes), QStringList{QStringLiteral("bbb")});
        QCOMPARE(spy.count(), 2); // One write per removal; the unlisted one is skipped.
    }

    // Rows start as "abcde", and the destination counts positions in the list before the move.
    // Moving row 0 to 3, for example, puts "a" between "c" and "d", giving "bcade". With several
    // sources the moved rows keep their list order whatever order the sources are given in. A
    // negative destination acts like 0 here.
    void movingRows_data()
    {
        QTest::addColumn<QList<qsizetype>>("sources");
        QTest::addColumn<qsizetype>("destination");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one row up") << QList<qsizetype>{3} << qsizetype(1) << "adbce";
        QTest::newRow("one row down") << QList<qsizetype>{0} << qsizetype(3) << "bcade";
        QTest::newRow("to the end") << QList<qsizetype>{1} << qsizetype(5) << "acdeb";
        QTest::newRow("several keep their order")
            << QList<qsizetype>{4, 1} << qsizetype(0) << "beacd";
        QTest::newRow("onto itself") << QList<qsizetype>{2} << qsizetype(2) << "abcde";
        QTest::newRow("offsets that no longer fit")
            << QList<qsizetype>{9, 4} << qsizetype(12) << "abcde";
        QTest::newRow("negative destination") << QList<qsizetype>{4} << qsizetype(-3) << "eabcd";
    }

    void movingRows()
    {
        QFETCH(QList<qsizetype>, sources);
        QFETCH(qsizetype, destination);
        QFETCH(QString, expected);
        Repo repo = Repo::empty(folderUrl(QStringLiteral("/r")));
        // One change per letter, each with that letter as its id, so the joined ids spell the row
        // order.
        for (QChar c : QStringLiteral("abcde"))
            repo.changes.append(testing::makeChange(QString(c)));
        RepoController controller(repo);
        controller.moveChanges(sources, destination);
        QCOMPARE(testing::changeIds(controller.repo().changes).join(QString()), expected);
    }
};

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
