#pragma once

#include "model/Change.h"

#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <vector>

// One header line of jj's default log, as views of the line: the change id with jj's
// marks after it ("??" for a divergent change, "hidden"), the author's e-mail, the time
// stamp, then bookmarks, tags and such, the commit id and jj's "conflict" mark. The
// author is whatever stands between the marks read from the left and the time stamp
// read from the right, so no text of an author shifts another part.
struct LogHeader {
    QStringView changeId;
    QStringView author;
    QStringView timestamp;
    QStringView commitId;
    bool divergent = false;
    bool hidden = false;
    bool conflict = false;
    // The root, which has neither author nor time stamp and prints this line only.
    bool root = false;
};
// Nothing when the line is no change's header: its first word is no change id, or its
// commit id is not hexadecimal.
std::optional<LogHeader> readLogHeader(QStringView line);

// Reads the output of `jj log --no-graph`: each change is a header line and the line that
// follows it, the description's first line as jj prints it, whatever it says; the root
// prints its header only. Only "\n" ends a line. An entry whose header is no change's is
// left out, said on standard output, and the entries after it are read as before.
QList<ChangePtr> parseChanges(const QString &output);

// The same reading in two steps, for a list that is read on another thread and made
// into records where the records live. Reading touches nothing but the text; making a
// record takes again a listed one that holds exactly the texts a fresh record would.
class LogListing {
public:
    LogListing() = default;
    explicit LogListing(QString output);

    qsizetype size() const { return qsizetype(m_entries.size()); }
    QStringView changeId(qsizetype entry) const;
    // The record of an entry: `listed` when it holds what a new record would, otherwise
    // a new one.
    ChangePtr change(qsizetype entry, const ChangePtr &listed = nullptr);

    // Where one text of a change stands in the output.
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    struct Entry {
        Span id;
        Span author;
        Span timestamp;
        Span commit;
        Span description;
        bool divergent = false;
        bool root = false;
    };

private:
    QString m_text;
    std::vector<Entry> m_entries;
    // Few people write most changes: their names are shared between the records.
    QVarLengthArray<QString, 8> m_authors;
};
