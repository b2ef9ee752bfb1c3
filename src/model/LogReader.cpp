#include "model/LogReader.h"

#include "model/Text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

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
    bool conflicted = false;
    bool root = false;
};

bool isDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

template<typename Test> bool consistsOf(QStringView word, Test test)
{
    if (word.isEmpty())
        return false;
    for (QChar c : word)
        if (!test(c.unicode()))
            return false;
    return true;
}

constexpr char16_t timestampShape[] = u"0000-00-00 00:00:00";
constexpr qsizetype timestampLength = std::size(timestampShape) - 1;

// Whether "YYYY-MM-DD HH:MM:SS" stands at `at`.
bool isTimestampAt(QStringView line, qsizetype at)
{
    for (qsizetype i = 0; i < timestampLength; ++i) {
        const char16_t u = line[at + i].unicode();
        if (timestampShape[i] == u'0' ? !isDigit(u) : u != timestampShape[i])
            return false;
    }
    return true;
}

// The time stamp nearest the end of the line's part [from, to), which is followed by a
// blank or ends the part: the bookmark and tag names after it hold no ':', an author
// before it may hold anything. A year beyond four digits is printed longer, one before
// year 0 with a sign.
QStringView timestampIn(QStringView line, qsizetype from, qsizetype to)
{
    if (to - from < timestampLength)
        return QStringView();
    for (qsizetype colon = line.lastIndexOf(u':', to - 1); colon >= from;
         colon = colon > 0 ? line.lastIndexOf(u':', colon - 1) : -1) {
        qsizetype start = colon + 3 - timestampLength;
        const qsizetype end = start + timestampLength;
        if (start < from || end > to || (end < to && line[end] != u' ') ||
            !isTimestampAt(line, start))
            continue;
        while (start > from && isDigit(line[start - 1].unicode()))
            --start;
        if (start > from && (line[start - 1] == u'-' || line[start - 1] == u'+'))
            --start;
        if (start == from || line[start - 1] == u' ')
            return line.sliced(start, end - start);
    }
    return QStringView();
}

// "zzzzzzzz root() 00000000", then the names of the bookmarks that point at the root.
// No other change's id is all "z": it would have to be the root's.
std::optional<LogHeader> readRootHeader(QStringView line)
{
    if (!line.startsWith(u'z'))
        return std::nullopt;
    const qsizetype idEnd = line.indexOf(u' ');
    if (idEnd <= 0 || !consistsOf(line.first(idEnd), [](char16_t u) { return u == u'z'; }) ||
        !line.sliced(idEnd).startsWith(u" root() "))
        return std::nullopt;
    const qsizetype commitStart = idEnd + 8;
    qsizetype commitEnd = line.indexOf(u' ', commitStart);
    if (commitEnd < 0)
        commitEnd = line.size();
    LogHeader header;
    header.changeId = line.first(idEnd);
    header.commitId = line.sliced(commitStart, commitEnd - commitStart);
    header.root = true;
    if (!consistsOf(header.commitId, [](char16_t u) { return u == u'0'; }))
        return std::nullopt;
    return header;
}

void sayLeftOut(qsizetype lineNumber)
{
    std::printf("Could not read the jj log: line %lld is no change's header, and that change "
                "is left out\n",
                static_cast<long long>(lineNumber));
    std::fflush(stdout);
}

// Reads the entries of a whole output, or of a part that begins at the line after
// `linesBefore`, in order and hands each to `take`.
template<typename Take> void readEntries(QStringView text, qsizetype linesBefore, Take take)
{
    const auto spanOf = [text](QStringView part) {
        return Span{part.isEmpty() ? 0 : part.data() - text.data(), part.size()};
    };
    const qsizetype end = text.size();
    qsizetype at = 0;
    qsizetype lineNumber = linesBefore;
    // The next line, without its "\n"; a text that ends with "\n" has no line after it.
    const auto nextLine = [&]() {
        qsizetype lineEnd = text.indexOf(u'\n', at);
        if (lineEnd < 0)
            lineEnd = end;
        const QStringView line = text.sliced(at, lineEnd - at);
        at = lineEnd < end ? lineEnd + 1 : end;
        ++lineNumber;
        return line;
    };
    while (at < end) {
        const std::optional<LogHeader> header = readLogHeader(nextLine());
        Entry entry;
        if (header && header->root) {
            entry.id = spanOf(header->changeId);
            entry.commit = spanOf(header->commitId);
            entry.root = true;
            take(entry);
            continue;
        }
        const qsizetype headerLine = lineNumber;
        // Whatever the line after a header says, it is that change's description.
        const QStringView description = at < end ? nextLine() : QStringView();
        if (!header) {
            sayLeftOut(headerLine);
            continue;
        }
        entry.id = spanOf(header->changeId);
        entry.author = spanOf(header->author);
        entry.timestamp = spanOf(header->timestamp);
        entry.commit = spanOf(header->commitId);
        entry.description = spanOf(description);
        entry.divergent = header->divergent;
        entry.conflicted = header->conflict;
        take(entry);
    }
}

QStringView view(QStringView text, Span span)
{
    return text.sliced(span.start, span.length);
}

template<qsizetype N>
QString sharedAuthor(QStringView text, const Entry &entry, QVarLengthArray<QString, N> &authors)
{
    if (entry.root)
        return QString();
    const QStringView author = view(text, entry.author);
    for (const QString &known : std::as_const(authors))
        if (known == author)
            return known;
    QString added = author.toString();
    if (authors.size() < N)
        authors.append(added);
    else
        authors[qHash(author) % N] = added;
    return added;
}

template<qsizetype N>
ChangePtr recordOf(QStringView text, const Entry &entry, QVarLengthArray<QString, N> &authors,
                   const std::weak_ptr<ChangeRegistrar> &registrar)
{
    Change::Marks marks;
    marks.divergent = entry.divergent;
    marks.conflicted = entry.conflicted;
    marks.root = entry.root;
    const QStringView description = view(text, entry.description);
    marks.empty = description.startsWith(emptyMark());
    return std::make_shared<Change>(view(text, entry.id).toString(),
                                    sharedAuthor(text, entry, authors),
                                    QByteArrayView(view(text, entry.timestamp).toUtf8()),
                                    QByteArrayView(view(text, entry.commit).toUtf8()),
                                    QByteArrayView(description.toUtf8()), marks, registrar);
}

// Whether a whole line, in UTF-8, is the root's as readRootHeader reads it: a change id
// of only "z", " root() ", a commit id of only "0", then nothing or a blank.
bool isRootLine(QByteArrayView line)
{
    const auto run = [&line](char c) {
        qsizetype length = 0;
        while (length < line.size() && line[length] == c)
            ++length;
        line = line.sliced(length);
        return length > 0;
    };
    if (!run('z') || !line.startsWith(" root() "))
        return false;
    line = line.sliced(8);
    return run('0') && (line.isEmpty() || line.front() == ' ');
}

} // namespace

std::optional<LogHeader> readLogHeader(QStringView line)
{
    if (std::optional<LogHeader> root = readRootHeader(line))
        return root;
    LogHeader header;

    // From the left: the change id and its marks.
    const qsizetype idEnd = line.indexOf(u' ');
    if (idEnd < 0)
        return std::nullopt;
    QStringView id = line.first(idEnd);
    if (id.endsWith(u"??")) {
        id.chop(2);
        header.divergent = true;
    }
    if (!text::isChangeId(id))
        return std::nullopt;
    header.changeId = id;

    // From the right: the commit id and the mark after it.
    qsizetype commitStart = line.lastIndexOf(u' ') + 1;
    qsizetype commitEnd = line.size();
    // No commit id ends in "t": most headers are told without comparing.
    if (line.endsWith(u't') && line.sliced(commitStart) == u"conflict") {
        header.conflict = true;
        commitEnd = commitStart - 1;
        commitStart = line.lastIndexOf(u' ', commitEnd - 1) + 1;
    }
    if (commitStart <= idEnd)
        return std::nullopt;
    header.commitId = line.sliced(commitStart, commitEnd - commitStart);
    if (!text::isCommitId(header.commitId))
        return std::nullopt;

    // Between them: the author, then the time stamp, then names.
    qsizetype authorStart = idEnd + 1;
    const qsizetype namesEnd = commitStart - 1;
    header.timestamp = timestampIn(line, authorStart, namesEnd);
    const qsizetype authorEnd =
        header.timestamp.isEmpty() ? namesEnd : header.timestamp.data() - line.data() - 1;
    // jj writes "hidden" between the id and an author, who is never empty.
    if (!header.divergent && authorEnd - authorStart > 7 &&
        line.sliced(authorStart).startsWith(u"hidden ")) {
        header.hidden = true;
        authorStart += 7;
    }
    if (authorEnd > authorStart)
        header.author = line.sliced(authorStart, authorEnd - authorStart);
    return header;
}

struct LogStream::Authors {
    QVarLengthArray<QString, 8> names;
};

LogStream::LogStream(std::weak_ptr<ChangeRegistrar> registrar)
    : m_registrar(std::move(registrar)), m_authors(std::make_unique<Authors>())
{}

LogStream::~LogStream() = default;

void LogStream::take(QByteArrayView bytes)
{
    m_pending.append(bytes);
    read(false);
}

void LogStream::taken()
{
    if (onTaken)
        onTaken();
}

void LogStream::finish()
{
    read(true);
}

QList<ChangePtr> LogStream::takeRecords()
{
    const QMutexLocker lock(&m_mutex);
    return std::exchange(m_ready, {});
}

void LogStream::read(bool atEnd)
{
    // Entries are read whole: the root's one line, or a header and the line after it,
    // whatever that line says. What follows the last whole entry waits for more.
    const qsizetype size = m_pending.size();
    qsizetype whole = 0;
    qsizetype lines = 0;
    for (qsizetype at = 0;;) {
        const qsizetype headerEnd = m_pending.indexOf('\n', at);
        if (headerEnd < 0) {
            if (atEnd)
                whole = size;
            break;
        }
        if (isRootLine(QByteArrayView(m_pending).sliced(at, headerEnd - at))) {
            whole = at = headerEnd + 1;
            ++lines;
            continue;
        }
        const qsizetype end = m_pending.indexOf('\n', headerEnd + 1);
        if (end < 0) {
            if (atEnd)
                whole = size;
            break;
        }
        whole = at = end + 1;
        lines += 2;
    }
    if (whole == 0)
        return;
    const QString text = QString::fromUtf8(QByteArrayView(m_pending).first(whole));
    m_pending.remove(0, whole);
    QList<ChangePtr> records;
    readEntries(text, m_lines, [&](const Entry &entry) {
        records.append(recordOf(text, entry, m_authors->names, m_registrar));
    });
    m_lines += lines;
    const QMutexLocker lock(&m_mutex);
    m_ready += records;
}

QList<ChangePtr> parseChanges(const QString &output,
                              const std::weak_ptr<ChangeRegistrar> &registrar)
{
    LogStream stream(registrar);
    stream.take(output.toUtf8());
    stream.finish();
    return stream.takeRecords();
}
