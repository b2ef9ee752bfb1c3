/*
 * Checks that JujutsuCommand's static builders turn their inputs into the exact argument vectors
 * handed to jj, and that they refuse inputs they cannot pass on. A data-driven table pairs each
 * builder's arguments() with the expected vector, built with testing::argv. Further tests show
 * that change ids are read when arguments() is called rather than when the command is built, that
 * sets keep their own order, and that non-id revisions and NUL-bearing texts yield an empty vector
 * plus a refusal() message.
 */
#include "model/JujutsuCommand.h"

#include <QTest>

#include "support/TestSupport.h"

class TestJujutsuCommand : public QObject {
    Q_OBJECT

private slots:
    // Each row stores two QStringLists, built output and expected output, so one comparison slot
    // covers every builder, including the edge cases around quoting, option-like texts and empty
    // inputs.
    void argumentVectors_data()
    {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");
        using C = JujutsuCommand;
        // Only the bookmark's name reaches the log row below; the change it points at ("x") never
        // appears in the expected vector.
        const Bookmark main{QStringLiteral("main"), testing::makeChange(QStringLiteral("x"))};

        // The repository is created through the Git backend, colocated, and named by the last
        // component of the local path.
        QTest::newRow("createRepo")
            << C::createRepo(QUrl::fromLocalFile(QStringLiteral("/Users/u/work/demo"))).arguments()
            << testing::argv({"git", "init", "--colocate", "demo"});
        // A trailing slash still yields the final directory name, and its space is kept inside the
        // single argument because no shell is involved.
        QTest::newRow("createRepo trailing slash")
            << C::createRepo(QUrl::fromLocalFile(QStringLiteral("/w/my repo/"))).arguments()
            << testing::argv({"git", "init", "--colocate", "my repo"});
        QTest::newRow("logBookmark")
            << C::logBookmark(main).arguments()
            << testing::argv({"log", "--no-graph", "-r", "ancestors(main)"});
        // A name that is no plain symbol is quoted where jj reads it as a revset.
        QTest::newRow("logBookmark with revset syntax")
            << C::logBookmark(Bookmark{QStringLiteral("a|b)\""), testing::makeChange(QString())})
                   .arguments()
            << testing::argv({"log", "--no-graph", "-r", "ancestors(\"a|b)\\\"\")"});
        // Letters, digits and the characters / - . + _ count as a plain symbol here, so the name
        // goes into ancestors() without quotes.
        QTest::newRow("logBookmark of a plain symbol")
            << C::logBookmark(
                   Bookmark{QStringLiteral("x/y-z.1+A_b"), testing::makeChange(QString())})
                   .arguments()
            << testing::argv({"log", "--no-graph", "-r", "ancestors(x/y-z.1+A_b)"});
        // jj's revsets take some letters beyond ASCII bare, but not all.
        QTest::newRow("logBookmark beyond ASCII")
            << C::logBookmark(Bookmark{QStringLiteral("emoji😀"), testing::makeChange(QString())})
                   .arguments()
            << testing::argv({"log", "--no-graph", "-r", "ancestors(\"emoji😀\")"});
        // An id reaches jj as an id, whatever bookmark or tag bears the same name.
        QTest::newRow("show") << C::show(QStringLiteral("qpvuntsm")).arguments()
                              << testing::argv({"show", "exactly(change_id(qpvuntsm), 1)"});
        // The description is printed bare through the template flag, and -r comes before the flags
        // here, unlike the show row.
        QTest::newRow("logDescription")
            << C::logDescription(QStringLiteral("qpvuntsm")).arguments()
            << testing::argv({"log", "-r", "exactly(change_id(qpvuntsm), 1)", "--no-graph", "-T",
                              "description"});
        // A lowercase hex-only revision such as "abc" is wrapped as a commit id, where a k–z id
        // like "qpvuntsm" becomes a change id; exactly(..., 1) holds jj to a single match.
        QTest::newRow("describe")
            << C::describe(QStringLiteral("two\nlines"), QStringLiteral("abc")).arguments()
            << testing::argv({"describe", "-m", "two\nlines", "-r", "exactly(commit_id(abc), 1)"});
        QTest::newRow("diff") << C::diff(QStringLiteral("abc")).arguments()
                              << testing::argv(
                                     {"diff", "-r", "exactly(commit_id(abc), 1)", "--git"});
        // Messages are passed verbatim, with surrounding spaces kept and no trimming.
        QTest::newRow("commit") << C::commit(QStringLiteral("  spaced  ")).arguments()
                                << testing::argv({"commit", "-m", "  spaced  "});
        // An empty message still produces its own empty argument after -m.
        QTest::newRow("empty commit message")
            << C::commit(QString()).arguments() << testing::argv({"commit", "-m", ""});
        // Every change becomes its own revset argument after a single -r.
        QTest::newRow("abandon") << C::abandon({testing::makeChange(QStringLiteral("kk")),
                                                testing::makeChange(QStringLiteral("ll"))})
                                        .arguments()
                                 << testing::argv({"abandon", "-r", "exactly(change_id(kk), 1)",
                                                   "exactly(change_id(ll), 1)"});
        // With no changes, the expected vector still ends with the -r flag.
        QTest::newRow("abandon empty")
            << C::abandon({}).arguments() << testing::argv({"abandon", "-r"});
        // A merge is expressed as a new change whose parents are all given revisions, with the
        // fixed message "Merge".
        QTest::newRow("merge") << C::merge({testing::makeChange(QStringLiteral("kk")),
                                            testing::makeChange(QStringLiteral("ll"))})
                                      .arguments()
                               << testing::argv({"new", "-r", "exactly(change_id(kk), 1)",
                                                 "exactly(change_id(ll), 1)", "-m", "Merge"});
        QTest::newRow("merge empty")
            << C::merge({}).arguments() << testing::argv({"new", "-r", "-m", "Merge"});
        // Two distinct change objects with the same id yield one revision, so duplicates are
        // dropped before the arguments are emitted.
        QTest::newRow("merge of one id")
            << C::merge({testing::makeChange(QStringLiteral("kk")),
                         testing::makeChange(QStringLiteral("kk"))})
                   .arguments()
            << testing::argv({"new", "-r", "exactly(change_id(kk), 1)", "-m", "Merge"});
        // Unlike abandon, rebase repeats -r before each source, and the target follows
        // --insert-after.
        QTest::newRow("rebase") << C::rebase({testing::makeChange(QStringLiteral("kk")),
                                              testing::makeChange(QStringLiteral("ll"))},
                                             testing::makeChange(QStringLiteral("tt")))
                                       .arguments()
                                << testing::argv({"rebase", "-r", "exactly(change_id(kk), 1)", "-r",
                                                  "exactly(change_id(ll), 1)", "--insert-after",
                                                  "exactly(change_id(tt), 1)"});
        // With no sources, rebase leaves out -r entirely and keeps only the target.
        QTest::newRow("rebase empty")
            << C::rebase({}, testing::makeChange(QStringLiteral("tt"))).arguments()
            << testing::argv({"rebase", "--insert-after", "exactly(change_id(tt), 1)"});
        QTest::newRow("addBookmark")
            << C::addBookmark(QStringLiteral("feature")).arguments()
            << testing::argv({"bookmark", "create", "feature", "-r", "@-"});
        // "@-" passes through unchanged as the revision, while the bookmark-like-an-option row
        // shows a hex id being wrapped as a commit id.
        QTest::newRow("setBookmark")
            << C::setBookmark(QStringLiteral("main"), QStringLiteral("@-")).arguments()
            << testing::argv({"bookmark", "set", "main", "-r", "@-"});
        // The bookmark and remote are joined as name@remote into one argument.
        QTest::newRow("trackBookmark")
            << C::trackBookmark(QStringLiteral("main"), QStringLiteral("origin")).arguments()
            << testing::argv({"bookmark", "track", "main@origin"});
        QTest::newRow("addRemote")
            << C::addRemote(QStringLiteral("origin"), QStringLiteral("file:///srv/r.git"))
                   .arguments()
            << testing::argv({"git", "remote", "add", "origin", "file:///srv/r.git"});
        QTest::newRow("push")
            << C::push(QStringLiteral("origin"), QStringLiteral("main")).arguments()
            << testing::argv({"git", "push", "--remote", "origin", "-b", "main"});
        // Leading and trailing spaces and non-ASCII letters survive in both source and
        // destination.
        QTest::newRow("clone")
            << C::clone(QStringLiteral(" ../rel src "), QStringLiteral("/tmp/dé st")).arguments()
            << testing::argv({"git", "clone", " ../rel src ", "/tmp/dé st"});
        // Texts that begin with "-" reach jj as texts, not as options.
        QTest::newRow("commit message like an option")
            << C::commit(QStringLiteral("- item")).arguments()
            << testing::argv({"commit", "--message=- item"});
        // As with commit, a leading "-" switches from "-m value" to the single "--message=value"
        // form.
        QTest::newRow("description like an option")
            << C::describe(QStringLiteral("-x"), QStringLiteral("abc")).arguments()
            << testing::argv({"describe", "--message=-x", "-r", "exactly(commit_id(abc), 1)"});
        // Here the option-like names are kept separate by a "--" marker before the positional
        // arguments.
        QTest::newRow("names like options")
            << C::addRemote(QStringLiteral("-o"), QStringLiteral("/r")).arguments()
            << testing::argv({"git", "remote", "add", "--", "-o", "/r"});
        // A bookmark name is quoted rather than moved behind "--", so jj reads "-b" as a name.
        QTest::newRow("bookmark like an option")
            << C::setBookmark(QStringLiteral("-b"), QStringLiteral("abc")).arguments()
            << testing::argv({"bookmark", "set", "\"-b\"", "-r", "exactly(commit_id(abc), 1)"});
        // Push uses the "=" forms of both options; the plain row above uses the short -b, but here
        // it becomes --bookmark=.
        QTest::newRow("push names like options")
            << C::push(QStringLiteral("-o"), QStringLiteral("-b")).arguments()
            << testing::argv({"git", "push", "--remote=-o", "--bookmark=-b"});
        QTest::newRow("clone source like an option")
            << C::clone(QStringLiteral("-src"), QStringLiteral("/d")).arguments()
            << testing::argv({"git", "clone", "--", "-src", "/d"});
        QTest::newRow("log") << C::log().arguments() << testing::argv({"log", "--no-graph"});
        QTest::newRow("logAllChanges")
            << C::logAllChanges().arguments() << testing::argv({"log", "--no-graph", "-r", "::"});
        QTest::newRow("logWorkingCopy")
            << C::logWorkingCopy().arguments() << testing::argv({"log", "--no-graph", "-r", "@"});
        QTest::newRow("logMyChanges") << C::logMyChanges().arguments()
                                      << testing::argv({"log", "--no-graph", "-r", "mine()"});
        QTest::newRow("addChange") << C::addChange().arguments() << testing::argv({"new"});
        QTest::newRow("listBookmarks")
            << C::listBookmarks().arguments() << testing::argv({"bookmark", "list"});
        QTest::newRow("listRemotes")
            << C::listRemotes().arguments() << testing::argv({"git", "remote", "list"});
        QTest::newRow("pull") << C::pull().arguments() << testing::argv({"git", "fetch"});
    }

    void argumentVectors()
    {
        // QFETCH reads the current row's columns by name, so these names must match those given to
        // addColumn.
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QCOMPARE(actual, expected);
    }

    // The command keeps the change itself, not a copy of its id: ids changed after building show
    // up in later arguments() calls.
    void changeIdsAreReadWhenTheArgumentsAreMade()
    {
        const ChangePtr target = testing::makeChange(QStringLiteral("oo"));
        const JujutsuCommand command =
            JujutsuCommand::rebase({testing::makeChange(QStringLiteral("kk"))}, target);
        // The target was "oo" when the command was built, yet the last argument names "nn".
        target->setChangeId(QStringLiteral("nn"));
        QCOMPARE(command.arguments().last(), QStringLiteral("exactly(change_id(nn), 1)"));
        // A divergent change is named by the commit its row stands for.
        target->setCommitHash(QStringLiteral("0123abcd"));
        // Once marked divergent, the change is named by its commit hash instead, since its change
        // id alone may match more than one commit.
        target->setDivergent(true);
        QCOMPARE(command.arguments().last(), QStringLiteral("exactly(commit_id(0123abcd), 1)"));
    }

    void setsAreWalkedInTheirOwnOrder()
    {
        // The expected output keeps the insertion order zz, kk, mm rather than sorting the ids.
        const ChangeSet set{testing::makeChange(QStringLiteral("zz")),
                            testing::makeChange(QStringLiteral("kk")),
                            testing::makeChange(QStringLiteral("mm"))};
        QCOMPARE(JujutsuCommand::abandon(set).arguments(),
                 testing::argv({"abandon", "-r", "exactly(change_id(zz), 1)",
                                "exactly(change_id(kk), 1)", "exactly(change_id(mm), 1)"}));
    }

    // Each row is a revision that is neither an all-k–z change id nor an all-hex commit id,
    // including a correct id with extra text, capitals, an option and the empty string.
    void onlyIdsNameChanges_data()
    {
        QTest::addColumn<QString>("revision");
        QTest::newRow("a revset") << "mutable()";
        QTest::newRow("a bookmark's name") << "main";
        QTest::newRow("letters of both kinds") << "abcxyz";
        QTest::newRow("capitals") << "KKKK";
        QTest::newRow("an id with jj's mark") << "qpvuntsm??";
        QTest::newRow("an id and more") << "qpvuntsm | all()";
        QTest::newRow("an option") << "-r";
        QTest::newRow("nothing") << "";
    }

    void onlyIdsNameChanges()
    {
        QFETCH(QString, revision);
        using C = JujutsuCommand;
        // The same text is used both as a raw revision and as a change's id, so refusal is checked
        // on both input paths.
        const ChangePtr change = testing::makeChange(revision);
        const ChangePtr good = testing::makeChange(QStringLiteral("kk"));
        // Every builder that takes a revision is listed, with the bad value placed in each
        // position: among several changes, as a rebase source and as a rebase target.
        const QList<JujutsuCommand> commands{C::show(revision),
                                             C::logDescription(revision),
                                             C::describe(QStringLiteral("text"), revision),
                                             C::diff(revision),
                                             C::abandon({good, change}),
                                             C::merge({change, good}),
                                             C::rebase({change}, good),
                                             C::rebase({good}, change),
                                             C::setBookmark(QStringLiteral("main"), revision)};
        for (const JujutsuCommand &command : commands) {
            // A refused command has no arguments at all, so it cannot be run by mistake.
            QVERIFY(command.arguments().isEmpty());
            QCOMPARE(command.refusal().value_or(QString()),
                     QStringLiteral("\u201c%1\u201d is neither a change id nor a commit id, so "
                                    "jj was not run.")
                         .arg(revision));
        }
        // These two rows confirm that a pure hex string and a pure k–z string are accepted.
        QVERIFY(!C::show(QStringLiteral("0123abcdef")).refusal());
        QVERIFY(!C::show(QStringLiteral("kkkkzzzz")).refusal());
    }

    void textsHoldingNulAreRefused()
    {
        using C = JujutsuCommand;
        // The NUL sits in the middle of the text, so a check that looked only at the ends would
        // miss it.
        const QString nul = QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after");
        for (const JujutsuCommand &command :
             {C::commit(nul), C::describe(nul, QStringLiteral("kkkk"))}) {
            QVERIFY(command.arguments().isEmpty());
            QCOMPARE(command.refusal().value_or(QString()),
                     QStringLiteral("The description holds a NUL character, which jj cannot "
                                    "store. Remove it and try again."));
        }
        // A bookmark name with NUL is refused too, though its message is not checked here.
        QVERIFY(C::addBookmark(nul).refusal());
        // The same text with a space in place of the NUL passes, so the refusal comes from the NUL
        // alone.
        QVERIFY(!C::commit(QStringLiteral("before after")).refusal());
    }
};

// Runs the tests under QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestJujutsuCommand)
#include "tst_jujutsucommand.moc"
