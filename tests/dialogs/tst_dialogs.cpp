/*
 * Tests the sheet dialogs of a repository window (add bookmark, add remote, add change, edit
 * description, push and clone) against real jj runs on repositories made in a temporary workspace.
 * Each test makes a repository with makeRepo, wraps it in a Window whose SheetPresenter shows one
 * sheet, drives the dialog with simulated keys and clicks, and waits until the sheet closes. It
 * then checks the commands RecordingJj logged, the controller's Repo, jj's own view of the
 * repository, and the alerts AlertRecorder caught. init installs the recorders and a hook that
 * logs the folders a dialog asks to open, and cleanup removes them.
 */
#include "support/TestSupport.h"

#include "dialogs/AddBookmarkView.h"
#include "dialogs/AddChangeView.h"
#include "dialogs/AddRemoteView.h"
#include "dialogs/BookmarkMenu.h"
#include "dialogs/CloneView.h"
#include "dialogs/EditDescriptionView.h"
#include "dialogs/Panels.h"
#include "dialogs/PushView.h"
#include "dialogs/RemoteMenu.h"
#include "dialogs/SheetPresenter.h"
#include "dialogs/WindowOpener.h"
#include "model/RepoController.h"
#include "model/Resources.h"
#include "widgets/AsyncButton.h"

#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The time, in milliseconds, allowed for a real jj run to finish before a wait fails.
constexpr int jjTimeout = 30000;

QStringList args(std::initializer_list<const char *> words)
{
    // Converts each word as UTF-8, so expected commands can be compared with recorded
    // QStringLists.
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

// The commands of a kind among the recorded ones.
QList<QStringList> runsOf(const QList<QStringList> &commands, const QStringList &prefix)
{
    QList<QStringList> found;
    // A command matches when its first prefix.size() words equal the prefix. mid stops at the end
    // of a shorter command, which then simply does not match.
    for (const QStringList &command : commands)
        if (command.mid(0, prefix.size()) == prefix)
            found << command;
    return found;
}

// Types a text key by key, Return for each line break, as a keyboard that gives any
// character would.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Sending each character as text with Key_unknown lets characters that have no key code,
        // such as a no-break space or U+2028, reach the editor as typed.
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What jj holds as the description of a change, byte for byte.
QString storedDescription(const QString &folder, const QString &revision)
{
    // The description template prints the whole stored text, trailing newlines included.
    return testing::runJj(folder, {QStringLiteral("log"), QStringLiteral("--no-graph"),
                                   QStringLiteral("-r"), revision, QStringLiteral("-T"),
                                   QStringLiteral("description")});
}

// A window with its controller, presenting one sheet as the repository window does.
struct Window {
    // Members are built in the order they are declared: window, then controller, then presenter.
    // The presenter needs the window to exist, and it gets the controller through a getter that
    // captures this.
    explicit Window(const QString &folder)
        : controller(QUrl::fromLocalFile(folder)),
          presenter(&window, [this] { return &controller; })
    {
        window.show();
    }

    // Loads every change and blocks until the load is done, so tests can index into
    // repo().changes.
    void load() { QCoro::waitFor(controller.loadChanges(ChangeCategory::allChanges)); }

    template<typename View> View *present(Sheet sheet)
    {
        presenter.setSheet(sheet);
        // Returns null when the sheet shown is not a View. Exposure is only warned about, so the
        // test itself decides what to check.
        auto *view = qobject_cast<View *>(presenter.dialog());
        if (view && !QTest::qWaitForWindowExposed(view))
            qWarning("the dialog was not exposed");
        return view;
    }

    // The sheet counts as closed once the presenter holds no sheet.
    bool closed() const { return !presenter.sheet().has_value(); }

    // The edit dialog on the change, once its description has arrived.
    EditDescriptionView *editDescription(const ChangePtr &change)
    {
        // Selects only this change, because the edit sheet works on the selection.
        controller.modifyRepo([&](Repo &repo) { repo.selectedChanges = {change}; });
        auto *dialog = present<EditDescriptionView>(Sheet::editChangeDescription);
        // The editor is enabled only after the description has arrived, so waiting for it means
        // the editor text is what jj holds.
        if (!QTest::qWaitFor([&] { return dialog->editor()->isEnabled(); }, jjTimeout))
            qWarning("the description did not arrive");
        return dialog;
    }

    QMainWindow window;
    RepoController controller;
    SheetPresenter presenter;
};

// Holds every jj run until release() is called, then hands it to the recording jj.
class GatedJj {
public:
    // The script checks every 0.02 s for a file named "open" in m_gate, then runs the real jj from
    // the resources folder with its config file and all arguments. m_gate and m_next are declared
    // before m_jj, so both exist when the script is built.
    GatedJj()
        : m_next(resourceFolder()),
          m_jj(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done\n"
                              "exec '%2/jj' --config-file '%2/jj-config.toml' \"$@\"")
                   .arg(m_gate.filePath(QStringLiteral("open")), m_next))
    {}
    // Creating the file lets every waiting run, and every later one, go on.
    void release() { testing::writeFile(m_gate.filePath(QStringLiteral("open")), "1"); }

private:
    QTemporaryDir m_gate;
    QString m_next;
    testing::ScriptedJj m_jj;
};

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addBookmarkAppendsAndSelects();
    void refusedBookmarkIsNotListed();
    void cancelDuringTheRunStillCompletes();
    void addRemoteKeepsTheAddress();
    void emptyRemoteLocationRunsNothing();
    void failedRemoteAddChangesNoList();
    void commitWithMultiLineMessage();
    void commitKeepsTheWorkingCopysDescription();
    void editDescriptionWritesBack();
    void descriptionsSurviveTheEditorUnchanged();
    void refusedDescriptionIsNotShown();
    void editAnAbandonedChangeAlertsAndCloses();
    void editWithoutSelectionRunsNothing();
    void pushNeedsABookmarkAndARemote();
    void pushTracksThenPushes();
    void failedPushCommandsAlertOnceEach();
    void cloneOpensWindowForDestination();
    void failedCloneAlertsAndOpensNothing();
    void cancelledPanelClonesNothing();

private:
    // Makes a colocated repository with one committed change and returns its folder.
    QString makeRepo(const QString &name);

    std::unique_ptr<testing::RecordingJj> m_jj;
    std::unique_ptr<testing::AlertRecorder> m_alerts;
    // The folders whose repository windows the dialogs opened.
    QList<QUrl> m_opened;
};

void TestDialogs::init()
{
    // A fresh recorder per test, so each test sees only its own commands.
    m_jj = std::make_unique<testing::RecordingJj>();
    m_alerts = std::make_unique<testing::AlertRecorder>();
    // The hook records the folder instead of opening a window, so clone tests can check which
    // folder would be opened.
    hooks::setRepositoryWindowOpener([this](const QUrl &folder) { m_opened.append(folder); });
}

void TestDialogs::cleanup()
{
    // The hooks are removed before the recorders they might call are destroyed.
    hooks::setRepositoryWindowOpener({});
    m_opened.clear();
    hooks::setSavePanelHook(nullptr);
    m_alerts.reset();
    m_jj.reset();
}

QString TestDialogs::makeRepo(const QString &name)
{
    const QString workspace = m_jj->workspace();
    int exitCode = -1;
    // Creates a Git-backed repository inside the workspace. The README commit then makes @- "Add a
    // README", with @ as the working-copy change above it.
    testing::runJj(
        workspace,
        {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("--colocate"), name},
        &exitCode);
    // Stops the whole run, because every test depends on this setup.
    if (exitCode != 0)
        qFatal("cannot make a repository: is the bundled jj built?");
    const QString folder = QDir(workspace).filePath(name);
    testing::writeFile(folder + QStringLiteral("/README"), "hello\n");
    testing::runJj(folder, args({"commit", "-m", "Add a README"}), &exitCode);
    if (exitCode != 0)
        qFatal("cannot commit in a new repository");
    // Clears the log so the setup commands are not counted by the tests.
    m_jj->clear();
    return folder;
}

void TestDialogs::addBookmarkAppendsAndSelects()
{
    Window w(makeRepo(QStringLiteral("repo")));
    w.load();
    // Changes are listed newest first: index 0 is the working copy @, and index 1 is @-, as the
    // "-r @-" in the expected command shows.
    const ChangePtr selected = w.controller.repo().changes.at(1);
    w.controller.modifyRepo([&](Repo &repo) { repo.selectedChanges = {selected}; });
    m_jj->clear();

    auto *dialog = w.present<AddBookmarkView>(Sheet::addBookmark);
    QVERIFY(dialog);
    QTest::keyClicks(dialog->nameField(), QStringLiteral("feature"));
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    QCOMPARE(testing::operationsOf(m_jj->commands()),
             QList<QStringList>({args({"bookmark", "create", "feature", "-r", "@-"})}));
    const Repo repo = w.controller.repo();
    QCOMPARE(repo.bookmarks.size(), 1);
    QCOMPARE(repo.bookmarks.last().name, QStringLiteral("feature"));
    QCOMPARE(repo.currentBookmark->name, QStringLiteral("feature"));
    QCOMPARE(repo.currentBookmark->latestChange, selected);
    QVERIFY(testing::runJj(repo.folder.url.toLocalFile(), args({"bookmark", "list"}))
                .startsWith(QStringLiteral("feature:")));
    QVERIFY(m_alerts->alerts.isEmpty());
}

void TestDialogs::refusedBookmarkIsNotListed()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    // The bookmark is made outside the controller, so the window lists none until jj refuses a
    // second "main".
    testing::runJj(folder, args({"bookmark", "create", "main", "-r", "@-"}));
    Window w(folder);
    w.load();
    // jj refuses an empty name and one that is taken.
    for (const QString &name : {QString(), QStringLiteral("main")}) {
        auto *dialog = w.present<AddBookmarkView>(Sheet::addBookmark);
        QTest::keyClicks(dialog->nameField(), name);
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);
    }
    // One alert per refusal: the first for the empty name, the second for the name already taken.
    QCOMPARE(m_alerts->alerts.size(), 2);
    QVERIFY(m_alerts->alerts[1].informative.contains(QStringLiteral("already exists")));
    QVERIFY(w.controller.repo().bookmarks.isEmpty());
    QVERIFY(!w.controller.repo().currentBookmark);
}

void TestDialogs::cancelDuringTheRunStillCompletes()
{
    Window w(makeRepo(QStringLiteral("repo")));
    GatedJj gate;
    auto *dialog = w.present<AddBookmarkView>(Sheet::addBookmark);
    QTest::keyClicks(dialog->nameField(), QStringLiteral("wip"));
    QPushButton *action = qobject_cast<QPushButton *>(dialog->actionButton()->button());
    QTest::mouseClick(action, Qt::LeftButton);
    // The action button disables itself once the run starts.
    QVERIFY(!action->isEnabled());

    // A second press, by mouse or by Return, while jj runs does nothing.
    QTest::mouseClick(action, Qt::LeftButton);
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    QPointer<AddBookmarkView> guard(dialog);
    // Cancelling closes the sheet and deletes the dialog at once, while jj is still held.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(w.closed());
    QTRY_VERIFY(!guard);
    QVERIFY(w.controller.repo().bookmarks.isEmpty());

    gate.release();
    // The run started before cancelling still finishes, and its bookmark becomes current.
    QTRY_COMPARE_WITH_TIMEOUT(w.controller.repo().bookmarks.size(), 1, jjTimeout);
    QCOMPARE(w.controller.repo().currentBookmark->name, QStringLiteral("wip"));
    // Exactly one create ran, so the later click and Return started nothing.
    QCOMPARE(runsOf(m_jj->commands(), args({"bookmark", "create"})).size(), 1);
}

void TestDialogs::addRemoteKeepsTheAddress()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    const QString bare =
        QDir(m_jj->workspace()).filePath(QStringLiteral("remote folder/my repo.git"));
    QDir().mkpath(bare);
    QCOMPARE(QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"),
                                                       QStringLiteral("--bare"), bare}),
             0);
    Window w(folder);
    // Paths with blanks, scp-like addresses and percent signs are no URLs, and reach jj as
    // typed; blanks around what was typed do not.
    const QList<std::pair<QString, QString>> remotes{
        {QStringLiteral("origin"), bare},
        {QStringLiteral("scp"), QStringLiteral("git@example.com:team/repo.git")},
        {QStringLiteral("percent"), QStringLiteral("https://example.com/r%20x/100%.git")}};
    for (const auto &[name, address] : remotes) {
        m_jj->clear();
        auto *dialog = w.present<AddRemoteView>(Sheet::addRemote);
        QTest::keyClicks(dialog->nameField(), name);
        QTest::keyClick(dialog->nameField(), Qt::Key_Tab);
        // Adds two blanks before the address and one after. The recorded command must hold the
        // address without them.
        QTest::keyClicks(dialog->locationField(), QStringLiteral("  ") + address + u' ');
        QTest::keyClick(dialog->locationField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);
        QCOMPARE(testing::operationsOf(m_jj->commands()),
                 QList<QStringList>({{QStringLiteral("git"), QStringLiteral("remote"),
                                      QStringLiteral("add"), name, address}}));
        QCOMPARE(w.controller.repo().currentRemote->name, name);
    }

    // jj lists remotes by name (origin, percent, scp), while repo.remotes keeps the order in which
    // they were added.
    QCOMPARE(testing::runJj(folder, args({"git", "remote", "list"})),
             QStringLiteral("origin ") + bare + QStringLiteral("\npercent ") + remotes[2].second +
                 QStringLiteral("\nscp ") + remotes[1].second + u'\n');
    // The lists hold the remotes as the remote list reads them.
    const QList<Remote> listed = QCoro::waitFor(w.controller.listRemotes());
    const Repo repo = w.controller.repo();
    QCOMPARE(repo.remotes.size(), 3);
    // So index 1 of repo.remotes (scp) matches index 2 of the listing, and index 2 (percent)
    // matches index 1.
    QCOMPARE(repo.remotes[0], listed[0]);
    QCOMPARE(repo.remotes[1], listed[2]);
    QCOMPARE(repo.remotes[2], listed[1]);
    // A plain path is read as a local file URL.
    QCOMPARE(repo.remotes[0].url, QUrl::fromLocalFile(bare));
    QVERIFY(m_alerts->alerts.isEmpty());
}

void TestDialogs::emptyRemoteLocationRunsNothing()
{
    Window w(makeRepo(QStringLiteral("repo")));
    const Repo before = w.controller.repo();
    // An empty location and one of blanks only both close the sheet without running jj or changing
    // Repo.
    for (const QString &location : {QString(), QStringLiteral("   ")}) {
        auto *dialog = w.present<AddRemoteView>(Sheet::addRemote);
        QTest::keyClicks(dialog->nameField(), QStringLiteral("origin"));
        dialog->locationField()->setText(location);
        dialog->actionButton()->button()->click();
        QTRY_VERIFY(w.closed());
    }
    QVERIFY(m_jj->commands().isEmpty());
    QCOMPARE(w.controller.repo(), before);
    QVERIFY(m_alerts->alerts.isEmpty());
}

void TestDialogs::failedRemoteAddChangesNoList()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    testing::runJj(folder, args({"git", "remote", "add", "origin", "https://example.com/a"}));
    Window w(folder);
    // A name that is taken, and an address that jj cannot read.
    const QList<std::pair<QString, QString>> refused{
        {QStringLiteral("origin"), QStringLiteral("https://example.com/b")},
        {QStringLiteral("other"), QStringLiteral("https://exa mple.com/b")}};
    for (const auto &[name, address] : refused) {
        m_jj->clear();
        // Cleared on each round, so index 0 is this round's alert.
        m_alerts->alerts.clear();
        auto *dialog = w.present<AddRemoteView>(Sheet::addRemote);
        QTest::keyClicks(dialog->nameField(), name);
        QTest::keyClicks(dialog->locationField(), address);
        dialog->actionButton()->button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

        QCOMPARE(m_jj->commands().size(), 1);
        QCOMPARE(m_alerts->alerts.size(), 1);
        QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("Error running command"));
        QVERIFY2(m_alerts->alerts[0].informative.startsWith(QStringLiteral("Error: ")),
                 qPrintable(m_alerts->alerts[0].informative));
        // A failed add leaves the controller's lists as they were, with no remote made current.
        QVERIFY(w.controller.repo().remotes.isEmpty());
        QVERIFY(!w.controller.repo().currentRemote);
    }
    QCOMPARE(testing::runJj(folder, args({"git", "remote", "list"})),
             QStringLiteral("origin https://example.com/a\n"));
}

void TestDialogs::commitWithMultiLineMessage()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    Window w(folder);
    w.load();
    testing::writeFile(folder + QStringLiteral("/notes.txt"), "more\n");
    const QString oldTop = w.controller.repo().changes.at(0)->changeId();
    m_jj->clear();

    auto *dialog = w.present<AddChangeView>(Sheet::addChange);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->editor()->isEnabled(), jjTimeout);
    // The editor has focus as soon as the working copy's description has arrived.
    QCOMPARE(dialog->focusWidget(), dialog->editor());
    QCOMPARE(editorText(dialog->editor()), QString());
    // Return in the editor starts a new line; it does not press the action button. What
    // is typed reaches jj as it stands: a start like an option, no-break spaces, line
    // separators, tabs, lines of blanks, a trailing empty line.
    const QString message =
        QStringLiteral("- Add\u00a0notes\u2028now\n\n- item\tone\n   \n  Two lines of detail.\n\n");
    type(dialog->editor(), message);
    // Typing Return into the editor started new lines and did not press the action button.
    QVERIFY(!w.closed());
    QTest::mouseClick(dialog->actionButton()->button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    const QList<QStringList> commands = m_jj->commands();
    QCOMPARE(testing::operationsOf(commands).size(), 1);
    // The first run reads @'s description to fill the editor. The commit and two refreshing log
    // runs follow it.
    QCOMPARE(commands[0], args({"log", "-r", "@", "--no-graph", "-T", "description"}));
    // Passed as a single "--message=" word, so a message that begins with "-" cannot be read as an
    // option.
    QCOMPARE(commands[1],
             QStringList({QStringLiteral("commit"), QStringLiteral("--message=") + message}));
    // jj stores the message byte for byte, trailing empty line included.
    QCOMPARE(storedDescription(folder, QStringLiteral("@-")), message);
    QCOMPARE(commands[2], args({"log", "--no-graph", "-r", "@-"}));
    QCOMPARE(commands[3], args({"log", "--no-graph", "-r", "@"}));
    const Repo repo = w.controller.repo();
    QCOMPARE(repo.changes.at(1)->changeId(), oldTop);
    // The list read again shows the commit jj made, with its first line as the log has it.
    QCOMPARE(repo.changes.at(1)->description(), message.section(u'\n', 0, 0));
    QCOMPARE(
        repo.changes.at(1)->commitHash(),
        testing::runJj(folder, {QStringLiteral("log"), QStringLiteral("--no-graph"),
                                QStringLiteral("-r"), QStringLiteral("@-"), QStringLiteral("-T"),
                                QStringLiteral("commit_id.shortest(8)")}));
    // After the commit the old top is @- (index 1), and a new working-copy change is at index 0.
    QVERIFY(repo.changes.at(0)->changeId() != oldTop);
}

void TestDialogs::commitKeepsTheWorkingCopysDescription()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    testing::writeFile(folder + QStringLiteral("/notes.txt"), "more\n");
    testing::runJj(folder, args({"describe", "-m", "Work in progress\n\n  details  \n\n"}));
    // The description as jj stores it, after it has applied whatever it does to "-m" text.
    const QString held = storedDescription(folder, QStringLiteral("@"));
    Window w(folder);
    w.load();

    auto *dialog = w.present<AddChangeView>(Sheet::addChange);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->editor()->isEnabled(), jjTimeout);
    // The editor shows the working copy's description exactly, so committing without an edit keeps
    // it.
    QCOMPARE(editorText(dialog->editor()), held);
    dialog->actionButton()->button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);
    QCOMPARE(storedDescription(folder, QStringLiteral("@-")), held);
    QVERIFY(m_alerts->alerts.isEmpty());
}

void TestDialogs::editDescriptionWritesBack()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    Window w(folder);
    w.load();
    const ChangePtr first = w.controller.repo().changes.at(1);
    const ChangePtr other = w.controller.repo().changes.at(0);
    QCOMPARE(first->description(), QStringLiteral("Add a README"));
    // Two changes are selected, and only the first one, at index 1, is edited.
    w.controller.modifyRepo([&](Repo &repo) { repo.selectedChanges = {first, other}; });
    const QString otherDescription = other->description();
    m_jj->clear();

    auto *dialog = w.present<EditDescriptionView>(Sheet::editChangeDescription);
    // Nothing can be edited or saved before the description has arrived.
    QVERIFY(!dialog->editor()->isEnabled());
    QVERIFY(!dialog->actionButton()->button()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->editor()->isEnabled(), jjTimeout);
    QVERIFY(dialog->actionButton()->button()->isEnabled());
    // The editor holds the full stored text, including the trailing newline that jj keeps.
    QCOMPARE(editorText(dialog->editor()), QStringLiteral("Add a README\n"));
    m_jj->clear();
    dialog->editor()->selectAll();
    QTest::keyClicks(dialog->editor(), QStringLiteral("Explain the project"));
    QTest::keyClick(dialog->editor(), Qt::Key_Return);
    QTest::keyClicks(dialog->editor(), QStringLiteral("in a README"));
    QTest::mouseClick(dialog->actionButton()->button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    const QString text = QStringLiteral("Explain the project\nin a README");
    QCOMPARE(testing::operationsOf(m_jj->commands()),
             QList<QStringList>(
                 {{QStringLiteral("describe"), QStringLiteral("-m"), text, QStringLiteral("-r"),
                   QStringLiteral("exactly(change_id(%1), 1)").arg(first->changeId())}}));
    QCOMPARE(first->description(), text);
    QCOMPARE(other->description(), otherDescription);
    QVERIFY(testing::runJj(folder, {QStringLiteral("log"), QStringLiteral("--no-graph"),
                                    QStringLiteral("-r"), first->changeId()})
                .contains(QStringLiteral("Explain the project")));
}

void TestDialogs::descriptionsSurviveTheEditorUnchanged()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    testing::makeHistory(folder);
    Window w(folder);
    w.load();
    int edited = 0;
    for (const ChangePtr &change : w.controller.repo().changes) {
        const QString id = change->changeId();
        if (id == QStringLiteral("zzzzzzzz"))
            continue;
        const QString before = storedDescription(folder, id);
        auto *dialog = w.editDescription(change);
        // The whole description as jj stores it; nothing for a change without one.
        QCOMPARE(editorText(dialog->editor()), before);
        m_jj->clear();
        dialog->actionButton()->button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);
        // Saving an unchanged description runs no jj command.
        QVERIFY(m_jj->commands().isEmpty());
        QCOMPARE(storedDescription(folder, id), before);
        ++edited;
    }
    // At least 10 changes from makeHistory must have gone through the editor.
    QVERIFY(edited >= 10);
    QVERIFY(m_alerts->alerts.isEmpty());
}

void TestDialogs::refusedDescriptionIsNotShown()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    Window w(folder);
    w.load();
    // The last listed change is the root, which jj refuses to describe.
    const ChangePtr root = w.controller.repo().changes.last();
    auto *dialog = w.editDescription(root);
    QCOMPARE(editorText(dialog->editor()), QString());
    const QString shown = root->description();
    QTest::keyClicks(dialog->editor(), QStringLiteral("Not for the root"));
    dialog->actionButton()->button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    QCOMPARE(m_alerts->alerts.size(), 1);
    QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("Error running command"));
    QCOMPARE(m_alerts->alerts[0].informative,
             QStringLiteral("Error: The root commit 000000000000 is immutable\n"));
    // A refused save leaves the shown description and the stored one as they were.
    QCOMPARE(root->description(), shown);
    QCOMPARE(storedDescription(folder, QStringLiteral("root()")), QString());
}

void TestDialogs::editAnAbandonedChangeAlertsAndCloses()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    Window w(folder);
    w.load();
    const ChangePtr change = w.controller.repo().changes.at(1);
    // Abandoned outside the controller, so the window still lists the change.
    testing::runJj(folder, {QStringLiteral("abandon"), QStringLiteral("-r"), change->changeId()});
    m_jj->clear();
    w.controller.modifyRepo([&](Repo &repo) { repo.selectedChanges = {change}; });
    w.present<EditDescriptionView>(Sheet::editChangeDescription);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    // No editor was offered whose saving would wipe the description.
    QCOMPARE(
        m_jj->commands(),
        QList<QStringList>(
            {{QStringLiteral("log"), QStringLiteral("-r"),
              QStringLiteral("exactly(change_id(%1), 1)").arg(change->changeId()),
              QStringLiteral("--no-graph"), QStringLiteral("-T"), QStringLiteral("description")}}));
    // The failed read alerts and closes the sheet, and its text stays as it was.
    QCOMPARE(m_alerts->alerts.size(), 1);
    QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("Error running command"));
    QVERIFY2(m_alerts->alerts[0].informative.startsWith(QStringLiteral("Error:")),
             qPrintable(m_alerts->alerts[0].informative));
    QCOMPARE(change->description(), QStringLiteral("Add a README"));
}

void TestDialogs::editWithoutSelectionRunsNothing()
{
    Window w(makeRepo(QStringLiteral("repo")));
    w.load();
    m_jj->clear();
    auto *dialog = w.present<EditDescriptionView>(Sheet::editChangeDescription);
    // With nothing selected, the editor is enabled and empty at once, and saving closes the sheet
    // without running jj.
    QVERIFY(dialog->editor()->isEnabled());
    QVERIFY(editorText(dialog->editor()).isEmpty());
    QTest::keyClicks(dialog->editor(), QStringLiteral("lost"));
    dialog->actionButton()->button()->click();
    QTRY_VERIFY(w.closed());
    QVERIFY(m_jj->commands().isEmpty());
    for (const ChangePtr &change : w.controller.repo().changes)
        QVERIFY(change->description() != QStringLiteral("lost"));
}

void TestDialogs::pushNeedsABookmarkAndARemote()
{
    Window w(makeRepo(QStringLiteral("repo")));
    w.load();
    w.controller.modifyRepo([](Repo &repo) {
        // The bookmark is listed but not current, while the remote is current.
        repo.bookmarks = {Bookmark{QStringLiteral("main")}};
        repo.remotes = {
            Remote{QStringLiteral("origin"), QUrl(QStringLiteral("https://example.com/a"))}};
        repo.currentRemote = repo.remotes[0];
    });
    m_jj->clear();
    auto *dialog = w.present<PushView>(Sheet::push);
    QCOMPARE(dialog->bookmarkMenu()->menuButton()->text(), QStringLiteral("No bookmark selected"));
    QAbstractButton *push = dialog->actionButton()->button();
    // Push needs both a current bookmark and a current remote, so the button starts disabled.
    QVERIFY(!push->isEnabled());
    // Neither a press nor Return does anything: the dialog stays for the choice.
    QTest::mouseClick(push, Qt::LeftButton);
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(!w.closed());

    for (QAction *item : dialog->bookmarkMenu()->menu()->actions())
        if (item->text() == QStringLiteral("main"))
            item->trigger();
    QVERIFY(push->isEnabled());
    // The dialog follows changes to the controller while open: clearing the remote disables push
    // again.
    w.controller.modifyRepo([](Repo &repo) { repo.currentRemote.reset(); });
    QVERIFY(!push->isEnabled());
    QVERIFY(!w.closed());
    QVERIFY(m_jj->commands().isEmpty());
    QVERIFY(m_alerts->alerts.isEmpty());
}

void TestDialogs::pushTracksThenPushes()
{
    const QString folder = makeRepo(QStringLiteral("repo"));
    const QString remote = QDir(m_jj->workspace()).filePath(QStringLiteral("remote.git"));
    QCOMPARE(QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"),
                                                       QStringLiteral("--bare"), remote}),
             0);
    testing::runJj(folder, {QStringLiteral("git"), QStringLiteral("remote"), QStringLiteral("add"),
                            QStringLiteral("origin"), remote});
    testing::runJj(folder, args({"bookmark", "create", "main", "-r", "@-"}));
    Window w(folder);
    w.load();
    // The lists come from jj and are then put into Repo, so the menus offer main and origin.
    const QList<Bookmark> bookmarks = QCoro::waitFor(w.controller.listBookmarks());
    const QList<Remote> remotes = QCoro::waitFor(w.controller.listRemotes());
    w.controller.modifyRepo([&](Repo &repo) {
        repo.bookmarks = bookmarks;
        repo.remotes = remotes;
    });
    m_jj->clear();

    auto *dialog = w.present<PushView>(Sheet::push);
    // The user picks the bookmark and the remote from the two menus.
    for (QAction *item : dialog->bookmarkMenu()->menu()->actions())
        if (item->text() == QStringLiteral("main"))
            item->trigger();
    for (QAction *item : dialog->remoteMenu()->menu()->actions())
        if (item->text() == QStringLiteral("origin"))
            item->trigger();
    QCOMPARE(dialog->bookmarkMenu()->menuButton()->text(), QStringLiteral("main"));
    QCOMPARE(dialog->remoteMenu()->menuButton()->text(), QStringLiteral("origin"));
    QTest::mouseClick(dialog->actionButton()->button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    const QList<QStringList> commands = testing::operationsOf(m_jj->commands());
    QCOMPARE(commands.size(), 3);
    // Tracks main@origin first, sets main to @-, then pushes.
    QCOMPARE(commands[0], args({"bookmark", "track", "main@origin"}));
    QCOMPARE(commands[1], args({"bookmark", "set", "main", "-r", "@-"}));
    QCOMPARE(commands[2], args({"git", "push", "--remote", "origin", "-b", "main"}));

    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("--git-dir"), remote, QStringLiteral("log"),
                                      QStringLiteral("--format=%s"), QStringLiteral("main")});
    QVERIFY(git.waitForFinished());
    // The bare repository's main now holds the README commit.
    QCOMPARE(QString::fromUtf8(git.readAllStandardOutput()).trimmed(),
             QStringLiteral("Add a README"));
    QVERIFY(m_alerts->alerts.isEmpty());
}

void TestDialogs::failedPushCommandsAlertOnceEach()
{
    Window w(makeRepo(QStringLiteral("repo")));
    w.load();
    w.controller.modifyRepo([](Repo &repo) {
        repo.currentBookmark = Bookmark{QStringLiteral("main")};
        repo.currentRemote =
            Remote{QStringLiteral("nowhere"), QUrl(QStringLiteral("file:///nowhere"))};
    });
    // Every command fails: the track and the bookmark move are each reported; the move
    // follows the failed track all the same, and a bookmark that did not move is not
    // pushed.
    testing::ScriptedJj failing(QStringLiteral("echo \"failed: $*\" >&2\nexit 1"));
    auto *dialog = w.present<PushView>(Sheet::push);
    QTest::mouseClick(dialog->actionButton()->button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    QCOMPARE(m_alerts->alerts.size(), 2);
    QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("Error running command"));
    QCOMPARE(m_alerts->alerts[0].informative,
             QStringLiteral("failed: bookmark track main@nowhere\n"));
    // Two alerts and no third: the push did not run.
    QCOMPARE(m_alerts->alerts[1].informative, QStringLiteral("failed: bookmark set main -r @-\n"));
}

void TestDialogs::cloneOpensWindowForDestination()
{
    const QString source = makeRepo(QStringLiteral("source repo"));
    const QString destination =
        QDir(m_jj->workspace()).filePath(QStringLiteral("clone d\u00e9j\u00e0 vu"));
    std::optional<SavePanelOptions> asked;
    hooks::setSavePanelHook([&](const SavePanelOptions &options) {
        asked = options;
        // Stands in for the save panel, keeping the options it was asked with and answering with
        // the destination.
        return std::optional<QUrl>(QUrl::fromLocalFile(destination));
    });
    Window w(source);
    auto *dialog = w.present<CloneView>(Sheet::clone);
    QTest::keyClicks(dialog->locationField(), source);
    QTest::keyClick(dialog->locationField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    QVERIFY(asked);
    QCOMPARE(asked->title, QStringLiteral("Choose a location to clone the repo on this computer"));
    QCOMPARE(asked->prompt, QStringLiteral("Clone"));
    QCOMPARE(asked->nameFieldLabel, QStringLiteral("Repository Location:"));
    QCOMPARE(m_jj->commands(), QList<QStringList>({{QStringLiteral("git"), QStringLiteral("clone"),
                                                    source, destination}}));
    QVERIFY(Repo::isJujutsuRepo(QUrl::fromLocalFile(destination)));
    QVERIFY(m_alerts->alerts.isEmpty());
    // The opener hook was called once, for the destination.
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(destination)});
}

void TestDialogs::failedCloneAlertsAndOpensNothing()
{
    const QString destination = QDir(m_jj->workspace()).filePath(QStringLiteral("copy"));
    hooks::setSavePanelHook([&](const SavePanelOptions &) {
        return std::optional<QUrl>(QUrl::fromLocalFile(destination));
    });
    // A clone does not need the window's folder to be a repository.
    Window w(QStringLiteral("/"));
    auto *dialog = w.present<CloneView>(Sheet::clone);
    // Passed exactly as typed, blanks included.
    QTest::keyClicks(dialog->locationField(), QStringLiteral(" no/such/repo "));
    dialog->actionButton()->button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(), jjTimeout);

    QCOMPARE(m_jj->commands(),
             QList<QStringList>({{QStringLiteral("git"), QStringLiteral("clone"),
                                  QStringLiteral(" no/such/repo "), destination}}));
    QCOMPARE(m_alerts->alerts.size(), 1);
    QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("Error running command"));
    QVERIFY(m_opened.isEmpty());
}

void TestDialogs::cancelledPanelClonesNothing()
{
    // An empty answer means the panel was cancelled: nothing runs and nothing opens.
    hooks::setSavePanelHook([](const SavePanelOptions &) { return std::optional<QUrl>(); });
    Window w(QStringLiteral("/"));
    auto *dialog = w.present<CloneView>(Sheet::clone);
    QTest::keyClicks(dialog->locationField(), QStringLiteral("https://example.com/repo"));
    dialog->actionButton()->button()->click();
    QTRY_VERIFY(w.closed());
    QVERIFY(m_jj->commands().isEmpty());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_alerts->alerts.isEmpty());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
