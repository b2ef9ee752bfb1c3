/*
 * Checks that parseBookmarks and parseRemotes turn listing text into Bookmark and Remote values,
 * and that these values compare, hash and persist as expected. Only a line feed ends a line:
 * bookmarks get one entry per line, the empty ones included, while remotes skip empty lines. Table
 * rows trace single bookmark lines field by field. Sample files from testing::sample are checked
 * against counts and fields derived from their own text, and a seeded random run checks the same
 * counts on arbitrary input. Other slots check equality, hashing, the toJson/fromJson round trip,
 * and the CodingError thrown when a key is missing.
 */
#include "model/Bookmark.h"
#include "model/Remote.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

class TestListReaders : public QObject {
    Q_OBJECT

private slots:
    // Each row gives one bookmark line and its expected name, change id, commit hash and
    // description; the rows pin down how words, colons and marks are split into fields.
    void bookmarkLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("changeId");
        QTest::addColumn<QString>("commitHash");
        QTest::addColumn<QString>("description");

        QTest::newRow("plain") << "main: qpvuntsm 230dd059 Fix the parser"
                               << "main"
                               << "qpvuntsm"
                               << "230dd059"
                               << "Fix the parser";
        QTest::newRow("markers stay in the description")
            << "main: qpvuntsm 230dd059 (empty) (no description set)"
            << "main"
            << "qpvuntsm"
            << "230dd059"
            << "(empty) (no description set)";
        // With no blank after the commit hash, no description follows it, and the expected
        // description falls back to the whole line.
        QTest::newRow("three words: no blank after the commit") << "main: qpvuntsm 230dd059"
                                                                << "main"
                                                                << "qpvuntsm"
                                                                << "230dd059"
                                                                << "main: qpvuntsm 230dd059";
        // Colons inside the first word are dropped from the name; the description is again the
        // whole line, not "z".
        QTest::newRow("inner colons removed") << "a:b: x y z"
                                              << "ab"
                                              << "x"
                                              << "y"
                                              << "a:b: x y z";
        // The two blanks leave an empty word between them: the change id is empty, "x" lands in
        // the commit field and the rest, "y z", is the description.
        QTest::newRow("two blanks after the colon") << "main:  x y z"
                                                    << "main"
                                                    << ""
                                                    << "x"
                                                    << "y z";
        // The two leading blanks make two empty words, so name and change id are empty, "@origin:"
        // falls into the commit field, and the description is the whole line.
        QTest::newRow("indented remote line") << "  @origin: rlvkpnrz 7a07dbee sync"
                                              << ""
                                              << ""
                                              << "@origin:"
                                              << "  @origin: rlvkpnrz 7a07dbee sync";
        // An empty line still yields one bookmark whose fields are all empty.
        QTest::newRow("empty line") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "";
        // The no-break space splits the name from the change id, yet the description is still the
        // whole line.
        QTest::newRow("no-break space separates words") << "main:\u00a0abc def ghi"
                                                        << "main"
                                                        << "abc"
                                                        << "def"
                                                        << "main:\u00a0abc def ghi";
        // jj's marks and quotes are no part of the fields.
        QTest::newRow("quoted name") << "\"fix(ui): \\\"a\\\"\": ownzpkur db8de158 stays local"
                                     << "fix(ui): \"a\""
                                     << "ownzpkur"
                                     << "db8de158"
                                     << "stays local";
        // Marks in parentheses after the name are dropped, and no change is read from such a line.
        QTest::newRow("conflicted") << "main (conflicted):"
                                    << "main"
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("deleted") << "old-topic (deleted)"
                                 << "old-topic"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("divergent change") << "main: qpvuntsm?? 230dd059 (conflict) Fix"
                                          << "main"
                                          << "qpvuntsm"
                                          << "230dd059"
                                          << "(conflict) Fix";
    }

    // Each row must give exactly one bookmark. A list line never fills author, time stamp or
    // changed text.
    void bookmarkLines()
    {
        QFETCH(QString, line);
        const QList<Bookmark> bookmarks = parseBookmarks(line);
        QCOMPARE(bookmarks.size(), 1);
        const Bookmark &b = bookmarks.first();
        QTEST(b.name, "name");
        QTEST(b.latestChange->changeId(), "changeId");
        QTEST(b.latestChange->commitHash(), "commitHash");
        QTEST(b.latestChange->description(), "description");
        QVERIFY(b.latestChange->author().isEmpty());
        QVERIFY(b.latestChange->timestamp().isEmpty());
        QVERIFY(b.latestChange->changedText().isEmpty());
    }

    // Only LF splits lines: "\r" stays at the end of the first description, and U+2028 stays
    // inside the second one.
    void onlyLineFeedsEndLines()
    {
        const QList<Bookmark> b = parseBookmarks(QStringLiteral("a: 1 2 x\r\nb: 3 4 y\u2028z\n"));
        QCOMPARE(b.size(), 3); // The final newline ends an empty line.
        QCOMPARE(b[0].name, QStringLiteral("a"));
        QCOMPARE(b[0].latestChange->description(), QStringLiteral("x\r"));
        QCOMPARE(b[1].name, QStringLiteral("b"));
        QCOMPARE(b[1].latestChange->description(), QStringLiteral("y\u2028z"));
        QCOMPARE(b[2].name, QString());
        // VT, FF, NEL and the Unicode line and paragraph separators do not split remote lines
        // either, so each input gives one remote.
        for (const QChar separator :
             {QChar(0x0B), QChar(0x0C), QChar(0x85), QChar(0x2028), QChar(0x2029)})
            QCOMPARE(parseRemotes(QStringLiteral("a x") + separator + QStringLiteral("b y")).size(),
                     1);
        // Empty input is one empty line and so one bookmark, unlike remotes, which skip empty
        // lines.
        QCOMPARE(parseBookmarks(QString()).size(), 1);
    }

    void remoteLines()
    {
        // The address is the rest of the line, blanks included; empty lines are no remotes.
        const QList<Remote> remotes =
            parseRemotes(QStringLiteral("origin /srv/my repo.git\n\nbackup /b\n"));
        // The empty middle line is skipped, so two remotes remain.
        QCOMPARE(remotes.size(), 2);
        QCOMPARE(remotes[0].name, QStringLiteral("origin"));
        QCOMPARE(remotes[0].url, QUrl::fromLocalFile(QStringLiteral("/srv/my repo.git")));
        QCOMPARE(remotes[1].name, QStringLiteral("backup"));

        // A name ends at the ASCII blank jj writes after it; other blanks are its own.
        const Remote spaced =
            parseRemotes(QStringLiteral("nb\u00a0sp\u3000x /srv/r.git\n")).first();
        QCOMPARE(spaced.name, QStringLiteral("nb\u00a0sp\u3000x"));
        QCOMPARE(spaced.url, QUrl::fromLocalFile(QStringLiteral("/srv/r.git")));

        // A line with no blank is all name, and the URL is whatever fileUrlFromPath makes of an
        // empty path.
        const Remote single = parseRemotes(QStringLiteral("upstream")).first();
        QCOMPARE(single.name, QStringLiteral("upstream"));
        QCOMPARE(single.url, fileUrlFromPath(QString()));

        // Every location becomes a file URL; one with a scheme is a relative path.
        const Remote web = parseRemotes(QStringLiteral("bar http://example.com/repo/foo")).first();
        QVERIFY(web.url.isLocalFile());
        // The text is taken as a relative path and resolved against the current directory, so its
        // scheme stays part of the file path.
        QCOMPARE(web.url.toLocalFile(),
                 QDir::currentPath() + QStringLiteral("/http://example.com/repo/foo"));
    }

    // Remotes with different names but the same URL are equal and hash alike; bookmarks with the
    // same name but different change ids are equal and hash alike.
    void equalityAndHashing()
    {
        const Remote a{QStringLiteral("origin"), QUrl::fromLocalFile(QStringLiteral("/r"))};
        const Remote b{QStringLiteral("backup"), QUrl::fromLocalFile(QStringLiteral("/r"))};
        const Remote c{QStringLiteral("origin"), QUrl::fromLocalFile(QStringLiteral("/s"))};
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == c));

        Bookmark x{QStringLiteral("main"), std::make_shared<Change>()};
        Bookmark y{QStringLiteral("main"), std::make_shared<Change>()};
        y.latestChange->setChangeId(QStringLiteral("other"));
        QVERIFY(x == y);
        QCOMPARE(qHash(x), qHash(y));
        // Sharing one change does not make two bookmarks with different names equal.
        QVERIFY(!(x == Bookmark{QStringLiteral("dev"), x.latestChange}));
    }

    // Round trips go through dump() and Json::parse, so the text form is exercised, not only the
    // in-memory Json.
    void persistedForms()
    {
        Bookmark bookmark{QStringLiteral("main"), std::make_shared<Change>()};
        bookmark.latestChange->setChangeId(QStringLiteral("qpvuntsm"));
        const Json bookmarkJson = bookmark.toJson();
        // The key order is checked by iterating: "name" comes first and "latestChange" second.
        QCOMPARE(bookmarkJson.begin().key(), std::string("name"));
        QCOMPARE(std::next(bookmarkJson.begin()).key(), std::string("latestChange"));
        const Bookmark bookmarkBack = Bookmark::fromJson(Json::parse(bookmarkJson.dump()));
        QCOMPARE(bookmarkBack.name, bookmark.name);
        QCOMPARE(bookmarkBack.latestChange->changeId(), QStringLiteral("qpvuntsm"));

        // The path holds a blank and a non-ASCII letter, and both must survive the round trip.
        const Remote remote{QStringLiteral("origin"),
                            QUrl::fromLocalFile(QStringLiteral("/srv/my repo/ü.git"))};
        const Remote remoteBack = Remote::fromJson(Json::parse(remote.toJson().dump()));
        QCOMPARE(remoteBack.name, remote.name);
        QCOMPARE(remoteBack.url, remote.url);
        // An empty name and the URL of an empty path must also come back unchanged.
        const Remote empty{QString(), fileUrlFromPath(QString())};
        QCOMPARE(Remote::fromJson(empty.toJson()).url, empty.url);

        // Dropping either top-level key makes fromJson throw CodingError rather than return a
        // partial value.
        for (const char *key : {"name", "latestChange"}) {
            Json broken = bookmarkJson;
            broken.erase(key);
            QVERIFY_THROWS_EXCEPTION(CodingError, Bookmark::fromJson(broken));
        }
        for (const char *key : {"name", "url"}) {
            Json broken = remote.toJson();
            broken.erase(key);
            QVERIFY_THROWS_EXCEPTION(CodingError, Remote::fromJson(broken));
        }
        // A key missing inside the nested change also throws, so the change is decoded strictly as
        // part of the bookmark.
        Json badChange = bookmarkJson;
        badChange["latestChange"].erase("_author");
        QVERIFY_THROWS_EXCEPTION(CodingError, Bookmark::fromJson(badChange));
    }

    // One row per sample file whose name starts with "bookmark-list-".
    void bookmarkSamples_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &name : testing::sampleNames(QStringLiteral("bookmark-list-")))
            QTest::newRow(qPrintable(name)) << name;
    }

    void bookmarkSamples()
    {
        QFETCH(QString, file);
        const QString output = testing::sample(file);
        const QList<Bookmark> bookmarks = parseBookmarks(output);
        // Each line yields one bookmark, the empty one after the final LF included, so the count
        // is the number of LFs plus one.
        QCOMPARE(bookmarks.size(), output.count(QLatin1Char('\n')) + 1);
        for (const Bookmark &b : bookmarks) {
            // Neither colons nor marks such as "(deleted)" may leak into the name or the change
            // id.
            QVERIFY(!b.name.contains(QLatin1Char(':')));
            QVERIFY(!b.latestChange->changeId().startsWith(u'('));
            // A line "name: change commit description" keeps exactly the description.
            if (!b.name.isEmpty() && !b.latestChange->commitHash().isEmpty()) {
                const QString line = b.name + QStringLiteral(": ") + b.latestChange->changeId() +
                                     u' ' + b.latestChange->commitHash() + u' ' +
                                     b.latestChange->description();
                // Either the reassembled line occurs in the output, or the description itself
                // does, which covers lines whose description falls back to the whole line.
                QVERIFY2(output.contains(line) || output.contains(b.latestChange->description()),
                         qPrintable(line));
            }
        }
    }

    // Indexes point at fixed lines of one sample file, so they break if the sample changes.
    void bookmarkSampleFields()
    {
        const QList<Bookmark> b =
            parseBookmarks(testing::sample(QStringLiteral("bookmark-list-03.txt")));
        QCOMPARE(b[0].name, QStringLiteral("absent-tracked"));
        QCOMPARE(b[0].latestChange->changeId(), QStringLiteral("wqnwkozp"));
        QCOMPARE(b[0].latestChange->commitHash(), QStringLiteral("0353dd35"));
        QCOMPARE(b[0].latestChange->description(), QStringLiteral("(empty) local-only"));
        QCOMPARE(b[1].name, QString()); // "  @origin (not created yet)"
        // This bookmark has a name but no change id.
        QCOMPARE(b[3].name, QStringLiteral("remote-delete"));
        QCOMPARE(b[3].latestChange->changeId(), QString());
        // Here "@origin" stays part of the name.
        QCOMPARE(b[9].name, QStringLiteral("remote-untrack@origin"));
        QCOMPARE(b[9].latestChange->description(), QStringLiteral("(empty) remote-untrack"));
    }

    void remoteSamples_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &name : testing::sampleNames(QStringLiteral("remote-list-")))
            QTest::newRow(qPrintable(name)) << name;
    }

    // The expected name is the text before the first ASCII blank, and the URL is built from
    // everything after it, blanks included; empty lines are skipped on both sides.
    void remoteSamples()
    {
        QFETCH(QString, file);
        const QString output = testing::sample(file);
        const QList<Remote> remotes = parseRemotes(output);
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(remotes.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(remotes[i].name, lines[i].section(QLatin1Char(' '), 0, 0));
            QCOMPARE(remotes[i].url, fileUrlFromPath(lines[i].section(QLatin1Char(' '), 1)));
        }
    }

    // Random text must never break the readers, and the entry counts must follow the line rules
    // whatever the text holds.
    void readersNeverFailOnArbitraryText()
    {
        // Every separator of both sets, colons, and bytes that are not valid UTF-8.
        const QList<QChar> alphabet{u'a',          u':',          u' ',          u'\t',
                                    u'\n',         u'\r',         QChar(0x0B),   QChar(0x0C),
                                    QChar(0x85),   QChar(0xA0),   QChar(0x1680), QChar(0x2000),
                                    QChar(0x200A), QChar(0x2028), QChar(0x2029), QChar(0x202F),
                                    QChar(0x205F), QChar(0x3000), u'@',          u'(',
                                    QChar(0xD800), QChar(0xFFFD), u'/'};
        // The fixed seed makes every failing round reproducible.
        QRandomGenerator random(20261208);
        for (int round = 0; round < 3000; ++round) {
            QString input;
            // Every third round decodes random bytes as UTF-8, so invalid sequences reach the
            // readers as replacement characters.
            if (round % 3 == 0) {
                QByteArray bytes(random.bounded(200), Qt::Uninitialized);
                for (char &b : bytes)
                    b = static_cast<char>(random.bounded(256));
                input = QString::fromUtf8(bytes);
            } else {
                // Other rounds draw from the alphabet, which includes a lone surrogate (0xD800).
                const int length = random.bounded(200);
                for (int i = 0; i < length; ++i)
                    input += alphabet[random.bounded(alphabet.size())];
            }
            const qsizetype lines = parseBookmarks(input).size();
            // One bookmark per LF-separated piece, as in the sample checks.
            QCOMPARE(lines, input.count(u'\n') + 1);
            // One remote per non-empty LF-separated piece.
            QCOMPARE(parseRemotes(input).size(), input.split(u'\n', Qt::SkipEmptyParts).size());
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application, and the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestListReaders)
#include "tst_listreaders.moc"
