// The readers against what the bundled jj prints, through the controller's own loads and
// operations on real repositories, under a user configuration that changes every output
// the application reads. What jj itself holds is asked of jj with templates of the test's
// own, so the readers are checked against jj's meaning, not against our idea of its text.
#include "model/LogReader.h"
#include "model/RepoController.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using testing::AlertRecorder;
using testing::RecordingJj;

namespace {

// One line per change: what jj holds for the fields the list reads. Only mutable changes
// are marked empty.
const char *const listTemplate =
    R"tpl(change_id.shortest(8) ++ "|" ++ commit_id.shortest(8) ++ "|" ++
       coalesce(author.email(), "(no email set)") ++ "|" ++
       committer.timestamp().local().format("%Y-%m-%d %H:%M:%S") ++ "|" ++
       separate(" ", if(!immutable && empty, "(empty)"),
                if(description, description.first_line(), "(no description set)")) ++ "\n")tpl";

// Joins change id, commit hash, author, timestamp and description with '|', in the field order of
// listTemplate, so a parsed change can be compared line for line with jj's own output.
QString describeRecord(const ChangePtr &change)
{
    return change->changeId() + u'|' + change->commitHash() + u'|' + change->author() + u'|' +
           change->timestamp() + u'|' + change->description();
}

// Keeps the order of the list, so comparisons with expectedList also check the order of rows.
QStringList records(const QList<ChangePtr> &changes)
{
    QStringList lines;
    for (const ChangePtr &change : changes)
        lines.append(describeRecord(change));
    return lines;
}

} // namespace

class TestJjOutput : public QObject {
    Q_OBJECT

private:
    // Made first in init. Its workspace holds every repository and remote. The tests read
    // commands() for the jj commands the application ran and call clear() before a check that must
    // see none.
    std::unique_ptr<RecordingJj> m_jj;
    // Collects the alerts the application raises. Any still held at cleanup fail the test, so
    // tests that expect alerts clear them.
    std::unique_ptr<AlertRecorder> m_alerts;
    // The controller under test. takeUpWithJj replaces it with one on the repository that
    // makeGitRepository made.
    std::unique_ptr<RepoController> m_controller;
    // The repository folder used by jj, git and write. makeGitRepository moves it to a new folder.
    QString m_path;
    // Counts gitCommit calls so each commit adds a file with a new name.
    int m_commits = 0;

    // Runs jj in the repository for the test's own set-up and questions.
    QString jj(const QStringList &arguments)
    {
        int exitCode = -1;
        // A failing command only warns. Its output is still returned, so a failed set-up shows up
        // later as a failed comparison.
        const QString output = testing::runJj(m_path, arguments, &exitCode);
        if (exitCode != 0)
            qWarning("jj %s failed", qPrintable(arguments.join(u' ')));
        return output;
    }
    // Asks for a single revision without the graph, so the output is only the template's text.
    QString jjAt(const QString &revision, const QString &templateText)
    {
        return jj({QStringLiteral("log"), QStringLiteral("--no-graph"), QStringLiteral("-r"),
                   revision, QStringLiteral("-T"), templateText});
    }
    // What jj holds for the changes of a revset, or of jj's default log without one.
    QStringList expectedList(const QString &revset = QString())
    {
        // Without a revset jj uses its default log, which is what the mutable-changes category is
        // checked against.
        QStringList arguments{QStringLiteral("log"), QStringLiteral("--no-graph"),
                              QStringLiteral("-T"), QString::fromUtf8(listTemplate)};
        if (!revset.isEmpty())
            arguments << QStringLiteral("-r") << revset;
        // jj's output ends with a newline, so the split leaves an empty last element, which the
        // next line drops.
        QStringList lines = jj(arguments).split(u'\n');
        lines.removeLast();
        // The root has no author or time; jj's template gives it a time of its own.
        if (!lines.isEmpty() && lines.last().startsWith(QStringLiteral("zzzzzzzz|")))
            lines.last() = QStringLiteral("zzzzzzzz|00000000|||");
        return lines;
    }
    QString stored(const QString &revision)
    {
        // The raw description as jj stores it, with its trailing newline, e.g. "Second\n".
        return jjAt(revision, QStringLiteral("description"));
    }
    void write(const QString &name, const QByteArray &contents)
    {
        testing::writeFile(m_path + u'/' + name, contents);
    }
    void commit(const QString &message)
    {
        // The message goes in the same argument as --message=, so a message that starts with '-'
        // stays a value.
        jj({QStringLiteral("commit"), QStringLiteral("--message=") + message});
    }
    // The change of that revision as the list reads it.
    ChangePtr listed(const QString &revision)
    {
        // Reads plain `jj log` output with parseChanges, the way the list reads it. A default
        // Change is returned when nothing parses.
        const QList<ChangePtr> changes = parseChanges(jj(
            {QStringLiteral("log"), QStringLiteral("--no-graph"), QStringLiteral("-r"), revision}));
        return changes.isEmpty() ? std::make_shared<Change>() : changes.first();
    }
    Folder folder() const { return m_controller->repo().folder; }
    QStringList listedIds()
    {
        // Takes the first '|' field, the change id, of each line jj lists for "::".
        QStringList ids;
        for (const QString &line : expectedList(QStringLiteral("::")))
            ids.append(line.section(u'|', 0, 0));
        return ids;
    }
    QString descriptionOfRow(const QString &revision)
    {
        // Rows are matched with namesSameChange rather than by plain equality. The "(not listed)"
        // text makes a missing row fail with a readable value.
        const QString id = jjAt(revision, QStringLiteral("change_id.shortest(8)"));
        for (const ChangePtr &change : m_controller->repo().changes)
            if (namesSameChange(change->changeId(), id))
                return change->description();
        return QStringLiteral("(not listed)");
    }
    // A change made after the working copy, beside it: All Changes lists it on top. The
    // working copy gets a file, or jj would drop it on leaving it.
    QString makeSideChangeAboveTheWorkingCopy()
    {
        write(QStringLiteral("wip.txt"), "wip\n");
        // Remembered so the test can go back to the working copy after making the side change.
        const QString workingCopy = jjAt(QStringLiteral("@"), QStringLiteral("change_id"));
        // A new change on the root becomes @ and sits beside the working copy, not above it.
        jj({QStringLiteral("new"), QStringLiteral("root()"), QStringLiteral("-m"),
            QStringLiteral("Side")});
        const QString side = jjAt(QStringLiteral("@"), QStringLiteral("change_id"));
        // Going back to the working copy leaves the side change in place, newer than the working
        // copy. Its id is returned.
        jj({QStringLiteral("edit"), workingCopy});
        return side;
    }

    void makeHistory() { testing::makeHistory(m_path); }

    // The rows of the list shown, as change id and commit id, each as short as jj's
    // shortest ids (a record filled by `jj show` holds them in full), and what jj lists.
    QStringList shownRows()
    {
        // A row is cut to 8 characters only when jj's shortest id of that commit equals its first
        // 8. Otherwise the full ids stay, and the comparison with jjRows fails.
        QStringList rows;
        for (const ChangePtr &change : m_controller->repo().changes)
            rows.append(jjAt(change->commitHash(), QStringLiteral("change_id.shortest(8)")) ==
                                change->changeId().left(8)
                            ? change->changeId().left(8) + u' ' + change->commitHash().left(8)
                            : change->changeId() + u' ' + change->commitHash());
        return rows;
    }
    QStringList jjRows()
    {
        // Every commit in "::" as the shortest ids, each at least 8 characters long, one per line.
        QStringList rows = jj({QStringLiteral("log"), QStringLiteral("--no-graph"),
                               QStringLiteral("-r"), QStringLiteral("::"), QStringLiteral("-T"),
                               QStringLiteral("change_id.shortest(8) ++ \" \" ++ "
                                              "commit_id.shortest(8) ++ \"\\n\"")})
                               .split(u'\n');
        // Drops the empty element left by the final newline.
        rows.removeLast();
        return rows;
    }
    // The details shown are of a commit jj has: the first selected change's.
    bool detailsAreOfACommitJjHas()
    {
        const ChangePtr shown = m_controller->repo().selectedChanges.first();
        // An empty selection passes. Otherwise jj must resolve the shown hash to a commit id that
        // starts with it.
        return !shown || jjAt(shown->commitHash(), QStringLiteral("commit_id"))
                             .startsWith(shown->commitHash());
    }
    void select(const QStringList &revisions)
    {
        QList<ChangePtr> selected;
        // Each revision is turned into jj's shortest change id, and only rows whose id equals it
        // exactly are selected. A revision with no such row adds nothing.
        for (const QString &revision : revisions) {
            const QString id = jjAt(revision, QStringLiteral("change_id.shortest(8)"));
            for (const ChangePtr &change : m_controller->repo().changes)
                if (change->changeId() == id)
                    selected.append(change);
        }
        m_controller->selectChanges(ChangeSet::fromList(selected));
    }

    // Pushes a new bookmark `main` at the revision to a new remote, which makes it and
    // its ancestors immutable.
    void publish(const QString &revision)
    {
        // A bare git repository under the workspace serves as the remote "origin".
        const QString bare = m_jj->workspace() + QStringLiteral("/remotes/origin.git");
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"),
                                                  QStringLiteral("--bare"), bare});
        jj({QStringLiteral("git"), QStringLiteral("remote"), QStringLiteral("add"),
            QStringLiteral("origin"), bare});
        jj({QStringLiteral("bookmark"), QStringLiteral("create"), QStringLiteral("main"),
            QStringLiteral("-r"), revision});
        // The bookmark is tracked before the push.
        jj({QStringLiteral("bookmark"), QStringLiteral("track"), QStringLiteral("main@origin")});
        jj({QStringLiteral("git"), QStringLiteral("push"), QStringLiteral("-b"),
            QStringLiteral("main")});
    }

    // A repository as a stranger makes one: commits by git under the authors given, each
    // adding a file, then taken up with `jj git init --colocate`. The controller turns
    // to it.
    void makeGitRepository()
    {
        // From here on, jj, git and write work in the new folder. The controller stays on the old
        // repository until takeUpWithJj.
        m_path = m_jj->workspace() + QStringLiteral("/stranger");
        QDir().mkpath(m_path);
        // -b main names the first branch, whatever the git configuration says.
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
             QStringLiteral("main")});
    }
    QString git(const QStringList &arguments,
                const QList<std::pair<QString, QString>> &environment = {},
                const QByteArray &input = {})
    {
        // Output is trimmed, so ids from rev-parse and hash-object can be used directly. The
        // environment pairs and input go to this one git run.
        return testing::runGit(m_path, arguments, environment, input).trimmed();
    }
    void gitCommit(const QString &email, const QString &message,
                   const QString &name = QStringLiteral("Someone"))
    {
        // Each commit adds a new file, so none of them is empty.
        write(QStringLiteral("file%1.txt").arg(++m_commits), "x\n");
        git({QStringLiteral("add"), QStringLiteral("-A")});
        // --cleanup=verbatim keeps the message exactly, trailing blanks and lines included.
        // --allow-empty-message lets an empty one through. The environment sets both name and
        // e-mail for author and committer.
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--cleanup=verbatim"),
             QStringLiteral("--allow-empty-message"), QStringLiteral("-m"), message},
            {{QStringLiteral("GIT_AUTHOR_NAME"), name},
             {QStringLiteral("GIT_AUTHOR_EMAIL"), email},
             {QStringLiteral("GIT_COMMITTER_NAME"), name},
             {QStringLiteral("GIT_COMMITTER_EMAIL"), email}});
    }
    // A commit whose author line is written as it is: git's own commands leave out the
    // "<" and ">" of a name or e-mail, but the object may hold them.
    void gitCommitAsWritten(const QString &author, const QString &message)
    {
        // A fixed time and zone follow the author text, so the whole signature line is given as
        // written.
        const QString signature = author + QStringLiteral(" 1700000000 +0000\n");
        const QString object = QStringLiteral("tree ") +
                               git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}) +
                               QStringLiteral("\nparent ") +
                               git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}) +
                               QStringLiteral("\nauthor ") + signature +
                               QStringLiteral("committer ") + signature + u'\n' + message;
        // The commit object is written by hand with hash-object. --literally lets git store it
        // without checking its format, and -w writes it to the repository.
        const QString id =
            git({QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"),
                 QStringLiteral("-w"), QStringLiteral("--stdin"), QStringLiteral("--literally")},
                {}, object.toUtf8());
        // HEAD is moved straight to the new object, so it becomes the tip that jj takes up.
        git({QStringLiteral("update-ref"), QStringLiteral("HEAD"), id});
    }
    void takeUpWithJj()
    {
        // Colocates jj with the git repository in m_path. A new controller on that folder then
        // replaces the old one.
        jj({QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("--colocate")});
        m_controller = std::make_unique<RepoController>(QUrl::fromLocalFile(m_path));
    }
    // Every change's description's first line, newest first.
    QStringList firstLines()
    {
        // The final newline leaves an empty last element, so expected lists end in "".
        return jj({QStringLiteral("log"), QStringLiteral("--no-graph"), QStringLiteral("-r"),
                   QStringLiteral("::"), QStringLiteral("-T"),
                   QStringLiteral("description.first_line() ++ \"\\n\"")})
            .split(u'\n');
    }
    void select(const ChangePtr &change)
    {
        // Sets the selection directly, without going through selectChanges.
        m_controller->modifyRepo([&](Repo &repo) { repo.selectedChanges = ChangeSet{change}; });
    }

private slots:
    void init()
    {
        // Every test starts with a new recorder and a new repository. The space in "demo repo"
        // means paths reach jj as single arguments.
        m_jj = std::make_unique<RecordingJj>();
        m_alerts = std::make_unique<AlertRecorder>();
        m_path = m_jj->workspace() + QStringLiteral("/demo repo");
        const QUrl url = QUrl::fromLocalFile(m_path);
        // Repo::create must succeed, or the test stops here.
        QVERIFY(QCoro::waitFor(Repo::create(url)));
        m_controller = std::make_unique<RepoController>(url);
    }

    void cleanup()
    {
        // Read before teardown, because the recorder is destroyed below.
        const bool unexpectedAlerts = !m_alerts->alerts.isEmpty();
        // The controller goes first, then the alert recorder, then the jj workspace it used.
        m_controller.reset();
        m_alerts.reset();
        m_jj.reset();
        // Leftover alerts fail a test that passed. A test that already failed is not failed a
        // second time here.
        QVERIFY(!unexpectedAlerts || QTest::currentTestFailed());
    }

    void listsInEverySelection()
    {
        makeHistory();
        // `main` sits four changes below the working copy, so its ancestors are a strict part of
        // the history.
        jj({QStringLiteral("bookmark"), QStringLiteral("create"), QStringLiteral("-r"),
            QStringLiteral("@----"), QStringLiteral("main")});

        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        // Each category is checked against the revset jj uses for it: "::" for all changes, the
        // default log for mutable changes, mine() for the user's changes and ancestors(main) for
        // the bookmark.
        QCOMPARE(records(m_controller->repo().changes), expectedList(QStringLiteral("::")));
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::mutableChanges));
        QCOMPARE(records(m_controller->repo().changes), expectedList());
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::myChanges));
        QCOMPARE(records(m_controller->repo().changes), expectedList(QStringLiteral("mine()")));
        const QList<Bookmark> bookmarks = QCoro::waitFor(m_controller->listBookmarks());
        // `main` is the only bookmark.
        QCOMPARE(bookmarks.size(), 1);
        QCoro::waitFor(m_controller->loadChanges(SidebarSelection::bookmark(bookmarks[0])));
        QCOMPARE(records(m_controller->repo().changes),
                 expectedList(QStringLiteral("ancestors(main)")));
    }

    void showReadsEveryKindOfChange()
    {
        makeHistory();
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        const QList<ChangePtr> changes = m_controller->repo().changes;
        // makeHistory gives at least ten changes, so every kind of change it makes is read.
        QVERIFY(changes.size() >= 10);
        for (const ChangePtr &change : changes) {
            const QString revision = change->changeId();
            const QString description = stored(revision);
            // The editable text must equal the raw stored description, trailing newline included.
            const CommandResult editable =
                QCoro::waitFor(change->loadEditableDescription(folder()));
            QVERIFY2(!editable.isError, qPrintable(revision));
            QCOMPARE(editable.text, description);
            QCoro::waitFor(change->show(folder()));
            // jj shows a description without the blanks and line breaks at its end.
            QCOMPARE(change->description(),
                     description.isEmpty()
                         ? QStringLiteral("(no description set)")
                         : jjAt(revision, QStringLiteral("description.trim_end()")));
            QCOMPARE(change->changeId(), jjAt(revision, QStringLiteral("change_id")));
            // After show the record holds full ids, compared with jj's full change_id and
            // commit_id.
            QCOMPARE(change->commitHash(), jjAt(revision, QStringLiteral("commit_id")));
            QCOMPARE(change->author(),
                     jjAt(revision, QStringLiteral("coalesce(author.name(), \"(no name set)\")")));
            QCOMPARE(change->timestamp(),
                     jjAt(revision, QStringLiteral("author.timestamp().local().format(\"%Y-%m-%d "
                                                   "%H:%M:%S\")")));
            // diff returns the text that the change then holds as changedText.
            const QString diff = QCoro::waitFor(change->diff(folder()));
            QCOMPARE(change->changedText(), diff);
        }
    }

    void descriptionsSurviveAnEditUnchanged()
    {
        makeHistory();
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        int edited = 0;
        for (const ChangePtr &change : m_controller->repo().changes) {
            // The root is skipped, since jj refuses to describe it.
            if (change->changeId() == QStringLiteral("zzzzzzzz"))
                continue;
            const QString before = stored(change->changeId());
            const CommandResult text = QCoro::waitFor(change->loadEditableDescription(folder()));
            QVERIFY(!text.isError);
            // Writing back the very text that was loaded must leave jj's stored description
            // unchanged.
            QVERIFY(!QCoro::waitFor(change->describe(text.text, folder())).isError);
            QCOMPARE(stored(change->changeId()), before);
            ++edited;
        }
        // At least ten changes minus the root, so at least nine were edited.
        QVERIFY(edited >= 9);
    }

    void refusedDescriptionsAreReportedAndKept()
    {
        write(QStringLiteral("a.txt"), "a\n");
        commit(QStringLiteral("Published"));
        publish(QStringLiteral("@-"));
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        const QList<ChangePtr> changes = m_controller->repo().changes;
        // Three rows: the working copy, the published change and the root.
        QCOMPARE(changes.size(), 3);

        // The published change, then the root.
        for (const ChangePtr &change : {changes[1], changes[2]}) {
            const QString before = change->description();
            const QString held = stored(change->changeId());
            // The selection is set so that describeFirstSelected works on this change.
            m_controller->modifyRepo([&](Repo &repo) { repo.selectedChanges = ChangeSet{change}; });
            QCoro::waitFor(m_controller->describeFirstSelected(QStringLiteral("Rewritten")));
            // One alert per attempt. The message is the general one, and the informative text
            // holds jj's reason, "immutable".
            QCOMPARE(m_alerts->alerts.size(), 1);
            QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("Error running command"));
            QVERIFY2(m_alerts->alerts[0].informative.contains(QStringLiteral("immutable")),
                     qPrintable(m_alerts->alerts[0].informative));
            // Cleared so the next attempt counts from zero and cleanup does not fail the test.
            m_alerts->alerts.clear();
            // Both the record in the list and jj's stored text stay as they were.
            QCOMPARE(change->description(), before);
            QCOMPARE(stored(change->changeId()), held);
        }
    }

    void onlyMutableChangesAreMarkedEmpty()
    {
        // Immutable: a change with a file, a side branch, their empty merge and an empty
        // change on top.
        write(QStringLiteral("a.txt"), "a\n");
        commit(QStringLiteral("Published"));
        jj({QStringLiteral("new"), QStringLiteral("root()"), QStringLiteral("-m"),
            QStringLiteral("Side")});
        write(QStringLiteral("side.txt"), "side\n");
        // `description(Published)` matches "Published", and `@` is the side change, so the merge
        // has these two parents.
        jj({QStringLiteral("new"), QStringLiteral("description(Published)"), QStringLiteral("@"),
            QStringLiteral("-m"), QStringLiteral("Published merge")});
        jj({QStringLiteral("new"), QStringLiteral("-m"), QStringLiteral("Empty published")});
        // Publishing `@` makes "Empty published" and everything below it immutable.
        publish(QStringLiteral("@"));
        // Mutable: two changes with a file each, their empty merge and the empty working
        // copy.
        jj({QStringLiteral("new"), QStringLiteral("-m"), QStringLiteral("Work")});
        write(QStringLiteral("w.txt"), "w\n");
        jj({QStringLiteral("new"), QStringLiteral("root()"), QStringLiteral("-m"),
            QStringLiteral("Other")});
        write(QStringLiteral("other.txt"), "other\n");
        jj({QStringLiteral("new"), QStringLiteral("description(Work)"), QStringLiteral("@"),
            QStringLiteral("-m"), QStringLiteral("Unpublished merge")});
        jj({QStringLiteral("new")});

        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        // Records must equal jj's lines, which mark only mutable empty changes as "(empty)".
        QCOMPARE(records(m_controller->repo().changes), expectedList(QStringLiteral("::")));
        const QList<std::pair<const char *, const char *>> rows{
            {"@", "(empty) (no description set)"},
            {"@-", "(empty) Unpublished merge"},
            {"description(Work)", "Work"},
            {"description(Other)", "Other"},
            {"description(\"Empty published\")", "Empty published"},
            {"description(\"Published merge\")", "Published merge"},
            {"description(Published) & ~merges()", "Published"},
            {"description(Side)", "Side"}};
        for (const auto &[revision, description] : rows)
            QCOMPARE(descriptionOfRow(QString::fromUtf8(revision)), QString::fromUtf8(description));
        const QList<Bookmark> bookmarks = QCoro::waitFor(m_controller->listBookmarks());
        // `main` points at "Empty published". It is empty but immutable, so it carries no
        // "(empty)" mark.
        QCOMPARE(bookmarks.value(0).latestChange->description(), QStringLiteral("Empty published"));
    }

    void strangersTextsStayInTheirPlaces()
    {
        makeGitRepository();
        // The root's mark in the author's place, and descriptions shaped like headers.
        gitCommit(QStringLiteral("root()"),
                  QStringLiteral("mutable() a@b 2001-02-03 08:05:09 0123abcd\n"));
        gitCommit(QStringLiteral("\"a b\"@example.com"),
                  QStringLiteral("zzzzzzzz root() 00000000"));
        for (const QString &email :
             {QStringLiteral("a\tb@x"), QStringLiteral("a\u00a0b@x"), QStringLiteral("a(b@x"),
              QStringLiteral("hidden"), QStringLiteral("x 2020-01-01 10:00:00 y"),
              QStringLiteral("kkkk conflict")})
            gitCommit(email, QStringLiteral("By ") + email);
        // Stray "<", ">" and a date-like text inside the author, which git's own commands would
        // not write.
        gitCommitAsWritten(QStringLiteral("F> (x <b@x> (2023-11-14 22:13:25>"),
                           QStringLiteral("Made by hand\n"));
        takeUpWithJj();

        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        const QList<ChangePtr> changes = m_controller->repo().changes;
        // Nine git commits, plus the working copy jj adds and the root, make 11 rows.
        QCOMPARE(changes.size(), 11);
        QCOMPARE(records(changes), expectedList(QStringLiteral("::")));
        for (const ChangePtr &change : changes) {
            const QString revision = change->changeId();
            QCoro::waitFor(change->show(folder()));
            // After show the author and timestamp must still be what jj holds, however the texts
            // are shaped.
            QCOMPARE(change->author(),
                     jjAt(revision, QStringLiteral("coalesce(author.name(), \"(no name set)\")")));
            QCOMPARE(change->timestamp(),
                     jjAt(revision, QStringLiteral("author.timestamp().local().format(\"%Y-%m-%d "
                                                   "%H:%M:%S\")")));
        }
    }

    void onlyIdsReachJj()
    {
        makeGitRepository();
        for (const QString &message :
             {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")})
            gitCommit(QStringLiteral("someone@example.com"), message);
        takeUpWithJj();
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        // Row 0 is the working copy jj added above "Third", so row 1 is "Third".
        const ChangePtr third = m_controller->repo().changes.at(1);
        QCOMPARE(third->description(), QStringLiteral("Third"));

        // A branch that bears the id of one change and points at another: the change the
        // user picked is the one jj abandons.
        git({QStringLiteral("branch"), third->changeId(), QStringLiteral("HEAD~2")});
        select(third);
        QCoro::waitFor(m_controller->removeSelectedChanges(RepoController::Removal::abandoned));
        QVERIFY(m_alerts->alerts.isEmpty());
        // Working copy, "Second", "First", root, and the final empty element: "Third" is gone and
        // "First" remains.
        QCOMPARE(firstLines(), QStringList({"", "Second", "First", "", ""}));

        // A record that came to hold anything but an id runs nothing.
        m_jj->clear();
        for (const QString &text : {QStringLiteral("mutable()"), QStringLiteral("all()")}) {
            // makeChange builds a record whose id is a revset text, not an id.
            select(testing::makeChange(text));
            QCoro::waitFor(m_controller->removeSelectedChanges(RepoController::Removal::abandoned));
            QCoro::waitFor(m_controller->describeFirstSelected(QStringLiteral("Gone")));
        }
        QVERIFY(m_jj->commands().isEmpty());
        // Two texts, each tried with remove and with describe, give 4 alerts and no jj command.
        QCOMPARE(m_alerts->alerts.size(), 4);
        QCOMPARE(m_alerts->alerts[0].informative,
                 QStringLiteral("\u201cmutable()\u201d is neither a change id nor a commit id, so "
                                "jj was not run."));
        m_alerts->alerts.clear();
        QCOMPARE(firstLines(), QStringList({"", "Second", "First", "", ""}));
    }

    void namesReachJjWhole()
    {
        makeGitRepository();
        gitCommit(QStringLiteral("someone@example.com"), QStringLiteral("Base"));
        gitCommit(QStringLiteral("someone@example.com"), QStringLiteral("Tip"));
        // A name outside the Basic Multilingual Plane, so it must survive as a surrogate pair.
        const QString name = QStringLiteral("emoji\U0001F600");
        git({QStringLiteral("branch"), name, QStringLiteral("HEAD~1")});
        const QString bare = m_jj->workspace() + QStringLiteral("/remotes/origin.git");
        QDir().mkpath(bare);
        testing::runGit(bare,
                        {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare")});
        // The remote name holds a non-breaking space, which must not be split or trimmed.
        const QString remoteName = QStringLiteral("nb\u00a0sp");
        git({QStringLiteral("remote"), QStringLiteral("add"), remoteName, bare});
        takeUpWithJj();

        QCoro::waitFor(m_controller->loadBookmarksAndRemotes());
        const Repo repo = m_controller->repo();
        // `main` from git init and the emoji branch. The emoji name sorts first.
        QCOMPARE(repo.bookmarks.size(), 2);
        QCOMPARE(repo.bookmarks[0].name, name);
        QCOMPARE(repo.remotes.size(), 1);
        QCOMPARE(repo.remotes[0].name, remoteName);
        QCoro::waitFor(m_controller->loadChanges(SidebarSelection::bookmark(repo.bookmarks[0])));
        // The emoji branch is at "Base", so its ancestors are "Base" and the root: 2 rows.
        QCOMPARE(m_controller->repo().changes.size(), 2);
        QCOMPARE(records(m_controller->repo().changes),
                 expectedList(QStringLiteral("ancestors(\"") + name + QStringLiteral("\")")));

        m_controller->selectFirstBookmarkAndRemote();
        QCoro::waitFor(m_controller->pushCurrentBookmark());
        QVERIFY(m_alerts->alerts.isEmpty());
        // The bare remote's branch must be at the working copy's parent, as jj holds it.
        QCOMPARE(testing::runGit(bare, {QStringLiteral("rev-parse"), name}).trimmed(),
                 jjAt(QStringLiteral("@-"), QStringLiteral("commit_id")));

        const QString created = QStringLiteral("caf\u00e9\U0001F600");
        QCoro::waitFor(m_controller->addBookmark(created));
        // Made where a push points it.
        QCOMPARE(jjAt(u'"' + created + u'"', QStringLiteral("change_id")),
                 jjAt(QStringLiteral("@-"), QStringLiteral("change_id")));
    }

    void descriptionsComeBackExactly()
    {
        makeGitRepository();
        for (const QString &message :
             {QStringLiteral("kept  \n\n\n"), QStringLiteral("(no description set)"),
              QStringLiteral("ends in a return\r"), QString(), QStringLiteral("tail\u00a0")})
            gitCommit(QStringLiteral("someone@example.com"), message);
        takeUpWithJj();
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        const QList<ChangePtr> changes = m_controller->repo().changes;
        // Five git commits, the working copy and the root make 7. first(6) leaves out the root.
        QCOMPARE(changes.size(), 7);
        for (const ChangePtr &change : changes.first(6)) {
            const QString held = stored(change->changeId());
            select(change);
            const std::optional<QString> loaded =
                QCoro::waitFor(m_controller->loadFirstSelectedDescription());
            // The loaded text must equal jj's stored description exactly. "(none)" stands for
            // nothing loaded and fails the comparison.
            QCOMPARE(loaded.value_or(QStringLiteral("(none)")), held);
            // Saved as it was loaded, it is not written again.
            m_jj->clear();
            // Passing the loaded text tells the controller that nothing changed.
            QCoro::waitFor(m_controller->describeFirstSelected(held, loaded));
            QVERIFY(m_jj->commands().isEmpty());
            QCOMPARE(stored(change->changeId()), held);
        }

        // jj would store the text before a NUL and drop the rest.
        const QString nul = QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after");
        // Describing and committing each refuse the text before running jj: two alerts, no
        // commands.
        QCoro::waitFor(m_controller->describeFirstSelected(nul, QString()));
        QCoro::waitFor(m_controller->commit(nul));
        QVERIFY(m_jj->commands().isEmpty());
        QCOMPARE(m_alerts->alerts.size(), 2);
        for (const AlertRecorder::Alert &alert : std::as_const(m_alerts->alerts))
            QCOMPARE(alert.informative,
                     QStringLiteral("The description holds a NUL character, which jj cannot "
                                    "store. Remove it and try again."));
        m_alerts->alerts.clear();
    }

    void marksAreNoIds()
    {
        write(QStringLiteral("a.txt"), "a\n");
        commit(QStringLiteral("Base"));
        jj({QStringLiteral("bookmark"), QStringLiteral("create"), QStringLiteral("-r"),
            QStringLiteral("@-"), QStringLiteral("main")});
        // A git branch whose name jj quotes.
        QProcess::execute(QStringLiteral("git"),
                          {QStringLiteral("-C"), m_path, QStringLiteral("branch"),
                           QStringLiteral("fix(ui)"), QStringLiteral("HEAD")});
        // A divergent change and a conflicted bookmark: two operations from one start.
        jj({QStringLiteral("new"), QStringLiteral("-m"), QStringLiteral("Work")});
        // The operation after "Work" is recorded, so that two changes made from it diverge.
        const QString operation =
            jj({QStringLiteral("op"), QStringLiteral("log"), QStringLiteral("--no-graph"),
                QStringLiteral("-n1"), QStringLiteral("-T"), QStringLiteral("id.short()")});
        jj({QStringLiteral("describe"), QStringLiteral("-m"), QStringLiteral("A")});
        jj({QStringLiteral("bookmark"), QStringLiteral("set"), QStringLiteral("main"),
            QStringLiteral("-r"), QStringLiteral("@")});
        // --at-op runs from the recorded operation. Describing "B" there gives "Work" a second
        // commit, and moving `main` to the root conflicts with the move to `@`.
        jj({QStringLiteral("--at-op"), operation, QStringLiteral("describe"), QStringLiteral("-m"),
            QStringLiteral("B")});
        jj({QStringLiteral("--at-op"), operation, QStringLiteral("bookmark"), QStringLiteral("set"),
            QStringLiteral("main"), QStringLiteral("--allow-backwards"), QStringLiteral("-r"),
            QStringLiteral("root()")});

        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        QCOMPARE(records(m_controller->repo().changes), expectedList(QStringLiteral("::")));
        const QList<ChangePtr> changes = m_controller->repo().changes;
        QVERIFY(changes[0]->isDivergent());
        // The two divergent rows share one change id and differ in commit.
        QCOMPARE(changes[0]->changeId(), changes[1]->changeId());
        // Each of the two commits is the one its row names.
        for (int row : {0, 1}) {
            const QString commitId = changes[row]->commitHash();
            QCoro::waitFor(changes[row]->show(folder()));
            // show fills in the full hash, which starts with the short hash the row had.
            QVERIFY(changes[row]->commitHash().startsWith(commitId));
            QCOMPARE(changes[row]->description(), stored(commitId).trimmed());
            QVERIFY(!QCoro::waitFor(changes[row]->diff(folder())).startsWith(u'E'));
        }

        const QList<Bookmark> bookmarks = QCoro::waitFor(m_controller->listBookmarks());
        QStringList names;
        for (const Bookmark &bookmark : bookmarks) {
            names.append(bookmark.name);
            // No bookmark row's change id starts with "(", as jj's marks in place of an id do.
            QVERIFY(!bookmark.latestChange->changeId().startsWith(u'('));
        }
        // Names sorted: "fix(ui)" before "main".
        QCOMPARE(names, (QStringList{QStringLiteral("fix(ui)"), QStringLiteral("main")}));
        // A conflicted bookmark names no single change, so its change id is empty.
        QVERIFY(bookmarks[1].latestChange->changeId().isEmpty()); // conflicted
        // The quoted name is quoted again where jj reads it as a revset.
        QCoro::waitFor(m_controller->loadChanges(SidebarSelection::bookmark(bookmarks[0])));
        QCOMPARE(records(m_controller->repo().changes),
                 expectedList(QStringLiteral("ancestors(\"fix(ui)\")")));
    }

    void remotesAndTrackedBookmarks()
    {
        write(QStringLiteral("a.txt"), "a\n");
        commit(QStringLiteral("Tip"));
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        // Row 0 is the working copy, so row 1 is "Tip".
        const ChangePtr tip = m_controller->repo().changes[1];
        m_controller->modifyRepo([&](Repo &repo) { repo.selectedChanges = ChangeSet{tip}; });
        // addBookmark gives back the bookmark it made, on the selected change.
        QCOMPARE(QCoro::waitFor(m_controller->addBookmark(QStringLiteral("feature"))).latestChange,
                 tip);
        QCoro::waitFor(m_controller->addBookmark(QStringLiteral("old-topic")));

        // A second remote whose name looks like an option.
        const QString bare = m_jj->workspace() + QStringLiteral("/remotes/origin.git");
        QDir().mkpath(bare);
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"),
                                                  QStringLiteral("--bare"), bare});
        const Remote origin =
            QCoro::waitFor(m_controller->addRemote(QStringLiteral("origin"), bare));
        QCOMPARE(origin.name, QStringLiteral("origin"));
        // A remote whose name starts with '-' must still reach jj as a name, not as an option.
        QCoro::waitFor(m_controller->addRemote(QStringLiteral("-backup"), bare));
        const QList<Remote> remotes = QCoro::waitFor(m_controller->listRemotes());
        QCOMPARE(remotes.size(), 2);
        // Remotes are listed by name: "-backup" sorts before "origin".
        QCOMPARE(remotes[0].name, QStringLiteral("-backup"));
        QCOMPARE(remotes[1].name, QStringLiteral("origin"));
        QVERIFY(remotes[1].url.toLocalFile().endsWith(QStringLiteral("/remotes/origin.git")));

        for (const QString &name : {QStringLiteral("feature"), QStringLiteral("old-topic")}) {
            QCoro::waitFor(m_controller->trackBookmark(name, origin));
            // Each bookmark is tracked on origin and pushed there, so origin holds it.
            QCoro::waitFor(m_controller->push(tip->revision(), name, origin));
        }
        // Deleted here only. It is still listed from origin, with no local change.
        jj({QStringLiteral("bookmark"), QStringLiteral("delete"), QStringLiteral("old-topic")});
        const QList<Bookmark> bookmarks = QCoro::waitFor(m_controller->listBookmarks());
        QCOMPARE(bookmarks.size(), 2);
        QCOMPARE(bookmarks[0].name, QStringLiteral("feature"));
        QCOMPARE(bookmarks[0].latestChange->changeId(), tip->changeId());
        QCOMPARE(bookmarks[0].latestChange->commitHash(), tip->commitHash());
        QCOMPARE(bookmarks[0].latestChange->description(), QStringLiteral("Tip"));
        QCOMPARE(bookmarks[1].name, QStringLiteral("old-topic"));
        QVERIFY(bookmarks[1].latestChange->changeId().isEmpty()); // deleted here

        QCoro::waitFor(m_controller->pull());
        // A pull ends with exactly `jj git fetch`, no other arguments.
        QCOMPARE(m_jj->commands().last(), testing::argv({"git", "fetch"}));
    }

    void commitDescribesTheCommittedChangeWhereverItIsListed()
    {
        write(QStringLiteral("a.txt"), "a\n");
        commit(QStringLiteral("Base"));
        jj({QStringLiteral("bookmark"), QStringLiteral("create"), QStringLiteral("-r"),
            QStringLiteral("@-"), QStringLiteral("main")});
        const QList<Bookmark> bookmarks = QCoro::waitFor(m_controller->listBookmarks());
        // `main` is at "Base", so its list is "Base" and the root.
        QCoro::waitFor(m_controller->loadChanges(SidebarSelection::bookmark(bookmarks.value(0))));
        const QStringList shown = testing::changeIds(m_controller->repo().changes);
        QCOMPARE(shown.size(), 2);

        // The bookmark's list holds neither the committed change nor the new working copy.
        write(QStringLiteral("b.txt"), "b\n");
        QCoro::waitFor(m_controller->commit(QStringLiteral("Second")));
        // The commit is stored on the new working copy's parent, with jj's trailing newline.
        QCOMPARE(stored(QStringLiteral("@-")), QStringLiteral("Second\n"));
        // The bookmark's list keeps its rows, and "Base" its description, since neither new change
        // is an ancestor of `main`.
        QCOMPARE(testing::changeIds(m_controller->repo().changes), shown);
        QCOMPARE(m_controller->repo().changes[0]->description(), QStringLiteral("Base"));

        // All Changes with a change above the working copy.
        makeSideChangeAboveTheWorkingCopy();
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        // The working copy has a file, so it shows no "(empty)" mark.
        QCOMPARE(descriptionOfRow(QStringLiteral("@")), QStringLiteral("(no description set)"));
        QCoro::waitFor(m_controller->commit(QStringLiteral("Third")));
        // The new working copy on top, the rest as listed before: what jj lists, maybe in
        // another order.
        QStringList ids = testing::changeIds(m_controller->repo().changes);
        // After a commit the new working copy is on top. The sorted comparison allows the rest in
        // any order.
        QCOMPARE(ids.first(), jjAt(QStringLiteral("@"), QStringLiteral("change_id.shortest(8)")));
        QStringList expected = listedIds();
        ids.sort();
        expected.sort();
        QCOMPARE(ids, expected);
        QCOMPARE(descriptionOfRow(QStringLiteral("@-")), QStringLiteral("Third"));
        QCOMPARE(descriptionOfRow(QStringLiteral("description(Side)")),
                 QStringLiteral("(empty) Side"));
    }

    void pushPointsTheBookmarkAtTheWorkingCopysParent()
    {
        write(QStringLiteral("a.txt"), "a\n");
        commit(QStringLiteral("Base"));
        write(QStringLiteral("b.txt"), "b\n");
        commit(QStringLiteral("Tip"));
        jj({QStringLiteral("bookmark"), QStringLiteral("create"), QStringLiteral("-r"),
            QStringLiteral("@--"), QStringLiteral("main")});
        const QString bare = m_jj->workspace() + QStringLiteral("/remotes/origin.git");
        QDir().mkpath(bare);
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"),
                                                  QStringLiteral("--bare"), bare});
        QCoro::waitFor(m_controller->addRemote(QStringLiteral("origin"), bare));
        makeSideChangeAboveTheWorkingCopy();
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        QCoro::waitFor(m_controller->loadBookmarksAndRemotes());
        m_controller->selectFirstBookmarkAndRemote();
        // The side change, the working copy, "Tip", "Base" and the root: five rows.
        QCOMPARE(m_controller->repo().changes.size(), 5);

        QCoro::waitFor(m_controller->pushCurrentBookmark());
        const QString tip = jjAt(QStringLiteral("@-"), QStringLiteral("commit_id"));
        // The push moved `main` from "Base" to the working copy's parent, "Tip".
        QCOMPARE(jjAt(QStringLiteral("main"), QStringLiteral("commit_id")), tip);
        auto pushed = [&] {
            QProcess git;
            git.start(QStringLiteral("git"), {QStringLiteral("--git-dir"), bare,
                                              QStringLiteral("rev-parse"), QStringLiteral("main")});
            git.waitForFinished();
            return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(pushed(), tip);
        QVERIFY(m_alerts->alerts.isEmpty());

        // A working copy with two parents names no one change to push: jj says so, and
        // nothing is pushed.
        jj({QStringLiteral("new"), QStringLiteral("@-"), QStringLiteral("description(Side)")});
        m_jj->clear();
        QCoro::waitFor(m_controller->pushCurrentBookmark());
        QCOMPARE(m_alerts->alerts.size(), 1);
        QVERIFY(m_alerts->alerts[0].informative.contains(QStringLiteral("more than one")));
        for (const QStringList &command : m_jj->commands())
            QVERIFY(command.mid(0, 2) != testing::argv({"git", "push"}));
        QCOMPARE(pushed(), tip);
        m_alerts->alerts.clear();
    }

    void pushNeverRewindsWhatACollaboratorPushed()
    {
        write(QStringLiteral("a.txt"), "a\n");
        commit(QStringLiteral("Base"));
        const QString bare = m_jj->workspace() + QStringLiteral("/remotes/origin.git");
        QDir().mkpath(bare);
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"),
                                                  QStringLiteral("--bare"), bare});
        // A bookmark made here, as the push dialog makes one, is pushed.
        QCoro::waitFor(m_controller->addCurrentBookmark(QStringLiteral("main")));
        QCoro::waitFor(m_controller->addCurrentRemote(QStringLiteral("origin"), bare));
        QCoro::waitFor(m_controller->pushCurrentBookmark());
        auto pushed = [&] {
            QProcess git;
            git.start(QStringLiteral("git"),
                      {QStringLiteral("--git-dir"), bare, QStringLiteral("log"),
                       QStringLiteral("--format=%s"), QStringLiteral("main")});
            git.waitForFinished();
            return QString::fromUtf8(git.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        };
        QCOMPARE(pushed(), QStringList{QStringLiteral("Base")});

        // A collaborator pushes two commits on main from a clone of their own; the user
        // pulls them.
        const QString other = m_jj->workspace() + QStringLiteral("/other");
        auto there = [&](const QStringList &arguments) {
            int exitCode = -1;
            testing::runJj(other, arguments, &exitCode);
            QCOMPARE(exitCode, 0);
        };
        // A second clone of the same remote stands for the collaborator's own copy.
        testing::runJj(m_jj->workspace(),
                       {QStringLiteral("git"), QStringLiteral("clone"), bare, other});
        there({QStringLiteral("bookmark"), QStringLiteral("track"), QStringLiteral("main@origin")});
        there({QStringLiteral("new"), QStringLiteral("main")});
        for (const QString &message : {QStringLiteral("Two"), QStringLiteral("Three")}) {
            testing::writeFile(other + u'/' + message, "x\n");
            there({QStringLiteral("commit"), QStringLiteral("-m"), message});
        }
        there({QStringLiteral("bookmark"), QStringLiteral("set"), QStringLiteral("main"),
               QStringLiteral("-r"), QStringLiteral("@-")});
        there({QStringLiteral("git"), QStringLiteral("push")});
        const QStringList collaborators{QStringLiteral("Three"), QStringLiteral("Two"),
                                        QStringLiteral("Base")};
        // Newest first: the collaborator's two commits on top of "Base".
        QCOMPARE(pushed(), collaborators);
        QCoro::waitFor(m_controller->pull());

        // Pushed from a working copy on another line, and from one moved back to what the
        // collaborator built on: jj refuses to move the bookmark, and nothing is pushed.
        write(QStringLiteral("side.txt"), "side\n");
        // The new commit sits beside "Three" (sideways). `main-` below puts the working copy's
        // parent behind `main` (backwards).
        commit(QStringLiteral("Side"));
        m_jj->clear();
        QCoro::waitFor(m_controller->pushCurrentBookmark());
        jj({QStringLiteral("new"), QStringLiteral("main-")});
        QCoro::waitFor(m_controller->pushCurrentBookmark());
        QCOMPARE(m_alerts->alerts.size(), 2);
        for (const auto &alert : std::as_const(m_alerts->alerts))
            QVERIFY2(alert.informative.contains(
                         QStringLiteral("Refusing to move bookmark backwards or sideways")),
                     qPrintable(alert.informative));
        for (const QStringList &command : m_jj->commands())
            QVERIFY(command.mid(0, 2) != testing::argv({"git", "push"}));
        QCOMPARE(pushed(), collaborators);
        // `main` stays at "Three", and the remote is untouched.
        QCOMPARE(jjAt(QStringLiteral("main"), QStringLiteral("description")),
                 QStringLiteral("Three\n"));
        m_alerts->alerts.clear();

        // Built on top of it, the bookmark moves forward and is pushed.
        jj({QStringLiteral("new"), QStringLiteral("main")});
        write(QStringLiteral("four.txt"), "four\n");
        commit(QStringLiteral("Four"));
        QCoro::waitFor(m_controller->pushCurrentBookmark());
        QVERIFY(m_alerts->alerts.isEmpty());
        // "Four" is now on top of the collaborator's three commits.
        QCOMPARE(pushed(), QStringList{QStringLiteral("Four")} + collaborators);
    }

    void textsLikeOptionsReachJj()
    {
        write(QStringLiteral("a.txt"), "a\n");
        // Texts that start with '-' must reach jj as a message and a bookmark name, not as
        // options.
        QCoro::waitFor(m_controller->commit(QStringLiteral("- fix the thing")));
        QCOMPARE(stored(QStringLiteral("@-")), QStringLiteral("- fix the thing\n"));
        const ChangePtr change = listed(QStringLiteral("@-"));
        QCoro::waitFor(change->describe(QStringLiteral("-m is no option"), folder()));
        QCOMPARE(stored(QStringLiteral("@-")), QStringLiteral("-m is no option\n"));
        m_controller->modifyRepo([&](Repo &repo) { repo.selectedChanges = ChangeSet{change}; });
        QCoro::waitFor(m_controller->addBookmark(QStringLiteral("-x")));
        QCOMPARE(QCoro::waitFor(m_controller->listBookmarks()).value(0).name, QStringLiteral("-x"));
    }

    void operationsLeaveTheWindowAsJjHoldsIt()
    {
        makeHistory();
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        // The rows must match jj's shortest ids after loading and after each operation below.
        QCOMPARE(shownRows(), jjRows());

        // jj drops the empty working copy it leaves for the merge.
        select({QStringLiteral("@-"), QStringLiteral("@--")});
        // Merges the two changes below the working copy.
        QCoro::waitFor(m_controller->merge(m_controller->repo().selectedChanges));
        QCOMPARE(shownRows(), jjRows());
        // Removing the working copy makes a new one.
        select({QStringLiteral("@")});
        QCoro::waitFor(
            m_controller->removeSelectedChanges(RepoController::Removal::selectedAfterwards));
        QCOMPARE(shownRows(), jjRows());
        // The removed working copy is no longer selected.
        QVERIFY(m_controller->repo().selectedChanges.isEmpty());

        write(QStringLiteral("b.txt"), "b\n");
        QCoro::waitFor(m_controller->commit(QStringLiteral("Add b")));
        QCOMPARE(shownRows(), jjRows());
        select({QStringLiteral("@-")});
        QCoro::waitFor(m_controller->describeFirstSelected(QStringLiteral("Add b, described")));
        QCOMPARE(shownRows(), jjRows());
        // QTRY_VERIFY keeps turning the event loop until this holds or times out, so details
        // refreshed after the operation returns can catch up.
        QTRY_VERIFY(detailsAreOfACommitJjHas());
        QCOMPARE(stored(QStringLiteral("@-")), QStringLiteral("Add b, described\n"));
        // Moved below the change it was above.
        const qsizetype row = shownRows().indexOf(jjRows().at(jjRows().indexOf(shownRows().at(1))));
        QCoro::waitFor(m_controller->rebaseAndMoveChanges({row}, row + 2));
        QCOMPARE(shownRows(), jjRows());
        QTRY_VERIFY(detailsAreOfACommitJjHas());
    }

    void rowsShowTheSameTextWhateverFilledThemWithJjsMarks()
    {
        makeHistory();
        // Two changes that set one file apart; the second, rebased onto the first,
        // conflicts.
        jj({QStringLiteral("new"), QStringLiteral("root()"), QStringLiteral("-m"),
            QStringLiteral("Set f to a")});
        // Both changes start at the root and set f to different texts, so rebasing one onto the
        // other conflicts.
        write(QStringLiteral("f"), "a\n");
        const QString a = jjAt(QStringLiteral("@"), QStringLiteral("change_id"));
        jj({QStringLiteral("new"), QStringLiteral("root()"), QStringLiteral("-m"),
            QStringLiteral("Set f to b\n\nwith a body")});
        write(QStringLiteral("f"), "b\n");
        const QString b = jjAt(QStringLiteral("@"), QStringLiteral("change_id"));
        jj({QStringLiteral("new"), QStringLiteral("root()")});
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        // Rows may hold a shortened change id, so a full id is matched by its prefix. An empty
        // pointer means no row.
        const auto row = [this](const QString &id) {
            for (const ChangePtr &change : m_controller->repo().changes)
                if (id.startsWith(change->changeId()))
                    return change;
            return ChangePtr();
        };
        QCoro::waitFor(m_controller->rebase(ChangeSet{row(b)}, row(a)));
        QCoro::waitFor(m_controller->loadChanges(ChangeCategory::allChanges));
        QVERIFY(row(b)->isConflicted());
        QVERIFY(!row(a)->isConflicted());
        // The conflict mark comes first, and only the description's first line is shown.
        QCOMPARE(ChangeListModel::rowText(*row(b)), QStringLiteral("(conflict) Set f to b"));

        // What `jj show` fills in changes no row.
        for (const ChangePtr &change : m_controller->repo().changes) {
            const QString before = ChangeListModel::rowText(*change);
            QCoro::waitFor(change->show(folder()));
            QCOMPARE(ChangeListModel::rowText(*change), before);
        }
        // The empty working copy shows both the empty mark and the placeholder description.
        QCOMPARE(
            ChangeListModel::rowText(*row(jjAt(QStringLiteral("@"), QStringLiteral("change_id")))),
            QStringLiteral("(empty) (no description set)"));
    }

    void pinnedDisplaySettingsWin()
    {
        makeHistory();
        jj({QStringLiteral("bookmark"), QStringLiteral("create"), QStringLiteral("-r"),
            QStringLiteral("@--"), QStringLiteral("main")});
        // Loads every category, shows every change of the last one and lists the bookmarks,
        // gathering one comparable line per record.
        auto readAll = [this] {
            // Records of the commits already listed would be kept from the last read.
            m_controller->setChanges({});
            QStringList all;
            for (const ChangeCategory category : allChangeCategories) {
                QCoro::waitFor(m_controller->loadChanges(category));
                all += records(m_controller->repo().changes);
            }
            for (const ChangePtr &change : m_controller->repo().changes) {
                QCoro::waitFor(change->show(folder()));
                all += describeRecord(change);
            }
            for (const Bookmark &bookmark : QCoro::waitFor(m_controller->listBookmarks()))
                all += bookmark.name + u'|' + describeRecord(bookmark.latestChange);
            return all;
        };
        // Read under the user configuration in place before the swap.
        const QStringList hostile = readAll();
        const QString empty = m_jj->workspace() + QStringLiteral("/empty.toml");
        testing::writeFile(empty, "");
        testing::useUserJjConfig(empty);
        // Read again with an empty user file. The pinned settings must make both reads identical.
        const QStringList plain = readAll();
        // The hostile configuration is put back before the comparison, so a failure leaves it in
        // place.
        testing::useUserJjConfig(testing::hostileJjConfig());
        QCOMPARE(hostile, plain);
    }
};

QTEST_GUILESS_MAIN(TestJjOutput)
#include "tst_jjoutput.moc"
