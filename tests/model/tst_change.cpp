/*
 * Tests the Change record and the ChangeSet collection. When a Change is built with a
 * ChangeRegistrar, each write that really alters one of its six texts emits the registrar's
 * written signal with the record and the field. Texts that differ only in Unicode composition
 * count as the same. Identity, hashing and set membership follow the change id alone, as it stands
 * at each lookup. The tests also fix the persisted JSON form: key order, required keys and their
 * types, and an optional registrar key.
 */
#include "model/Change.h"
#include "model/ChangeSet.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {
// Built with setters on a default Change; only id and author are set, and the other texts stay
// empty.
ChangePtr makeChange(const QString &id, const QString &author = QString())
{
    auto change = std::make_shared<Change>();
    change->setChangeId(id);
    change->setAuthor(author);
    return change;
}
} // namespace

class TestChange : public QObject {
    Q_OBJECT

private slots:
    void newRecordIsEmpty()
    {
        const Change change;
        for (const QString &field :
             {change.changeId(), change.author(), change.timestamp(), change.commitHash(),
              change.description(), change.changedText()})
            QVERIFY(field.isEmpty());
    }

    // One row per ChangeField, so every setter is checked the same way.
    void writesNotifyOnlyOnRealChanges_data()
    {
        QTest::addColumn<ChangeField>("field");
        QTest::newRow("changeId") << ChangeField::changeId;
        QTest::newRow("author") << ChangeField::author;
        QTest::newRow("timestamp") << ChangeField::timestamp;
        QTest::newRow("commitHash") << ChangeField::commitHash;
        QTest::newRow("description") << ChangeField::description;
        QTest::newRow("changedText") << ChangeField::changedText;
    }

    void writesNotifyOnlyOnRealChanges()
    {
        QFETCH(ChangeField, field);
        const auto registrar = std::make_shared<ChangeRegistrar>();
        Change change(Change::Texts{}, registrar);
        QList<ChangeField> told;
        QObject::connect(registrar.get(), &ChangeRegistrar::written,
                         [&](Change *written, ChangeField f) {
                             QCOMPARE(written, &change);
                             told.append(f);
                         });
        // Routes a write to the setter for the row's field; the switch covers every value listed
        // in the data function.
        const auto write = [&](const QString &text) {
            switch (field) {
            case ChangeField::changeId:
                return change.setChangeId(text);
            case ChangeField::author:
                return change.setAuthor(text);
            case ChangeField::timestamp:
                return change.setTimestamp(text);
            case ChangeField::commitHash:
                return change.setCommitHash(text);
            case ChangeField::description:
                return change.setDescription(text);
            case ChangeField::changedText:
                return change.setChangedText(text);
            }
        };
        // Reads back by indexing with int(field). This works only while ChangeField's values run 0
        // to 5 in this order: changeId, author, timestamp, commitHash, description, changedText.
        const auto read = [&] {
            const QString texts[] = {change.changeId(),    change.author(),
                                     change.timestamp(),   change.commitHash(),
                                     change.description(), change.changedText()};
            return texts[int(field)];
        };

        write(QStringLiteral("first"));
        QCOMPARE(told, QList<ChangeField>{field});
        // Writing the same text again must not notify, so told stays at 1; a different text makes
        // it 2.
        write(QStringLiteral("first"));
        QCOMPARE(told.size(), 1);
        write(QStringLiteral("s\u00e9cond"));
        QCOMPARE(told.size(), 2);
        QCOMPARE(read(), QStringLiteral("s\u00e9cond"));
        // The texts kept together stay apart: the others are still empty.
        QCOMPARE(change.timestamp() + change.commitHash() + change.description() +
                     change.changeId() + change.author() + change.changedText(),
                 read());
    }

    void canonicallyEqualTextIsTheSameText()
    {
        const auto registrar = std::make_shared<ChangeRegistrar>();
        Change change(Change::Texts{}, registrar);
        change.setDescription(QStringLiteral("caf\u00e9"));
        QSignalSpy spy(registrar.get(), &ChangeRegistrar::written);
        // Precomposed é and e followed by a combining acute are the same text, so this write emits
        // nothing.
        change.setDescription(QStringLiteral("cafe\u0301"));
        QCOMPARE(spy.count(), 0);
        // Long texts are tested for ASCII a block at a time: the accent may sit in any.
        const QString pad(150, u'x');
        const QString accented = QStringLiteral("caf\u00e9");
        for (const QString &text : QStringList{pad + accented + pad, pad + pad + accented}) {
            change.setDescription(text);
            spy.clear();
            change.setDescription(QString(text).replace(u'\u00e9', QStringLiteral("e\u0301")));
            QCOMPARE(spy.count(), 0);
        }
        // Texts are told apart line by line, after a long common beginning too.
        const QString line(5000, u'x');
        for (const QString &before : QStringList{QString(), line + u'\n'}) {
            change.setDescription(before + QStringLiteral("one\ncaf\u00e9\nthree"));
            spy.clear();
            change.setDescription(before + QStringLiteral("one\ncafe\u0301\nthree"));
            QCOMPARE(spy.count(), 0);
            for (const QString &other :
                 {QStringLiteral("one\ncafe\u0301\nthree\n"), QStringLiteral("one\ncafe\u0301"),
                  QStringLiteral("one\ncafe\nthree"), QStringLiteral("one\ncafe\u0301\nthreE")}) {
                change.setDescription(before + QStringLiteral("one\ncaf\u00e9\nthree"));
                spy.clear();
                change.setDescription(before + other);
                // Each variant differs by more than composition: a trailing newline, a dropped
                // line, a bare e or a changed case. Each must emit exactly one written signal.
                QCOMPARE(spy.count(), 1);
            }
        }
        // Equality and hash must agree for ids that differ only in composition, as hashed lookups
        // require.
        QCOMPARE(*makeChange(QStringLiteral("\u00e9")), *makeChange(QStringLiteral("e\u0301")));
        QCOMPARE(qHash(*makeChange(QStringLiteral("\u00e9"))),
                 qHash(*makeChange(QStringLiteral("e\u0301"))));
    }

    void aRecordWithoutItsWindowTellsNobody()
    {
        auto registrar = std::make_shared<ChangeRegistrar>();
        Change change(Change::Texts{}, registrar);
        // The registrar's last shared owner is released before the write; the write must still
        // store the text and not fail.
        registrar.reset();
        change.setDescription(QStringLiteral("written after the window closed"));
        QCOMPARE(change.description(), QStringLiteral("written after the window closed"));
    }

    void identityIsTheChangeId()
    {
        const ChangePtr a = makeChange(QStringLiteral("qpvuntsm"), QStringLiteral("Ann"));
        const ChangePtr b = makeChange(QStringLiteral("qpvuntsm"), QStringLiteral("Bob"));
        const ChangePtr c = makeChange(QStringLiteral("rlvkpnrz"), QStringLiteral("Ann"));
        // Records with the same id compare equal and hash alike, whatever their other fields hold.
        QVERIFY(*a == *b);
        QCOMPARE(qHash(*a), qHash(*b));
        QVERIFY(!(*a == *c));

        // The set keeps the first record for a duplicate id. Three inserts give two members, and
        // first() is a itself, not b.
        const ChangeSet set{a, b, c};
        QCOMPARE(set.size(), 2);
        QCOMPARE(set.first(), a);
        QVERIFY(set.contains(*b));
    }

    void setMembershipSurvivesRewrittenIds()
    {
        // `jj show` may rewrite the id of a record that a selection set holds.
        const ChangePtr a = makeChange(QStringLiteral("aaaa"));
        const ChangePtr b = makeChange(QStringLiteral("bbbb"));
        ChangeSet set{a, b};
        // After a's id is rewritten in place, the set finds the new id and no longer the old one,
        // so lookups use the id current at lookup time.
        a->setChangeId(QStringLiteral("aaaaaaaa"));
        QVERIFY(set.contains(*makeChange(QStringLiteral("aaaaaaaa"))));
        QVERIFY(!set.contains(*makeChange(QStringLiteral("aaaa"))));
        QVERIFY(set.remove(*makeChange(QStringLiteral("aaaaaaaa"))));
        QCOMPARE(set.size(), 1);
        // insert returns false for an id already present and true for a new one, which goes to the
        // end of toList.
        QVERIFY(!set.insert(makeChange(QStringLiteral("bbbb"))));
        QVERIFY(set.insert(makeChange(QStringLiteral("cccc"))));
        QCOMPARE(set.toList().last()->changeId(), QStringLiteral("cccc"));
    }

    void setEqualityIgnoresOrderAndRecords()
    {
        const ChangeSet one{makeChange(QStringLiteral("a")), makeChange(QStringLiteral("b"))};
        const ChangeSet two{makeChange(QStringLiteral("b")), makeChange(QStringLiteral("a"))};
        const ChangeSet three{makeChange(QStringLiteral("a")), makeChange(QStringLiteral("c"))};
        // Sets compare by ids: distinct objects with the same ids in another order are equal,
        // while a missing or different id makes the sets unequal.
        QVERIFY(one == two);
        QVERIFY(!(one == three));
        QVERIFY(!(one == ChangeSet{makeChange(QStringLiteral("a"))}));
        QVERIFY(ChangeSet() == ChangeSet());
    }

    void persistedFormRoundTrips()
    {
        Change change;
        change.setChangeId(QStringLiteral("qpvuntsm"));
        change.setAuthor(QStringLiteral("test.user@example.com"));
        change.setTimestamp(QStringLiteral("2001-02-03 08:05:09"));
        change.setCommitHash(QStringLiteral("230dd059"));
        change.setDescription(QStringLiteral("Fix the parser\n\n  with \"quotes\" and ✓"));
        change.setChangedText(QStringLiteral("diff --git a/f b/f\n"));

        const Json json = change.toJson();
        std::vector<std::string> keys;
        for (auto it = json.begin(); it != json.end(); ++it)
            keys.push_back(it.key());
        // The keys are compared in iteration order, so reordering the fields in toJson breaks this
        // check. The registrar key comes last and holds an empty value.
        QCOMPARE(keys, (std::vector<std::string>{"_changeId", "_author", "_timestamp",
                                                 "_commitHash", "_description", "_changedText",
                                                 "_$observationRegistrar"}));
        QVERIFY(json["_$observationRegistrar"].empty());

        // Passing through dump and parse checks the round trip through text, with quotes, leading
        // spaces and a non-ASCII mark in the description.
        const ChangePtr back = Change::fromJson(Json::parse(json.dump()));
        QCOMPARE(back->changeId(), change.changeId());
        QCOMPARE(back->author(), change.author());
        QCOMPARE(back->timestamp(), change.timestamp());
        QCOMPARE(back->commitHash(), change.commitHash());
        QCOMPARE(back->description(), change.description());
        QCOMPARE(back->changedText(), change.changedText());
    }

    void persistedFormRequiresEverySixTexts_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *k :
             {"_changeId", "_author", "_timestamp", "_commitHash", "_description", "_changedText"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }

    void persistedFormRequiresEverySixTexts()
    {
        QFETCH(QString, key);
        Json json = Change().toJson();
        // A missing key must throw CodingError, and so must a number in place of a string.
        json.erase(key.toStdString());
        QVERIFY_THROWS_EXCEPTION(CodingError, Change::fromJson(json));

        Json wrongType = Change().toJson();
        wrongType[key.toStdString()] = 7;
        QVERIFY_THROWS_EXCEPTION(CodingError, Change::fromJson(wrongType));
    }

    void persistedFormNeedsNoRegistrar()
    {
        Json json = makeChange(QStringLiteral("x"))->toJson();
        // A record still loads without the registrar key, while a JSON array in place of an object
        // throws.
        json.erase("_$observationRegistrar");
        QCOMPARE(Change::fromJson(json)->changeId(), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(CodingError, Change::fromJson(Json::array()));
    }
};

// No widgets are made here, so a core application is enough to run the tests.
QTEST_GUILESS_MAIN(TestChange)
#include "tst_change.moc"
