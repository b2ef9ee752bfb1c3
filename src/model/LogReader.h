#pragma once

#include "model/Change.h"
#include "model/CommandProcess.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

// Reads the output of `jj log --no-graph`: two lines per change, a fields line (change
// id with jj's marks, author, date, time, bookmarks and other words, the commit id as the
// last hexadecimal word, then marks such as "conflict") and the description's first line;
// the root prints its fields line only. Only "\n" ends a line. A fields line of fewer
// than two words ends the list; nothing else fails.
// The records are made for the window whose registrar is given, on any thread.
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

private:
    void read(bool atEnd);

    std::weak_ptr<ChangeRegistrar> m_registrar;
    // What follows the last whole entry read.
    QByteArray m_pending;
    // Few people write most changes: the records read share their names.
    struct Authors;
    std::unique_ptr<Authors> m_authors;
    QMutex m_mutex;
    QList<ChangePtr> m_ready;
};
