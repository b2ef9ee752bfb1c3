/*
 * Tests that the app writes its open repository windows to a state file when it quits and reopens
 * them at the next launch, and that a state file it cannot read is set aside instead of stopping
 * the start. Most tests build an OstrelApp, open windows through the WindowGroup singleton with
 * controllers from richController, quit, then launch a second OstrelApp in the same process and
 * compare the restored window values with those captured earlier. init deletes the state file and
 * every set-aside copy, so each test starts with no stored windows. The helper classes capture
 * standard output and cap file sizes to imitate a full disk.
 */
#include "AppTestSupport.h"
#include "window/PaintCounter.h"

#include "app/MenuBarWindow.h"
#include "app/OstrelApp.h"
#include "app/WindowGroup.h"
#include "app/WindowRestoration.h"
#include "model/RepoController.h"
#include "window/ChangeList.h"
#include "window/RepoView.h"
#include "window/Sidebar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

// Gives each window list, selection, bookmark and remote something to store. The change ids are
// the id followed by "1" and "2": for id "a" they are a1 and a2. a2 is selected, "main" points at
// a1 and is current, and the single remote is current.
std::unique_ptr<RepoController> richController(const QString &folder, const QString &id)
{
    Repo repo = Repo::empty(QUrl::fromLocalFile(folder));
    for (const QString &suffix : {QStringLiteral("1"), QStringLiteral("2")}) {
        auto change = std::make_shared<Change>();
        change->setChangeId(id + suffix);
        change->setDescription(QStringLiteral("work on ") + id + suffix);
        change->setAuthor(QStringLiteral("test.user@example.com"));
        repo.changes.append(change);
    }
    repo.selectedChanges = ChangeSet{repo.changes[1]};
    repo.bookmarks = {Bookmark{QStringLiteral("main"), repo.changes[0]}};
    repo.currentBookmark = repo.bookmarks[0];
    repo.remotes = {
        Remote{QStringLiteral("origin"), QUrl::fromLocalFile(QStringLiteral("/srv/origin.git"))}};
    repo.currentRemote = repo.remotes[0];
    return std::make_unique<RepoController>(std::move(repo));
}

Json readState()
{
    QFile file(WindowRestoration::stateFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    const QByteArray bytes = file.readAll();
    // The last argument tells parse not to throw, so a malformed state file makes the later text
    // comparison fail instead of aborting the test.
    return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

// The window values of a state file, whichever way it keeps them.
Json storedValues(const Json &state)
{
    Json values = Json::array();
    // An entry with a "value" member is unwrapped to that member. Any other entry is taken as the
    // value itself, as in the list of bare values written by
    // quittingWhileWindowsComeBackKeepsThem.
    for (const Json &window : state)
        values.push_back(window.contains("value") ? window["value"] : window);
    return values;
}

Json openWindowValues()
{
    Json values = Json::array();
    // Uses the order repositoryWindows() gives, so the result can be matched entry by entry
    // against storedValues(readState()).
    for (QMainWindow *window : repositoryWindows())
        values.push_back(WindowGroup::instance().valueOf(window)->toJson());
    return values;
}

QString text(const Json &json)
{
    // Json is compared as its compact dump, so a failing QCOMPARE prints readable text. Equal
    // values must therefore also dump their members in the same order.
    return QString::fromStdString(json.dump());
}

QStringList setAsideFiles()
{
    const QFileInfo state(WindowRestoration::stateFilePath());
    // Matches the state file's name followed by ".unreadable-" and any suffix. Only regular files
    // are listed, so damagedStateNeverStopsTheStart widens the filter to find a set-aside link or
    // FIFO.
    return state.dir().entryList({state.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
}

// While it lives, no file of the process grows past the limit, as on a full disk: a write
// beyond it fails (with EFBIG, the signal it would raise being ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old soft and hard limits are kept so that the destructor can put them back.
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered and the hard limit is left as it was, because an
        // unprivileged process cannot raise a hard limit again once it has lowered it.
        const rlimit limit{bytes, m_previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Restores the limit before the signal handler, so no write that is still limited can
        // raise SIGXFSZ while the signal has its default action, which ends the process.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// What the process writes to standard output while it lives, through a pipe (no file, so
// that a file size limit does not hold it back).
class StandardOutput {
public:
    StandardOutput()
    {
        // Flushes text that is already buffered, so it goes to the real standard output and not
        // into the pipe.
        std::fflush(stdout);
        // If pipe fails, m_saved stays -1, nothing is redirected, and text() returns an empty
        // array.
        if (pipe(m_pipe) == 0) {
            m_saved = dup(STDOUT_FILENO);
            dup2(m_pipe[1], STDOUT_FILENO);
        }
    }
    // Restores the real standard output even when text() was never called.
    ~StandardOutput() { text(); }
    // Ends the capture and gives what was written.
    QByteArray text()
    {
        // Only the first call restores the descriptor and drains the pipe. Later calls return the
        // text already kept.
        if (m_saved >= 0) {
            std::fflush(stdout);
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            // Closes the last write end of the pipe, because read returns 0 (end of file) only
            // after every write end is closed.
            close(m_pipe[1]);
            m_saved = -1;
            char buffer[4096];
            // Stops at end of file (0) or at an error (-1).
            for (ssize_t n; (n = read(m_pipe[0], buffer, sizeof buffer)) > 0;)
                m_text.append(buffer, n);
            close(m_pipe[0]);
        }
        return m_text;
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    QByteArray m_text;
};

QByteArray stateBytes()
{
    QFile file(WindowRestoration::stateFilePath());
    // Returns the raw bytes, or an empty array when the file cannot be opened, so a file that was
    // left untouched can be compared byte for byte.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRestoration : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AlertRecorder> m_alerts;

private slots:
    // Test mode points the standard locations at a test folder, so stateFilePath() does not touch
    // the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Removes what earlier tests left behind, so no windows are restored unless a test writes a
    // state file and every set-aside count starts at zero.
    void init()
    {
        const QFileInfo state(WindowRestoration::stateFilePath());
        QFile::remove(state.filePath());
        for (const QString &name : setAsideFiles())
            QFile::remove(state.dir().filePath(name));
        m_alerts = std::make_unique<AlertRecorder>();
    }

    void cleanup() { m_alerts.reset(); }

    void quittingWithTwoWindowsRestoresBoth()
    {
        // jj stays silent, so the windows' loads cannot replace the stored values
        // before they are compared.
        LoggingJj jj(QStringLiteral("holdUntilOpen\n"));
        QTemporaryDir first;
        QTemporaryDir second;
        Json stored;
        {
            OstrelApp app;
            app.launch();
            WindowGroup::instance().openWindow(richController(first.path(), QStringLiteral("a")));
            WindowGroup::instance().openWindow(richController(second.path(), QStringLiteral("b")));
            QCOMPARE(repositoryWindows().size(), 2);
            // The values are captured before quitting, because quitting closes the windows.
            stored = openWindowValues();
            app.quit();
            // Checked while the first app still exists, right after quit has written the file.
            QCOMPARE(text(storedValues(readState())), text(stored));
        }
        QVERIFY(repositoryWindows().isEmpty());
        // Makes sure the comparison covers real content: two windows, two changes in the first
        // one, and the "_$observationRegistrar" member.
        QCOMPARE(int(stored.size()), 2);
        QCOMPARE(int(stored[0]["_repo"]["changes"].size()), 2);
        QVERIFY(stored[0].contains("_$observationRegistrar"));

        OstrelApp app;
        app.launch();
        // Windows come back after launch returns, so the test waits for them.
        QTRY_COMPARE(repositoryWindows().size(), 2);
        QCOMPARE(text(openWindowValues()), text(stored));
        // The titles are the folder names, which shows the windows come back in the order they
        // were stored.
        QCOMPARE(repositoryWindows()[0]->windowTitle(), QFileInfo(first.path()).fileName());
        QCOMPARE(repositoryWindows()[1]->windowTitle(), QFileInfo(second.path()).fileName());
        QVERIFY(!app.menuBarWindow() || !app.menuBarWindow()->isVisible());
        // A readable state file is not set aside.
        QVERIFY(setAsideFiles().isEmpty());
        jj.openGate();
    }

    void quittingWhileWindowsComeBackKeepsThem()
    {
        LoggingJj jj(QStringLiteral("holdUntilOpen\n"));
        QTemporaryDir folder;
        // The values alone, as files were written before windows kept their places.
        Json values = Json::array();
        values.push_back(richController(folder.path(), QStringLiteral("a"))->toJson());
        writeFile(WindowRestoration::stateFilePath(), QByteArray::fromStdString(values.dump()));

        OstrelApp app;
        app.launch();
        // Quits before the restored window exists. The state file must still hold the stored
        // values instead of an empty list, and the window still appears afterwards.
        app.quit();
        QCOMPARE(text(storedValues(readState())), text(values));
        QTRY_COMPARE(repositoryWindows().size(), 1);
        QCOMPARE(text(openWindowValues()), text(values));
        jj.openGate();
    }

    void aFullDataFolderLeavesTheStoredWindowsWhole()
    {
        LoggingJj jj(QStringLiteral("holdUntilOpen\n"));
        QTemporaryDir first;
        QTemporaryDir second;
        auto &group = WindowGroup::instance();
        OstrelApp app;
        app.launch();
        group.openWindow(richController(first.path(), QStringLiteral("a")));
        // Saves while only the first window is open, so the file on disk holds one window and
        // differs from what the later quit tries to write.
        QVERIFY(WindowRestoration::saveWindows(group));
        const QByteArray stored = stateBytes();
        // A file over 100 bytes cannot be rewritten under the 16-byte limit, so the later save is
        // bound to fail.
        QVERIFY(stored.size() > 100);

        group.openWindow(richController(second.path(), QStringLiteral("b")));
        QByteArray said;
        {
            StandardOutput output;
            // Declared after output, so it is destroyed first. The limit is lifted before standard
            // output is restored.
            const FileSizeLimit full(16);
            app.quit();
            said = output.text();
        }
        QCOMPARE(stateBytes(), stored);
        QVERIFY2(said.contains("could not be written"), said.constData());
        // Nothing partly written is left beside it.
        const QFileInfo state(WindowRestoration::stateFilePath());
        // Lists hidden files too, so a leftover temporary file of any name would make the list
        // longer than the state file alone.
        QCOMPARE(state.dir().entryList(QDir::Files | QDir::Hidden), QStringList{state.fileName()});
        jj.openGate();
    }

    void quittingWithNoWindowStoresNone()
    {
        {
            OstrelApp app;
            app.launch();
            WindowGroup::instance().openWindow(
                richController(QStringLiteral("/tmp"), QStringLiteral("a")));
            // Closed windows are not restored.
            delete repositoryWindows().constFirst();
            // With no repository window left, the menu bar window is shown. Closing it is what
            // ends this first run.
            QVERIFY(app.menuBarWindow()->isVisible());
            app.menuBarWindow()->close();
        }
        // A run that ends with no windows stores an empty list rather than leaving the file out.
        QCOMPARE(text(readState()), QStringLiteral("[]"));
        OstrelApp app;
        app.launch();
        QTRY_VERIFY(app.menuBarWindow() && app.menuBarWindow()->isVisible());
        QVERIFY(repositoryWindows().isEmpty());
    }

    void unreadableStateIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("windowsOpened");
        // Cases: text that is not JSON, an empty file, an object instead of a list, a list in
        // which only the second entry lacks "_repo", and a list that is too long. Only the one
        // readable entry is opened, yet the whole file is still set aside.
        QTest::newRow("not JSON") << QByteArray("{\"_repo\": [trunc") << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
        QTest::newRow("not a list") << QByteArray("{\"_repo\": {}}") << 0;
        QTest::newRow("one value without _repo")
            << QByteArray("[{\"_repo\": {\"folder\": {\"url\": \"file:///tmp\"}, \"changes\": [], "
                          "\"selectedChanges\": [], \"bookmarks\": [], \"remotes\": []}, "
                          "\"_$observationRegistrar\": {}}, {\"repo\": {}}]")
            << 1;
        // More windows than anyone keeps open, as many distinct folders.
        Json many = Json::array();
        // Runs from 0 through maxWindows inclusive, so the list has one entry more than the bound.
        // With a bound of 3, for example, the list would hold w0 to w3.
        for (int i = 0; i <= WindowRestoration::maxWindows; ++i)
            many.push_back(
                RepoController(QUrl::fromLocalFile(QStringLiteral("/tmp/w%1").arg(i))).toJson());
        QTest::newRow("more windows than anyone keeps")
            << QByteArray::fromStdString(many.dump()) << 0;
    }

    void unreadableStateIsSetAside()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, windowsOpened);
        LoggingJj jj;
        writeFile(WindowRestoration::stateFilePath(), contents);

        OstrelApp app;
        app.launch();
        QTRY_COMPARE(repositoryWindows().size(), windowsOpened);
        // The menu bar window is shown exactly when no repository window was restored.
        QTRY_COMPARE(app.menuBarWindow() && app.menuBarWindow()->isVisible(), windowsOpened == 0);
        QVERIFY(!QFile::exists(WindowRestoration::stateFilePath()));
        const QStringList kept = setAsideFiles();
        // The file is moved aside byte for byte, exactly once, and no alert is shown about it.
        QCOMPARE(kept.size(), 1);
        QFile keptFile(QFileInfo(WindowRestoration::stateFilePath()).dir().filePath(kept[0]));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), contents);
        QVERIFY(m_alerts->alerts.isEmpty());
    }

    void windowsComeBackWhereTheyWereWithTheSelectedRowInView()
    {
        LoggingJj jj(QStringLiteral("holdUntilOpen\n"));
        QTemporaryDir folder;
        Repo repo = Repo::empty(QUrl::fromLocalFile(folder.path()));
        for (int i = 0; i < 300; ++i)
            repo.changes.append(makeChange(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'))));
        // Row 280 of 300 lies well below the top of the list, so it is in view only if restoring
        // scrolls to it.
        repo.selectedChanges = ChangeSet{repo.changes[280]};
        {
            OstrelApp app;
            app.launch();
            QMainWindow *window =
                WindowGroup::instance().openWindow(std::make_unique<RepoController>(repo));
            // The geometry is set just before quitting, and the relaunched window must come back
            // at exactly this rectangle.
            window->setGeometry(30, 40, 700, 500);
            app.quit();
        }
        OstrelApp app;
        app.launch();
        QTRY_COMPARE(repositoryWindows().size(), 1);
        auto *view = qobject_cast<RepoView *>(repositoryWindows()[0]);
        QCOMPARE(view->geometry(), QRect(30, 40, 700, 500));
        ChangeList *list = view->changeList();
        QTRY_VERIFY(
            list->viewport()->rect().contains(list->visualRect(list->model()->index(280, 0))));
        jj.openGate();
    }

    void aWindowComesBackWithTheListItsSidebarShowed()
    {
        LoggingJj jj(QStringLiteral("holdUntilOpen\n"));
        QTemporaryDir folder;
        const QString mine = QStringLiteral("mine()");
        {
            OstrelApp app;
            app.launch();
            auto controller = richController(folder.path(), QStringLiteral("a"));
            // The sidebar is set to show My Changes, which reads its list with the "mine()"
            // revset.
            controller->setShownList(SidebarSelection::change(ChangeCategory::myChanges));
            WindowGroup::instance().openWindow(std::move(controller));
            app.quit();
        }
        OstrelApp app;
        app.launch();
        QTRY_COMPARE(repositoryWindows().size(), 1);
        auto *view = qobject_cast<RepoView *>(repositoryWindows()[0]);
        QTRY_VERIFY(view->sidebar()->selection().has_value());
        QCOMPARE(*view->sidebar()->selection(),
                 SidebarSelection::change(ChangeCategory::myChanges));
        // My Changes is read again; the list restored stays meanwhile, with its selection.
        QTRY_VERIFY(jj.commands().contains(QStringList({"log", "--no-graph", "-r", mine})));
        // The full history ("::") is never read. The restored list stays in place, with a2 still
        // selected, because jj is held until openGate.
        QVERIFY(!jj.commands().contains(QStringList({"log", "--no-graph", "-r", "::"})));
        QCOMPARE(testing::changeIds(view->controller()->repo().changes), QStringList({"a1", "a2"}));
        QCOMPARE(testing::changeIds(view->controller()->repo().selectedChanges),
                 QStringList({"a2"}));
        jj.openGate();
    }

    void aWindowIsDrawnInTheTurnAfterItShows()
    {
        LoggingJj jj(QStringLiteral("holdUntilOpen\n"));
        QTemporaryDir folder;
        OstrelApp app;
        app.launch();
        QMainWindow *made =
            WindowGroup::instance().openWindow(richController(folder.path(), QStringLiteral("a")));
        QVERIFY(made->isVisible());
        // updatesEnabled is still off when openWindow returns, even though the window is visible.
        QVERIFY(!made->updatesEnabled());
        const testing::PaintCounter paints(made);
        // The counter exists only after the window was shown, so any paint it counts came in a
        // later turn of the event loop. By then updates are on.
        QTRY_VERIFY(paints.count > 0);
        QVERIFY(made->updatesEnabled());
        delete made;
        jj.openGate();
    }

    void damagedStateNeverStopsTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        // Cases: a state path that is a link to an endless device, a FIFO, and a file over
        // stateFileLimit. Opening a FIFO for reading blocks until a writer appears, and /dev/zero
        // never ends.
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("larger than any sane state") << "large";
    }

    void damagedStateNeverStopsTheStart()
    {
        QFETCH(QString, kind);
        LoggingJj jj;
        const QString path = WindowRestoration::stateFilePath();
        // The data folder may not exist yet in test mode, and the link or FIFO must be created
        // inside it.
        QDir().mkpath(QFileInfo(path).path());
        if (kind == u"zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == u"fifo") {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // A state that reads well, made longer than the bound with blanks.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("[{\"_repo\": {\"folder\": {\"url\": \"file:///tmp\"}, "
                                  "\"changes\": [], \"selectedChanges\": [], \"bookmarks\": [], "
                                  "\"remotes\": []}, \"_$observationRegistrar\": {}}]"));
            // Writes blocks of 1 MiB (1 << 20 bytes) until the size passes stateFileLimit. The
            // content stays valid JSON, so only the size makes it unreadable.
            const QByteArray blanks(1 << 20, ' ');
            while (file.size() <= WindowRestoration::stateFileLimit)
                file.write(blanks);
        }

        OstrelApp app;
        app.launch();
        QTRY_VERIFY(app.menuBarWindow() && app.menuBarWindow()->isVisible());
        QVERIFY(repositoryWindows().isEmpty());
        const QFileInfo state(path);
        // exists() follows a link, so a dangling link would pass that check alone. isSymLink
        // catches it.
        QVERIFY(!state.exists() && !state.isSymLink());
        const QStringList kept = state.dir().entryList(
            {state.fileName() + QStringLiteral(".unreadable-*")}, QDir::AllEntries | QDir::System);
        QCOMPARE(kept.size(), 1);
        // Deletes the set-aside entry here, because init removes only regular files.
        for (const QString &name : kept)
            QFile::remove(state.dir().filePath(name));
    }

    void closingTheLastWindowBringsBackTheMenuBarWindow()
    {
        LoggingJj jj;
        OstrelApp app;
        app.launch();
        // The menu bar window shows at launch when there is nothing to restore, hides while a
        // repository window is open, and comes back once the last one closes.
        QVERIFY(app.menuBarWindow()->isVisible());
        QMainWindow *window = WindowGroup::instance().openWindow(
            std::make_unique<RepoController>(QUrl::fromLocalFile(QStringLiteral("/tmp"))));
        QVERIFY(!app.menuBarWindow()->isVisible());
        window->close();
        QTRY_VERIFY(app.menuBarWindow()->isVisible());
        QVERIFY(repositoryWindows().isEmpty());
    }
};

QTEST_MAIN(TestRestoration)
#include "tst_restoration.moc"
