/*
 * Drives the whole application through its menus and dialogs, then checks the results with jj and
 * git commands of its own. It creates a repository, commits, pushes to a local bare git remote,
 * clones into a second window, pulls, edits a description, removes a change, reorders by drag,
 * merges, and opens a repository made outside the application. A single test method runs these
 * steps in order, each relying on the repository state the earlier ones left, with m_alpha and
 * m_beta holding the two windows. After each step inLineWithJj waits until the window's list
 * matches jj's log row for row.
 */
#include "AppTestSupport.h"

#include "app/MenuBarWindow.h"
#include "app/OstrelApp.h"
#include "app/WindowGroup.h"
#include "app/WindowRestoration.h"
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
#include "model/ChangeListModel.h"
#include "model/RepoController.h"
#include "widgets/AsyncButton.h"
#include "window/ChangeList.h"
#include "window/RepoView.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace testing;

namespace {

void choose(QMainWindow *window, const QString &menu, const QString &item)
{
    // A missing item fails with its menu/item path and a disabled one with its name; QVERIFY2
    // returns from this helper only, so callers continue after a failure here.
    QAction *action = menuItem(window, menu, item);
    QVERIFY2(action, qPrintable(menu + u'/' + item));
    QVERIFY2(action->isEnabled(), qPrintable(item));
    action->trigger();
}

// The descriptions of the rows the window's change list shows, top to bottom.
QStringList shownHistory(RepoView *view)
{
    // Reads the model's display text, which is what a row shows, rather than the controller's
    // change objects.
    const ChangeListModel *model = view->changeList()->changeModel();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row).data(Qt::DisplayRole).toString());
    return rows;
}

// What the repository holds, as jj itself lists it.
QStringList described(const QStringList &rows)
{
    // Drops empty rows and rows in parentheses, such as "(empty) Merge", leaving only changes that
    // have a description.
    QStringList result;
    for (const QString &row : rows)
        if (!row.isEmpty() && !row.startsWith(u'('))
            result.append(row);
    return result;
}

QString git(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("git"), arguments);
    // Waits with no time limit. Only standard output is read, and it is trimmed, so a one-line
    // answer compares without its final line break.
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// What jj holds, asked with a template of the test's own.
QString jjHolds(RepoView *view, const QString &revset, const QString &templateText)
{
    // Runs log without the graph in the window's own folder. The output keeps jj's line breaks,
    // which is why expected values end in "\n".
    return runJj(view->controller()->repo().folder.url.toLocalFile(),
                 {QStringLiteral("log"), QStringLiteral("--no-graph"), QStringLiteral("-r"), revset,
                  QStringLiteral("-T"), templateText});
}

// The descriptions of a revision's parents, one a line.
QString parentsOf(RepoView *view, const QString &description)
{
    // The exact pattern needs the trailing newline jj stores, e.g. "Add more" becomes
    // description(exact:"Add more\n"). Each parent's description appears on its own line, and a
    // parent with no description adds nothing.
    return jjHolds(view, QStringLiteral("parents(description(exact:\"%1\n\"))").arg(description),
                   QStringLiteral("description"));
}

// Selects the rows that show these descriptions, as a click and Ctrl+clicks would.
void select(RepoView *view, const QStringList &descriptions)
{
    const ChangeListModel *model = view->changeList()->changeModel();
    QItemSelection selection;
    for (int row = 0; row < model->rowCount(); ++row)
        if (descriptions.contains(model->index(row).data(Qt::DisplayRole).toString()))
            selection.select(model->index(row), model->index(row));
    // A row is added for each match, so the count equals the number of names only when each name
    // matched exactly one shown row.
    QCOMPARE(selection.size(), descriptions.size());
    // ClearAndSelect drops the rows selected before, as a plain click followed by Ctrl+clicks
    // would.
    view->changeList()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int rowOf(RepoView *view, const QString &description)
{
    // -1 when no shown row has that description.
    return int(shownHistory(view).indexOf(description));
}

template<typename Dialog> Dialog *shownDialog(SheetPresenter *presenter)
{
    // A missing presenter, or a dialog of another type, gives nullptr for the caller's QVERIFY.
    return presenter ? qobject_cast<Dialog *>(presenter->dialog()) : nullptr;
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    RepoView *m_alpha = nullptr;
    RepoView *m_beta = nullptr;

    void commit(RepoView *view, const QString &file, const QString &message)
    {
        // The file holds the message so that the working copy has something to commit.
        writeFile(view->controller()->repo().folder.url.toLocalFile() + u'/' + file,
                  message.toUtf8() + '\n');
        QVERIFY(activate(view));
        choose(view, "Change", "Commit Change");
        auto *dialog = shownDialog<AddChangeView>(view->sheetPresenter());
        QVERIFY(dialog);
        // It starts from the working copy's description, here none.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->editor()->isEnabled(), 20000);
        QCOMPARE(dialog->editor()->toPlainText(), QString());
        QTest::keyClicks(dialog->editor(), message);
        // After the commit the new empty working copy is row 0 and the committed change is row 1.
        // value(1) yields null while the list is shorter, so the check keeps waiting instead of
        // indexing past the end.
        dialog->actionButton()->button()->click();
        QTRY_VERIFY(!view->sheetPresenter()->dialog());
        QTRY_COMPARE(view->controller()->repo().changes.value(1)
                         ? view->controller()->repo().changes[1]->description()
                         : QString(),
                     message);
    }

    void push(RepoView *view, const QString &newBookmark, const QString &newRemote,
              const QString &location)
    {
        QVERIFY(activate(view));
        choose(view, "Repository", "Push");
        auto *dialog = shownDialog<PushView>(view->sheetPresenter());
        QVERIFY(dialog);
        if (!newBookmark.isEmpty()) {
            // The first action of each menu opens its add sheet. The menu button then showing the
            // new name proves it became the choice. Empty arguments keep the dialog's current
            // bookmark and remote, which the second push relies on.
            dialog->bookmarkMenu()->menu()->actions().constFirst()->trigger();
            auto *add = shownDialog<AddBookmarkView>(dialog->bookmarkMenu()->addSheet());
            QVERIFY(add);
            QTest::keyClicks(add->nameField(), newBookmark);
            add->actionButton()->button()->click();
            QTRY_VERIFY(!dialog->bookmarkMenu()->addSheet()->dialog());
            QCOMPARE(dialog->bookmarkMenu()->menuButton()->text(), newBookmark);
        }
        if (!newRemote.isEmpty()) {
            dialog->remoteMenu()->menu()->actions().constFirst()->trigger();
            auto *add = shownDialog<AddRemoteView>(dialog->remoteMenu()->addSheet());
            QVERIFY(add);
            QTest::keyClicks(add->nameField(), newRemote);
            QTest::keyClicks(add->locationField(), location);
            add->actionButton()->button()->click();
            QTRY_VERIFY(!dialog->remoteMenu()->addSheet()->dialog());
            QCOMPARE(dialog->remoteMenu()->menuButton()->text(), newRemote);
        }
        saveScreenshot(dialog, QStringLiteral("push-dialog"));
        dialog->actionButton()->button()->click();
        // A push to the remote can take a while, hence the longer wait.
        QTRY_VERIFY_WITH_TIMEOUT(!view->sheetPresenter()->dialog(), 20000);
    }

    // Edits a listed change's description through the Change menu's dialog.
    void editDescription(RepoView *view, const QString &description, const QString &newText)
    {
        select(view, {description});
        QVERIFY(activate(view));
        choose(view, "Change", "Edit Description");
        auto *dialog = shownDialog<EditDescriptionView>(view->sheetPresenter());
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->editor()->isEnabled(), 20000);
        // As jj stores it, with its final line break.
        QTRY_COMPARE(dialog->editor()->toPlainText(), description + u'\n');
        // Selecting everything first makes the typed text replace the old description.
        dialog->editor()->selectAll();
        QTest::keyClicks(dialog->editor(), newText);
        dialog->actionButton()->button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view->sheetPresenter()->dialog(), 20000);
    }

    // Once no jj runs for it, the window lists the changes jj lists for the list its
    // sidebar shows, in jj's order, each at the commit jj has for it.
    void inLineWithJj(RepoView *view)
    {
        // First wait for every child process to finish, so jj's answer is not read mid-operation.
        QTRY_COMPARE_WITH_TIMEOUT(testing::runningChildProcesses(), 0, 20000);
        // A load may follow an operation's last run a turn of the event loop later.
        QString difference;
        // Re-run by QTRY until it holds. The events processed here may start a load, in which case
        // this round reports false.
        const auto inLine = [&] {
            QCoreApplication::processEvents();
            if (testing::runningChildProcesses() > 0)
                return false;
            const std::optional<SidebarSelection> list = view->controller()->shownList();
            if (!list)
                return false;
            // The revset follows the shown list: a bookmark uses ancestors(name), All Changes uses
            // "::" and My Changes uses mine(). Any other category gets jj's default revset.
            QStringList arguments{QStringLiteral("log"), QStringLiteral("--no-graph")};
            if (list->isBookmark())
                arguments << QStringLiteral("-r")
                          << u"ancestors("_qs + list->bookmarkValue().name + u')';
            else if (list->category() == ChangeCategory::allChanges)
                arguments << QStringLiteral("-r") << QStringLiteral("::");
            else if (list->category() == ChangeCategory::myChanges)
                arguments << QStringLiteral("-r") << QStringLiteral("mine()");
            arguments << QStringLiteral("-T")
                      << QStringLiteral("change_id.shortest(8) ++ \" \" ++ "
                                        "commit_id.shortest(8) ++ \"\\n\"");
            QStringList listed =
                runJj(view->controller()->repo().folder.url.toLocalFile(), arguments).split(u'\n');
            // Drops the empty string left after jj's final line break.
            listed.removeLast();
            QStringList shown;
            const QList<ChangePtr> changes = view->controller()->repo().changes;
            // Each full id is cut to the length jj printed for the same row, e.g. jj "kx 3f9"
            // compares with the first two and three characters. A row count that differs on either
            // side makes the lists unequal.
            for (qsizetype row = 0; row < changes.size(); ++row) {
                const QString jjRow = listed.value(row);
                shown.append(changes[row]->changeId().left(jjRow.section(u' ', 0, 0).size()) +
                             u' ' +
                             changes[row]->commitHash().left(jjRow.section(u' ', 1, 1).size()));
            }
            // Kept for the failure message of the last failed round.
            difference = u"shown "_qs + shown.join(u", ") + u"; jj lists "_qs + listed.join(u", ");
            return shown == listed;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(inLine(), qPrintable(difference), 20000);
    }

    // Opens a repository made outside the application through File > Open Repository.
    void openRepository(OstrelApp &app, const QString &folder)
    {
        const qsizetype before = repositoryWindows().size();
        // The folder panel answers this folder; the hook is cleared afterwards so later panels are
        // not answered with it.
        hooks::setFolderPanelHook([folder] {
            return FolderChoice{QUrl::fromLocalFile(folder), QString()};
        });
        choose(app.menuBarWindow(), "File", "Open Repository");
        QTRY_COMPARE_WITH_TIMEOUT(repositoryWindows().size(), before + 1, 20000);
        hooks::setFolderPanelHook({});
    }

private slots:
    // Standard paths point to Qt's test locations, so the state file removed below is not the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void createCommitPushCloneAndPull()
    {
        // With no saved state, launching restores no windows, which the check below relies on.
        QFile::remove(WindowRestoration::stateFilePath());
        RecordingJj jj;
        AlertRecorder alerts;
        const QDir workspace(jj.workspace());
        const QString origin = workspace.filePath(QStringLiteral("origin.git"));
        // A bare git repository serves as the push target and the clone source.
        git({"init", "-q", "--bare", origin});
        QList<QUrl> savePanelAnswers{
            QUrl::fromLocalFile(workspace.filePath(QStringLiteral("alpha"))),
            QUrl::fromLocalFile(workspace.filePath(QStringLiteral("beta")))};
        // Answers are used up in order: New Repository gets alpha and the clone gets beta; any
        // later panel reads as cancelled.
        hooks::setSavePanelHook([&](const SavePanelOptions &) {
            return savePanelAnswers.isEmpty() ? std::nullopt
                                              : std::optional<QUrl>(savePanelAnswers.takeFirst());
        });

        OstrelApp app;
        app.launch();
        QVERIFY(repositoryWindows().isEmpty());

        // A new repository, from the menu-bar window's File menu.
        choose(app.menuBarWindow(), "File", "New Repository");
        QTRY_COMPARE_WITH_TIMEOUT(repositoryWindows().size(), 1, 20000);
        m_alpha = qobject_cast<RepoView *>(repositoryWindows()[0]);
        QVERIFY(m_alpha);
        QCOMPARE(m_alpha->windowTitle(), QStringLiteral("alpha"));
        QVERIFY(QFileInfo(workspace.filePath(QStringLiteral("alpha/.jj"))).isDir());
        QTRY_VERIFY_WITH_TIMEOUT(!m_alpha->controller()->repo().changes.isEmpty(), 20000);
        // The window's two loads at open run unordered; a user who waits for them sees the
        // list settle before working on it.
        QTRY_COMPARE_WITH_TIMEOUT(testing::runningChildProcesses(), 0, 20000);
        // Lets queued work from those loads run before the list is compared.
        QCoreApplication::processEvents();

        inLineWithJj(m_alpha);

        // A change in the working copy, committed with a message.
        commit(m_alpha, QStringLiteral("hello.txt"), QStringLiteral("Add hello"));
        inLineWithJj(m_alpha);

        // A bookmark and a local bare remote, made from the push dialog, then the push.
        push(m_alpha, QStringLiteral("main"), QStringLiteral("origin"), origin);
        // Subjects on main in the bare remote, newest first.
        QCOMPARE(git({"--git-dir", origin, "log", "--format=%s", "main"}),
                 QStringLiteral("Add hello"));
        inLineWithJj(m_alpha);

        // The clone opens in a second window.
        QVERIFY(activate(m_alpha));
        choose(m_alpha, "Repository", "Clone");
        auto *clone = shownDialog<CloneView>(m_alpha->sheetPresenter());
        QVERIFY(clone);
        QTest::keyClicks(clone->locationField(), origin);
        clone->actionButton()->button()->click();
        QTRY_COMPARE_WITH_TIMEOUT(repositoryWindows().size(), 2, 20000);
        // The clone's window is second in the group's list.
        m_beta = qobject_cast<RepoView *>(repositoryWindows()[1]);
        QCOMPARE(m_beta->windowTitle(), QStringLiteral("beta"));
        QTRY_VERIFY_WITH_TIMEOUT(
            described(shownHistory(m_beta)).contains(QStringLiteral("Add hello")), 20000);
        inLineWithJj(m_beta);

        // More work in the first window, pushed to the same bookmark and remote.
        commit(m_alpha, QStringLiteral("world.txt"), QStringLiteral("Add world"));
        // Empty arguments push to the main bookmark and the origin remote chosen earlier.
        push(m_alpha, QString(), QString(), QString());
        QCOMPARE(git({"--git-dir", origin, "log", "--format=%s", "main"}),
                 QStringLiteral("Add world\nAdd hello"));
        inLineWithJj(m_alpha);

        // The second window pulls it in; the menu's Pull reloads the shown list.
        QVERIFY(activate(m_beta));
        choose(m_beta, "Repository", "Pull");
        QTRY_COMPARE_WITH_TIMEOUT(described(shownHistory(m_beta)),
                                  (QStringList{"Add world", "Add hello"}), 20000);
        inLineWithJj(m_beta);

        // A new change on top in the first window, then its list read again from jj.
        QVERIFY(activate(m_alpha));
        const qsizetype before = m_alpha->controller()->repo().changes.size();
        choose(m_alpha, "Change", "Add Change");
        QTRY_COMPARE_WITH_TIMEOUT(m_alpha->controller()->repo().changes.size(), before + 1, 20000);
        inLineWithJj(m_alpha);
        choose(m_alpha, "Repository", "Pull");
        QTRY_COMPARE_WITH_TIMEOUT(described(shownHistory(m_alpha)),
                                  (QStringList{"Add world", "Add hello"}), 20000);
        // The total also counts rows that described() drops.
        QTRY_COMPARE_WITH_TIMEOUT(shownHistory(m_alpha).size(), 5, 20000);
        inLineWithJj(m_alpha);

        // Work that is not pushed: three changes, one described anew and one abandoned.
        commit(m_alpha, QStringLiteral("notes.txt"), QStringLiteral("Add notes"));
        commit(m_alpha, QStringLiteral("draft.txt"), QStringLiteral("Add draft"));
        commit(m_alpha, QStringLiteral("more.txt"), QStringLiteral("Add more"));
        inLineWithJj(m_alpha);
        editDescription(m_alpha, QStringLiteral("Add draft"), QStringLiteral("Add a draft"));
        // After three commits, @ is the empty working copy, @- is "Add more" and @-- is "Add
        // draft", now renamed.
        QCOMPARE(jjHolds(m_alpha, QStringLiteral("@--"), QStringLiteral("description")),
                 QStringLiteral("Add a draft\n"));
        QTRY_VERIFY(shownHistory(m_alpha).contains(QStringLiteral("Add a draft")));
        inLineWithJj(m_alpha);

        select(m_alpha, {QStringLiteral("Add a draft")});
        QVERIFY(activate(m_alpha));
        choose(m_alpha, "Change", "Remove Change");
        QTRY_VERIFY_WITH_TIMEOUT(!shownHistory(m_alpha).contains(QStringLiteral("Add a draft")),
                                 20000);
        // No revision's description matches "draft" any more, and the removed change's child now
        // sits on its former parent.
        QCOMPARE(
            jjHolds(m_alpha, QStringLiteral("description(draft)"), QStringLiteral("description")),
            QString());
        QCOMPARE(parentsOf(m_alpha, QStringLiteral("Add more")), QStringLiteral("Add notes\n"));
        inLineWithJj(m_alpha);

        // "Add notes" dragged above "Add more": jj puts it after that change.
        const ChangeListModel *model = m_alpha->changeList()->changeModel();
        const int notes = rowOf(m_alpha, QStringLiteral("Add notes"));
        const int more = rowOf(m_alpha, QStringLiteral("Add more"));
        QVERIFY(notes > more);
        // Builds the drag's data from the "Add notes" row and drops it at the "Add more" row, as a
        // drag would.
        std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(notes)}));
        // changeModel() returns a const model, so dropping needs the cast.
        QVERIFY(const_cast<ChangeListModel *>(model)->dropMimeData(dragged.get(), Qt::MoveAction,
                                                                   more, 0, QModelIndex()));
        QTRY_COMPARE_WITH_TIMEOUT(parentsOf(m_alpha, QStringLiteral("Add notes")),
                                  QStringLiteral("Add more\n"), 20000);
        // "Add more" now follows what came before "Add notes": the change Add Change made.
        QCOMPARE(parentsOf(m_alpha, QStringLiteral("Add more")), QString());
        QTRY_VERIFY(rowOf(m_alpha, QStringLiteral("Add notes")) <
                    rowOf(m_alpha, QStringLiteral("Add more")));
        inLineWithJj(m_alpha);

        // A merge of two changes makes a new working copy with both as parents.
        select(m_alpha, {QStringLiteral("Add notes"), QStringLiteral("Add hello")});
        QVERIFY(activate(m_alpha));
        choose(m_alpha, "Change", "Merge Changes");
        // The merge's new working copy is row 0, with no content and the description "Merge".
        QTRY_COMPARE_WITH_TIMEOUT(m_alpha->controller()->repo().changes.value(0)
                                      ? m_alpha->controller()->repo().changes[0]->description()
                                      : QString(),
                                  QStringLiteral("(empty) Merge"), 20000);
        // @- lists both parents, one description a line.
        QCOMPARE(jjHolds(m_alpha, QStringLiteral("@-"), QStringLiteral("description")),
                 QStringLiteral("Add notes\nAdd hello\n"));
        inLineWithJj(m_alpha);

        // A repository made elsewhere opens in a window of its own.
        const QString gamma = workspace.filePath(QStringLiteral("gamma"));
        // Creates the repository with jj directly, outside the application.
        runJj(workspace.path(), {QStringLiteral("git"), QStringLiteral("init"),
                                 QStringLiteral("--colocate"), QStringLiteral("gamma")});
        openRepository(app, gamma);
        QCOMPARE(repositoryWindows().last()->windowTitle(), QStringLiteral("gamma"));
        inLineWithJj(qobject_cast<RepoView *>(repositoryWindows().last()));

        saveScreenshot(m_alpha, QStringLiteral("alpha"));
        saveScreenshot(m_beta, QStringLiteral("beta"));
        // No step of the whole run raised an alert.
        QCOMPARE(alerts.alerts.size(), 0);
        hooks::setSavePanelHook({});
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
