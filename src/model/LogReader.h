#pragma once

#include "model/Change.h"
#include "model/CommandProcess.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
// left out, said on standard output, and the entries after it are read as before. The
// records are made for the window whose registrar is given, on any thread.
QList<ChangePtr> parseChanges(const QString &output,
                              const std::weak_ptr<ChangeRegistrar> &registrar = {});

// The same reading while jj still writes its output: each whole entry becomes a record on
// the worker that reads it, and the GUI thread takes the records read so far.
class LogStream : public OutputFollower {
public:
    explicit LogStream(std::weak_ptr<ChangeRegistrar> registrar = {});
    ~LogStream() override;

    void take(QByteArrayView bytes) override;
    void taken() override;
    // Reads what is left once the output is whole: an entry without its last line break.
    void finish();
    // The records read since the last call, in the output's order; on any thread.
    QList<ChangePtr> takeRecords();

    // Called on the GUI thread whenever a piece of the output has been read.
    std::function<void()> onTaken;

    struct Authors;

private:
    // Reads the whole entries of the bytes; gives what follows them.
    QByteArrayView read(QByteArrayView bytes, bool atEnd);

    std::weak_ptr<ChangeRegistrar> m_registrar;
    // What follows the last whole entry read, and how many lines came before it.
    QByteArray m_pending;
    qsizetype m_lines = 0;
    std::unique_ptr<Authors> m_authors;
    QMutex m_mutex;
    QList<ChangePtr> m_ready;
};
