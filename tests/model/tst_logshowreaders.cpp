/*
 * Checks the readers of jj log and show output. parseChanges reads log output as two-line entries
 * (a header, then a description) into a list of ChangePtr, and readLogHeader exposes one header's
 * flags. Change::readShowOutput fills a Change from show output and returns the description it
 * wrote. readByTheRules restates the log rules as regular expressions, and a seeded random test
 * compares parseChanges with it field by field through textsOf. The show tests check the labels,
 * the author name, the time stamp taken from the trailing parenthesised text, and the description
 * block, which ends at file sections. Missing parts must leave fields as they were, and only the
 * fields that are written are signalled through ChangeRegistrar::written.
 */
#include "model/Change.h"
#include "model/LogReader.h"
#include "model/ShowReader.h"
#include "model/Text.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The log's reading rules spelt out as patterns, to hold the reader to them: each change
// as its id, author, time stamp, commit id, description and divergence mark.
QList<QStringList> readByTheRules(const QString &output)
{
    // DotMatchesEverythingOption lets "." match every character, which matters because lines are
    // split only at LF and may still hold "\r" or other line breaks.
    const auto pattern = [](const char *text) {
        return QRegularExpression(QString::fromUtf8(text),
                                  QRegularExpression::DotMatchesEverythingOption);
    };
    // A root line is a run of z's, "root()" and a run of zeros, with any text after a blank
    // ignored; it captures the id and the commit.
    static const QRegularExpression root = pattern("^(z+) root\\(\\) (0+)(?: .*)?$");
    static const QRegularExpression header =
        pattern("^([k-z]+)(\\?\\?)? (?:(.*) )?([+-]?[0-9]{4,}-[0-9]{2}-[0-9]{2} "
                "[0-9]{2}:[0-9]{2}:[0-9]{2})(?: .*)? ([0-9a-f]+)(?: conflict)?$");
    // The empty group keeps the commit at group 5 and leaves the time stamp empty, and the greedy
    // author takes all text between the id and the final hex word.
    static const QRegularExpression noTimestamp =
        pattern("^([k-z]+)(\\?\\?)? (?:(.*) )?()([0-9a-f]+)(?: conflict)?$");
    QList<QStringList> changes;
    // Removing the last piece undoes the one that split makes after a final LF or for empty input:
    // "a\n" gives ["a", ""], then ["a"], and "" gives [].
    QStringList lines = output.split(u'\n');
    if (output.isEmpty() || output.endsWith(u'\n'))
        lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The root is tested first and takes one line, with no description line consumed.
        if (const QRegularExpressionMatch match = root.match(lines[i]); match.hasMatch()) {
            changes.append(
                {match.captured(1), QString(), QString(), match.captured(2), QString(), QString()});
            continue;
        }
        QRegularExpressionMatch match = header.match(lines[i]);
        if (!match.hasMatch())
            match = noTimestamp.match(lines[i]);
        // The next line is consumed as the description even when neither pattern matched, so a
        // line that is no header is dropped together with the line after it. A header on the last
        // line gets an empty description.
        const QString description = i + 1 < lines.size() ? lines[++i] : QString();
        if (!match.hasMatch())
            continue;
        const bool divergent = match.hasCaptured(2);
        QString author = match.captured(3);
        // "hidden " is stripped only when something follows it. An author that is just "hidden" (6
        // characters) stays as it is, and "hidden hidden" becomes "hidden".
        if (!divergent && author.size() > 7 && author.startsWith(QStringLiteral("hidden ")))
            author.remove(0, 7);
        // The fields are appended in the same order that textsOf returns.
        changes.append({match.captured(1), author, match.captured(4), match.captured(5),
                        description, divergent ? QStringLiteral("divergent") : QString()});
    }
    return changes;
}

// Puts a parsed change into the same six-field form as readByTheRules, so that whole entries can
// be compared at once.
QStringList textsOf(const Change &change)
{
    return {change.changeId(),    change.author(),
            change.timestamp(),   change.commitHash(),
            change.description(), change.isDivergent() ? QStringLiteral("divergent") : QString()};
}

} // namespace

class TestLogShowReaders : public QObject {
    Q_OBJECT

private slots:
    // The words "a b*" between the time stamp and the commit end up in no field.
    void logFields()
    {
        const QList<ChangePtr> c = parseChanges(
            QStringLiteral("rlvkpnrz test.user@example.com 2001-02-03 08:05:09 a b* 7d980be7\n"
                           "a description\n"
                           "zzzzzzzz root() 00000000\n"));
        QCOMPARE(c.size(), 2);
        QCOMPARE(c[0]->changeId(), QStringLiteral("rlvkpnrz"));
        QCOMPARE(c[0]->author(), QStringLiteral("test.user@example.com"));
        QCOMPARE(c[0]->timestamp(), QStringLiteral("2001-02-03 08:05:09"));
        QCOMPARE(c[0]->commitHash(), QStringLiteral("7d980be7"));
        QCOMPARE(c[0]->description(), QStringLiteral("a description"));
        QVERIFY(c[0]->changedText().isEmpty());
        // The root prints one line, with no author or time.
        QCOMPARE(c[1]->changeId(), QStringLiteral("zzzzzzzz"));
        QCOMPARE(c[1]->author(), QString());
        QCOMPARE(c[1]->timestamp(), QString());
        QCOMPARE(c[1]->commitHash(), QStringLiteral("00000000"));
        QCOMPARE(c[1]->description(), QString());
    }

    // Marks appear after the id and after a bookmark, "(no email set)" stands as the author,
    // "hidden" comes before an author, and the root line ends in extra text.
    void logMarksAreNoFields()
    {
        const QList<ChangePtr> c = parseChanges(QStringLiteral(
            "qpvuntsm?? (no email set) 2001-02-03 08:05:09 main?? \"fix(ui)\" 5d3c1e2a conflict\n"
            "Subject with\u2028a line separator, \u0085 NEL, \v VT and \f FF\n"
            "kkmpptxz hidden a@b.c 2001-02-03 08:05:10 git_head() cafe 0123abcd\n"
            "(empty) (no description set)\n"
            "zzzzzzzz root() 00000000 rootmark\n"));
        QCOMPARE(c.size(), 3);
        QCOMPARE(c[0]->changeId(), QStringLiteral("qpvuntsm"));
        QVERIFY(c[0]->isDivergent());
        QCOMPARE(c[0]->author(), QStringLiteral("(no email set)"));
        QCOMPARE(c[0]->timestamp(), QStringLiteral("2001-02-03 08:05:09"));
        QCOMPARE(c[0]->commitHash(), QStringLiteral("5d3c1e2a"));
        // Only "\n" ends a line: the other line breaks of Unicode are the subject's own.
        QCOMPARE(c[0]->description(),
                 QStringLiteral("Subject with\u2028a line separator, \u0085 NEL, \v VT and \f FF"));
        QCOMPARE(c[1]->changeId(), QStringLiteral("kkmpptxz"));
        QVERIFY(!c[1]->isDivergent());
        // The "hidden" word is not part of the author.
        QCOMPARE(c[1]->author(), QStringLiteral("a@b.c"));
        QCOMPARE(c[1]->commitHash(), QStringLiteral("0123abcd"));
        QCOMPARE(c[2]->changeId(), QStringLiteral("zzzzzzzz"));
        QCOMPARE(c[2]->commitHash(), QStringLiteral("00000000"));

        // readLogHeader returns an optional LogHeader whose flags report the marks that
        // parseChanges strips from the fields.
        const std::optional<LogHeader> conflicted = readLogHeader(
            QStringLiteral("qpvuntsm?? (no email set) 2001-02-03 08:05:09 5d3c1e2a conflict"));
        QVERIFY(conflicted && conflicted->conflict && conflicted->divergent);
        const std::optional<LogHeader> hidden =
            readLogHeader(QStringLiteral("kkmpptxz hidden a@b.c 2001-02-03 08:05:10 0123abcd"));
        QVERIFY(hidden && hidden->hidden && !hidden->conflict && !hidden->root);
    }

    // jj writes the e-mail as it is: whatever it holds, the parts around it stay put.
    void logAuthorsAreReadWhole_data()
    {
        // Each row is an author that holds text shaped like other parts of a header, which must
        // still be read whole.
        QTest::addColumn<QString>("author");
        QTest::newRow("blanks") << "\"a b\"@example.com";
        QTest::newRow("tab") << "a\tb@x";
        QTest::newRow("no-break space") << "a\u00a0b@x";
        QTest::newRow("parenthesis") << "a(b@x";
        QTest::newRow("angle and parenthesis") << "b@x> (2023-11-14 22:13:25";
        QTest::newRow("a time stamp and a commit id") << "x 2020-01-01 10:00:00 abcdef y";
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("root()") << "root()";
        QTest::newRow("the root's header") << "zzzzzzzz root() 00000000";
        QTest::newRow("conflict") << "conflict";
        QTest::newRow("a blank") << " ";
    }

    void logAuthorsAreReadWhole()
    {
        QFETCH(QString, author);
        const QString header =
            QStringLiteral("kxyz ") + author + QStringLiteral(" 2001-02-03 08:05:09 main 0123abcd");
        const QList<ChangePtr> c =
            parseChanges(header + QStringLiteral("\nmutable()\n") + header + u'\n');
        QCOMPARE(c.size(), 2);
        for (const ChangePtr &change : c) {
            QCOMPARE(change->changeId(), QStringLiteral("kxyz"));
            QCOMPARE(change->author(), author);
            QCOMPARE(change->timestamp(), QStringLiteral("2001-02-03 08:05:09"));
            QCOMPARE(change->commitHash(), QStringLiteral("0123abcd"));
        }
        QCOMPARE(c[0]->description(), QStringLiteral("mutable()"));
        // With "hidden" before the author, the flag is set and the author keeps its own text, even
        // when that text is "hidden".
        const QString hidden = QStringLiteral("kxyz hidden ") + author +
                               QStringLiteral(" 2001-02-03 08:05:09 0123abcd");
        QCOMPARE(readLogHeader(hidden)->author, author);
        QVERIFY(readLogHeader(hidden)->hidden);
    }

    void entriesAreTwoLinesWhateverTheySay()
    {
        // A description shaped like the root's header or like another change's is that
        // change's description; a header that is no change's is left out with its
        // description, and the next entry is read where it stands.
        const QList<ChangePtr> c =
            parseChanges(QStringLiteral("qxsp root() 2001-02-03 08:05:09 6c4fa2c1\n"
                                        "zzzzzzzz root() 00000000\n"
                                        "mutable() a@b 2001-02-03 08:05:09 0123abcd\n"
                                        "kkkk a@b 2001-02-03 08:05:09 abcd\n"
                                        "kkkk a@b 2001-02-03 08:05:09 not-hex\n"
                                        "description\n"
                                        "wmpp a@b 2001-02-03 08:05:09 63732456\n"
                                        "kkkk a@b 2001-02-03 08:05:09 abcd\n"
                                        "KKKK a@b 2001-02-03 08:05:09 abcd\n"
                                        "\n"
                                        "zzzzzzzz root() 00000000\n"));
        // "qxsp" is no root, since the id is not all z's, so "root()" is its author. "mutable()"
        // is no id, so it is dropped with the line after it. "not-hex" fails, taking "description"
        // along, and "KKKK" is uppercase, taking the empty line along.
        QCOMPARE(testing::changeIds(c), QStringList({"qxsp", "wmpp", "zzzzzzzz"}));
        QCOMPARE(c[0]->author(), QStringLiteral("root()"));
        QCOMPARE(c[0]->description(), QStringLiteral("zzzzzzzz root() 00000000"));
        QCOMPARE(c[1]->description(), QStringLiteral("kkkk a@b 2001-02-03 08:05:09 abcd"));
        QCOMPARE(c[2]->commitHash(), QStringLiteral("00000000"));
    }

    void logEdgeCases()
    {
        // Empty input and a lone LF both hold no entries.
        QVERIFY(parseChanges(QString()).isEmpty());
        QVERIFY(parseChanges(QStringLiteral("\n")).isEmpty());

        // A header on the last line has no description.
        const ChangePtr last =
            parseChanges(QStringLiteral("kkkk a@b 2001-02-03 08:05:09 abcd")).first();
        QCOMPARE(last->description(), QString());
        // Years beyond four digits, and before year 0.
        QCOMPARE(parseChanges(QStringLiteral("kkkk a@b +12001-02-03 08:05:09 abcd\nd"))
                     .first()
                     ->timestamp(),
                 QStringLiteral("+12001-02-03 08:05:09"));
        QCOMPARE(parseChanges(QStringLiteral("kkkk a@b -0001-02-03 08:05:09 abcd\nd"))
                     .first()
                     ->timestamp(),
                 QStringLiteral("-0001-02-03 08:05:09"));
        // Without a time stamp, all between the ids is the author's.
        const ChangePtr untimed = parseChanges(QStringLiteral("kkkk a b abcd\nd")).first();
        QCOMPARE(untimed->author(), QStringLiteral("a b"));
        // Only the no-time-stamp pattern matches here, so the timestamp is empty.
        QCOMPARE(untimed->timestamp(), QString());
    }

    // Random logs must be read exactly as readByTheRules reads them, with the same count and all
    // six fields of every entry.
    void logReadingFollowsTheRulesOnArbitraryText()
    {
        // jj's marks and words of every kind, and every separator.
        const QStringList pieces{"kxyz",     "qp",         "??",
                                 "hidden",   "root()",     "zzzz",
                                 "0000",     "abc1",       "cafe",
                                 "conflict", "2001-02-03", "08:05:09",
                                 "1",        "-",          ":",
                                 "(no",      "set)",       "@",
                                 "\u00e9",   "\U0001F600", "2001-02-03 08:05:09"};
        // The unsigned five-digit year matches the time-stamp shape, "1-2001-..." does not, and
        // the empty entry leaves the header without a time.
        const QStringList timestamps{"2001-02-03 08:05:09 ",   "+12001-02-03 08:05:09 ",
                                     "-0001-02-03 08:05:09 ",  "12001-02-03 08:05:09 ",
                                     "1-2001-02-03 08:05:09 ", ""};
        // The ASCII blank is listed four times, so most separators are ordinary blanks.
        const QList<QChar> separators{u' ',  u' ',        u' ',        u' ',         u'\t',
                                      u'\r', QChar(0x0B), QChar(0xA0), QChar(0x2028)};
        QRandomGenerator random(20261209);
        // Builds 1 to "most" words, each of one to three pieces followed by one separator.
        const auto junk = [&](int most) {
            QString text;
            for (int word = random.bounded(most); word >= 0; --word) {
                for (int part = random.bounded(3); part >= 0; --part)
                    text += pieces[random.bounded(pieces.size())];
                text += separators[random.bounded(separators.size())];
            }
            return text;
        };
        for (int round = 0; round < 3000; ++round) {
            QString output;
            const int lines = random.bounded(6);
            for (int line = 0; line < lines; ++line) {
                // Headers of jj's shape around arbitrary authors and names, or anything.
                if (random.bounded(2)) {
                    // Half the lines are built in the header shape, with random text for the
                    // author and the names.
                    output += QStringList{"kxyz", "zzzz", "qp??", "kxyz hidden"}[random.bounded(4)];
                    output += u' ' + junk(4);
                    output += timestamps[random.bounded(timestamps.size())];
                    output += random.bounded(2) ? junk(2) : QString();
                    output += QStringList{"0123abcd", "0000", "cafe conflict"}[random.bounded(3)];
                } else {
                    output += junk(8);
                }
                // One line in four gets no LF and so runs into the next line.
                if (random.bounded(4))
                    output += u'\n';
            }
            const QList<QStringList> expected = readByTheRules(output);
            const QList<ChangePtr> changes = parseChanges(output);
            QCOMPARE(changes.size(), expected.size());
            for (qsizetype i = 0; i < changes.size(); ++i)
                QCOMPARE(textsOf(*changes[i]), expected[i]);
        }
    }

    void logSamples()
    {
        const ChangePtr one =
            parseChanges(testing::sample(QStringLiteral("log-nograph-01.txt"))).first();
        QCOMPARE(one->changeId(), QStringLiteral("rlvkpnrz"));
        QCOMPARE(one->commitHash(), QStringLiteral("7d980be7"));
        QCOMPARE(one->description(), QStringLiteral("a"));
        const ChangePtr merge =
            parseChanges(testing::sample(QStringLiteral("log-nograph-02.txt"))).first();
        QCOMPARE(merge->changeId(), QStringLiteral("mzvwutvl"));
        QCOMPARE(merge->timestamp(), QStringLiteral("2001-02-03 08:05:11"));
        QCOMPARE(merge->commitHash(), QStringLiteral("bafb1ee5"));
        QCOMPARE(merge->description(), QStringLiteral("(empty) merge"));
    }

    // The author keeps only the name before the e-mail, the time stamp comes from the parentheses,
    // and the four-blank indent is removed from the description.
    void showFields()
    {
        Change change;
        change.readShowOutput(
            QStringLiteral("Commit ID: abc123\nChange ID: xyz789\n"
                           "Author   : A Writer <a@example.com> (2024-05-06 07:08:09)\n\n"
                           "    (no description set)\n\n"));
        QCOMPARE(change.commitHash(), QStringLiteral("abc123"));
        QCOMPARE(change.changeId(), QStringLiteral("xyz789"));
        QCOMPARE(change.author(), QStringLiteral("A Writer"));
        QCOMPARE(change.timestamp(), QStringLiteral("2024-05-06 07:08:09"));
        QCOMPARE(change.description(), QStringLiteral("(no description set)"));

        // The time stamp is the parenthesised text that ends the line, whatever the name
        // and the e-mail before it hold.
        change.readShowOutput(QStringLiteral(
            "Commit ID: abc123\nChange ID: xyz789\n"
            "Author   : F> (x <b@x> (2023-11-14 22:13:25> (2024-05-06 07:08:10)\n\n    d\n\n"));
        QCOMPARE(change.timestamp(), QStringLiteral("2024-05-06 07:08:10"));
    }

    void showSamples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("description");
        // Show output carries the full commit id, not a short prefix.
        QTest::newRow("01") << "show-01.txt"
                            << "92e687faa4e5b681937f5a9c47feaa33e6b4892c"
                            << "Test User"
                            << "2001-02-03 08:05:09"
                            << "(no description set)";
        // Blank lines between paragraphs stay in the description, while the indent is removed.
        QTest::newRow("02") << "show-02.txt"
                            << "4329cf7230d7b8229e9c88087cfa2f8aa13a1317"
                            << "Test User"
                            << "2001-02-03 08:05:19"
                            << "Revert \"e\"\n\nThis reverts commit "
                               "51a01d6d8cc48a296cb87f8383b34ade3c050363.";
        // Placeholders for a missing name or e-mail are read whole, and the time stamp is
        // the parenthesised text that ends the author line.
        QTest::newRow("05 root") << "show-05.txt"
                                 << "0000000000000000000000000000000000000000"
                                 << "(no name set)"
                                 << "1970-01-01 11:00:00"
                                 << "(no description set)";
        QTest::newRow("06 bookmarks line") << "show-06.txt"
                                           << "75259df433eebc10b3ad78a9814d6647b764ce28"
                                           << "Test User"
                                           << "2001-02-03 08:05:13"
                                           << "(no description set)";
        QTest::newRow("08 empty change") << "show-08.txt"
                                         << "0f13b5f2ea7fad147c133c81b87d31e7b1b8c564"
                                         << "Test User"
                                         << "2001-02-03 08:05:09"
                                         << "(no description set)";
    }

    void showSamples()
    {
        QFETCH(QString, file);
        const QString output = testing::sample(file);
        Change change;
        change.readShowOutput(output);
        QTEST(change.commitHash(), "commit");
        QTEST(change.author(), "author");
        QTEST(change.timestamp(), "timestamp");
        QTEST(change.description(), "description");
        // Every sample's change id is 32 characters, and it must be the one on the "Change ID: "
        // line.
        QCOMPARE(change.changeId().size(), 32);
        QVERIFY(output.contains(QStringLiteral("Change ID: ") + change.changeId()));
    }

    // Whatever each show sample holds, a commit id and an author must come out of it.
    void everyShowSampleIsReadWithoutCrashing()
    {
        for (const QString &name : testing::sampleNames(QStringLiteral("show-"))) {
            Change change;
            change.readShowOutput(testing::sample(name));
            QVERIFY2(!change.commitHash().isEmpty(), qPrintable(name));
            QVERIFY2(!change.author().isEmpty(), qPrintable(name));
        }
    }

    void missingLabelsLeaveFieldsUnchanged()
    {
        // The Change is built with a registrar so that a QSignalSpy can count every field it
        // writes.
        const auto registrar = std::make_shared<ChangeRegistrar>();
        Change change(Change::Texts{}, registrar);
        change.setAuthor(QStringLiteral("kept"));
        change.setDescription(QStringLiteral("kept too"));
        change.setChangeId(QStringLiteral("id"));
        QSignalSpy spy(registrar.get(), &ChangeRegistrar::written);
        // No author line and no blank line after the header.
        QCOMPARE(change.readShowOutput(QStringLiteral("Commit ID: c1\nChange ID: id\n")),
                 std::nullopt);
        QCOMPARE(change.commitHash(), QStringLiteral("c1"));
        QCOMPARE(change.author(), QStringLiteral("kept"));
        QCOMPARE(change.description(), QStringLiteral("kept too"));
        // Only the commit id was written.
        QCOMPARE(spy.count(), 1);

        change.readShowOutput(QString()); // Nothing at all: every reader fails, nothing breaks.
        QCOMPARE(change.commitHash(), QStringLiteral("c1"));
    }

    // Each row gives the body after the header, the expected description, and the value that
    // readShowOutput is expected to return.
    void descriptionIsTheIndentedBlock_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("written");
        // Indentation beyond the first four blanks stays in the description.
        QTest::newRow("paragraphs and indented lines, no file section")
            << "    Title\n\n    Body\n      indented\n    - item\n\n"
            << "Title\n\nBody\n  indented\n- item"
            << "Title\n\nBody\n  indented\n- item";
        QTest::newRow("file sections of every kind end it")
            << "    Text\n\nAdded executable file b:\n        1: b\nAdded symlink l:\n"
            << "Text"
            << "Text";
        QTest::newRow("conflicts end it") << "    Merge\n\nCreated conflict in f:\n   1: x\n"
                                          << "Merge"
                                          << "Merge";
        // A file-section line that is still indented is part of the description; only the
        // unindented one ends it.
        QTest::newRow("file-section words inside the description stay")
            << "    Notes\n    Added regular file x:\n\nModified regular file a:\n"
            << "Notes\nAdded regular file x:"
            << "Notes\nAdded regular file x:";
        // The "\r" before the LF, no-break spaces and U+2028 are all kept as text.
        QTest::newRow("no-break spaces and line separators are text")
            << "    \u00a0edge\u00a0 in\u00a0side \u2028 \r\n"
            << "\u00a0edge\u00a0 in\u00a0side \u2028 \r"
            << "\u00a0edge\u00a0 in\u00a0side \u2028 \r";
        // The placeholder is stored as the description, but the returned value is empty.
        QTest::newRow("no description") << "    (no description set)\n\n"
                                        << "(no description set)"
                                        << "";
    }

    void descriptionIsTheIndentedBlock()
    {
        QFETCH(QString, body);
        Change change;
        // "Bookmarks: Author" checks that a word like "Author" on another label's line is not read
        // as the author line.
        const std::optional<QString> written =
            change.readShowOutput(QStringLiteral("Commit ID: c\nChange ID: i\nBookmarks: Author\n"
                                                 "Author   : N <e> (t)\nCommitter: N <e> (t)\n\n") +
                                  body);
        QTEST(change.description(), "description");
        // value_or("unread") tells std::nullopt apart from an empty description that was returned.
        QTEST(written.value_or(QStringLiteral("unread")), "written");
    }
};

QTEST_GUILESS_MAIN(TestLogShowReaders)
#include "tst_logshowreaders.moc"
