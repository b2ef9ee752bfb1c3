#pragma once

#include "model/Coding.h"
#include "model/CommandResult.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Change;
class Folder;

// The six texts of a change, in field order.
enum class ChangeField { changeId, author, timestamp, commitHash, description, changedText };

// Tells the views of one window of the writes to its records. A window's records are
// made with a reference to its registrar, so that a record written later (its diff, its
// full description) redraws what shows it; a record made elsewhere (the empty change of an
// empty selection, a bookmark's change) tells nobody. Lives on the GUI thread, where
// records are written.
class ChangeRegistrar : public QObject {
    Q_OBJECT

signals:
    // After a write that changed the field's text.
    void written(Change *change, ChangeField field);
};

// One jj change as the application shows it: a plain record shared by reference between
// the change list, the selection, bookmarks and the detail view. The texts a log line
// gives (time stamp, commit id, description) are kept as jj printed them, in UTF-8, one
// block per record: a list holds a hundred thousand records, and most of their texts are
// never shown.
class Change {
public:
    // The texts of a record, in field order, and jj's marks.
    struct Texts {
        QString changeId;
        QString author;
        QString timestamp;
        QString commitHash;
        QString description;
        QString changedText;
        bool divergent = false;
    };

    // What jj marks about a change in its log, apart from its texts.
    struct Marks {
        // Several visible commits share the change id, so the id names none of them
        // alone.
        bool divergent = false;
        // The change has conflicts.
        bool conflicted = false;
        // The change changes no file.
        bool empty = false;
        // The root commit, which has no description line of its own.
        bool root = false;

        friend bool operator==(const Marks &, const Marks &) = default;
    };

    Change() = default;
    // A record filled at once, as a reader makes it: nobody observes it yet.
    explicit Change(Texts texts, std::weak_ptr<ChangeRegistrar> registrar = {});
    // A record as the log reader makes it, from the UTF-8 texts of a log entry.
    Change(QString changeId, QString author, QByteArrayView timestamp, QByteArrayView commitHash,
           QByteArrayView description, Marks marks, std::weak_ptr<ChangeRegistrar> registrar);

    QString changeId() const { return m_changeId; }
    QString author() const { return m_author; }
    QString timestamp() const;
    QString commitHash() const;
    QString description() const;
    QString changedText() const { return m_details ? m_details->changedText : QString(); }
    // The description up to its first "\n", without decoding the rest.
    QString descriptionFirstLine() const;

    // Writing the text a field already holds notifies nobody; a different text tells the
    // record's registrar once.
    void setChangeId(const QString &value);
    void setAuthor(const QString &value);
    void setTimestamp(const QString &value);
    void setCommitHash(const QString &value);
    void setDescription(const QString &value);
    void setChangedText(const QString &value);

    // The registrar that hears of this record's writes; records a window takes from
    // elsewhere (a decoded state file) are given its registrar.
    void setRegistrar(std::weak_ptr<ChangeRegistrar> registrar)
    {
        m_registrar = std::move(registrar);
    }
    // The same, for a record that may tell that registrar already: most records of a list
    // were made with it.
    void joinRegistrar(const std::shared_ptr<ChangeRegistrar> &registrar)
    {
        if (m_registrar.owner_before(registrar) || registrar.owner_before(m_registrar))
            m_registrar = registrar;
    }

    bool isDivergent() const { return m_marks.divergent; }
    void setDivergent(bool divergent) { m_marks.divergent = divergent; }
    bool isConflicted() const { return m_marks.conflicted; }
    bool isEmpty() const { return m_marks.empty; }
    bool isRoot() const { return m_marks.root; }
    Marks marks() const { return m_marks; }
    // What jj commands name this change by: its change id, or for a divergent change the
    // commit the user picked.
    QString revision() const;
    // Whether both records show one commit: one commit id, in full or shortened.
    bool showsCommitOf(const Change &other) const;
    // Whether both records hold the same description, byte for byte.
    bool holdsDescriptionOf(const Change &other) const;

    Json toJson() const;
    // Throws CodingError; no partly filled record is returned.
    static std::shared_ptr<Change> fromJson(const Json &json);
    // The texts of a persisted record, read on any thread; throws as fromJson does.
    static Texts textsFromJson(const Json &json);

    // Fills the record from `jj show`; returns the run's text. The caller keeps the
    // record alive while jj runs.
    QCoro::Task<QString> show(Folder folder);
    // The description exactly as jj stores it, for an editor: empty for a change without
    // one, never jj's placeholder. A failed run answers with jj's failure.
    QCoro::Task<CommandResult> loadEditableDescription(Folder folder);
    // Stores the `jj diff --git` text in changedText on success; returns the run's text
    // (the diff, or the failure text).
    QCoro::Task<QString> diff(Folder folder);
    // Sets the description in the repository; gives the run's outcome. The record is left
    // as it is either way.
    QCoro::Task<CommandResult> describe(QString text, Folder folder);

    // Runs the five `jj show` field readers over a whole output, in the order commit
    // id, change id, author, time stamp, description. Gives the description as the user
    // wrote it, when it could be read.
    std::optional<QString> readShowOutput(const QString &output);

private:
    // Puts the three block texts back together with one of them replaced.
    void setBlock(QByteArrayView timestamp, QByteArrayView commitHash, QByteArrayView description);
    void notify(ChangeField field);

    QString m_changeId;
    // Shared between the records of one read: few people write most changes.
    QString m_author;
    // The time stamp, the commit id and the description, in UTF-8, one after another.
    QByteArray m_block;
    quint32 m_commitAt = 0;
    quint32 m_descriptionAt = 0;
    Marks m_marks;
    std::weak_ptr<ChangeRegistrar> m_registrar;
    // What `jj show` and `jj diff` fill in, for the few records a window shows in detail:
    // texts that may run to megabytes, kept as they are shown.
    struct Details {
        std::optional<QString> description;
        QString changedText;
    };
    std::unique_ptr<Details> m_details;
    Details &details();
};

using ChangePtr = std::shared_ptr<Change>;

// What jj's log puts before the description of a change that changes no file.
inline QStringView emptyMark()
{
    return u"(empty) ";
}

// A change's identity is its change id.
bool operator==(const Change &a, const Change &b);
size_t qHash(const Change &change, size_t seed = 0);

// Whether two change ids name one change. jj prints an id in full (`jj show`) or as its
// shortest unique prefix (the logs), so an id that begins the other names it too.
bool namesSameChange(const QString &a, const QString &b);
