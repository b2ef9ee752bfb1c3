#include "model/LogReader.h"

#include "model/Text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The header grammar reads jj's text as it stands in the application (UTF-16) or as jj
// wrote it (UTF-8): every mark it anchors on is ASCII.
char16_t unitAt(QStringView text, qsizetype at)
{
    return text[at].unicode();
}
char16_t unitAt(QByteArrayView text, qsizetype at)
{
    return uchar(text[at]);
}
template<typename View> struct Header {
    View changeId;
    View author;
    View timestamp;
    View commitId;
    bool divergent = false;
    bool hidden = false;
    bool conflict = false;
    bool root = false;
};

bool isDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

template<typename View, typename Test> bool consistsOf(View word, Test test)
{
    if (word.isEmpty())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (!test(unitAt(word, i)))
            return false;
    return true;
}

template<typename View> bool startsWithText(View text, const char *ascii)
{
    qsizetype i = 0;
    for (; ascii[i]; ++i)
        if (i >= text.size() || unitAt(text, i) != char16_t(ascii[i]))
            return false;
    return true;
}

template<typename View> qsizetype indexOfUnit(View text, char16_t unit, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (unitAt(text, i) == unit)
            return i;
    return -1;
}
template<typename View> qsizetype lastIndexOfUnit(View text, char16_t unit, qsizetype from)
{
    for (qsizetype i = std::min(from, text.size() - 1); i >= 0; --i)
        if (unitAt(text, i) == unit)
            return i;
    return -1;
}

constexpr char timestampShape[] = "0000-00-00 00:00:00";
constexpr qsizetype timestampLength = std::size(timestampShape) - 1;

// Whether "YYYY-MM-DD HH:MM:SS" stands at `at`.
template<typename View> bool isTimestampAt(View line, qsizetype at)
{
    for (qsizetype i = 0; i < timestampLength; ++i) {
        const char16_t u = unitAt(line, at + i);
        if (timestampShape[i] == '0' ? !isDigit(u) : u != char16_t(timestampShape[i]))
            return false;
    }
    return true;
}

// The time stamp nearest the end of the line's part [from, to), which is followed by a
// blank or ends the part: the bookmark and tag names after it hold no ':', an author
// before it may hold anything. A year beyond four digits is printed longer, one before
// year 0 with a sign.
template<typename View> View timestampIn(View line, qsizetype from, qsizetype to)
{
    if (to - from < timestampLength)
        return View();
    for (qsizetype colon = lastIndexOfUnit(line, u':', to - 1); colon >= from;
         colon = colon > 0 ? lastIndexOfUnit(line, u':', colon - 1) : -1) {
        qsizetype start = colon + 3 - timestampLength;
        const qsizetype end = start + timestampLength;
        if (start < from || end > to || (end < to && unitAt(line, end) != u' ') ||
            !isTimestampAt(line, start))
            continue;
        while (start > from && isDigit(unitAt(line, start - 1)))
            --start;
        if (start > from && (unitAt(line, start - 1) == u'-' || unitAt(line, start - 1) == u'+'))
            --start;
        if (start == from || unitAt(line, start - 1) == u' ')
            return line.sliced(start, end - start);
    }
    return View();
}

// "zzzzzzzz root() 00000000", then the names of the bookmarks that point at the root.
// No other change's id is all "z": it would have to be the root's.
template<typename View> std::optional<Header<View>> readRootHeader(View line)
{
    if (line.isEmpty() || unitAt(line, 0) != u'z')
        return std::nullopt;
    const qsizetype idEnd = indexOfUnit(line, u' ');
    if (idEnd <= 0 || !consistsOf(line.first(idEnd), [](char16_t u) { return u == u'z'; }) ||
        !startsWithText(line.sliced(idEnd), " root() "))
        return std::nullopt;
    const qsizetype commitStart = idEnd + 8;
    qsizetype commitEnd = indexOfUnit(line, u' ', commitStart);
    if (commitEnd < 0)
        commitEnd = line.size();
    Header<View> header;
    header.changeId = line.first(idEnd);
    header.commitId = line.sliced(commitStart, commitEnd - commitStart);
    header.root = true;
    if (!consistsOf(header.commitId, [](char16_t u) { return u == u'0'; }))
        return std::nullopt;
    return header;
}

bool isChangeIdUnit(char16_t u)
{
    return u >= u'k' && u <= u'z';
}
bool isCommitIdUnit(char16_t u)
{
    return isDigit(u) || (u >= u'a' && u <= u'f');
}

template<typename View> std::optional<Header<View>> readHeader(View line)
{
    if (std::optional<Header<View>> root = readRootHeader(line))
        return root;
    Header<View> header;

    // From the left: the change id and its marks.
    const qsizetype idEnd = indexOfUnit(line, u' ');
    if (idEnd < 0)
        return std::nullopt;
    View id = line.first(idEnd);
    if (id.size() >= 2 && unitAt(id, id.size() - 1) == u'?' && unitAt(id, id.size() - 2) == u'?') {
        id.chop(2);
        header.divergent = true;
    }
    if (!consistsOf(id, isChangeIdUnit))
        return std::nullopt;
    header.changeId = id;

    // From the right: the commit id and the mark after it.
    qsizetype commitStart = lastIndexOfUnit(line, u' ', line.size() - 1) + 1;
    qsizetype commitEnd = line.size();
    // No commit id ends in "t": most headers are told without comparing.
    if (unitAt(line, line.size() - 1) == u't' &&
        startsWithText(line.sliced(commitStart), "conflict") && line.size() - commitStart == 8) {
        header.conflict = true;
        commitEnd = commitStart - 1;
        commitStart = lastIndexOfUnit(line, u' ', commitEnd - 1) + 1;
    }
    if (commitStart <= idEnd)
        return std::nullopt;
    header.commitId = line.sliced(commitStart, commitEnd - commitStart);
    if (!consistsOf(header.commitId, isCommitIdUnit))
        return std::nullopt;

    // Between them: the author, then the time stamp, then names.
    qsizetype authorStart = idEnd + 1;
    const qsizetype namesEnd = commitStart - 1;
    header.timestamp = timestampIn(line, authorStart, namesEnd);
    const qsizetype authorEnd =
        header.timestamp.isEmpty() ? namesEnd : header.timestamp.data() - line.data() - 1;
    // jj writes "hidden" between the id and an author, who is never empty.
    if (!header.divergent && authorEnd - authorStart > 7 &&
        startsWithText(line.sliced(authorStart), "hidden ")) {
        header.hidden = true;
        authorStart += 7;
    }
    if (authorEnd > authorStart)
        header.author = line.sliced(authorStart, authorEnd - authorStart);
    return header;
}

void sayLeftOut(qsizetype lineNumber)
{
    std::printf("Could not read the jj log: line %lld is no change's header, and that change "
                "is left out\n",
                static_cast<long long>(lineNumber));
    std::fflush(stdout);
}

} // namespace

std::optional<LogHeader> readLogHeader(QStringView line)
{
    const std::optional<Header<QStringView>> read = readHeader(line);
    if (!read)
        return std::nullopt;
    LogHeader header;
    header.changeId = read->changeId;
    header.author = read->author;
    header.timestamp = read->timestamp;
    header.commitId = read->commitId;
    header.divergent = read->divergent;
    header.hidden = read->hidden;
    header.conflict = read->conflict;
    header.root = read->root;
    return header;
}

// Few people write most changes: the records read share their names.
struct LogStream::Authors {
    // The e-mails as jj printed them, and the text each is shown as.
    QVarLengthArray<std::pair<QByteArray, QString>, 8> names;

    QString named(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return QString();
        for (const auto &[known, name] : std::as_const(names))
            if (known == bytes)
                return name;
        std::pair<QByteArray, QString> added{bytes.toByteArray(), QString::fromUtf8(bytes)};
        const QString name = added.second;
        if (names.size() < 8)
            names.append(std::move(added));
        else
            names[qHash(bytes) % 8] = std::move(added);
        return name;
    }
};

namespace {

ChangePtr recordOf(const Header<QByteArrayView> &header, QByteArrayView description,
                   LogStream::Authors &authors, const std::weak_ptr<ChangeRegistrar> &registrar)
{
    Change::Marks marks;
    marks.divergent = header.divergent;
    marks.conflicted = header.conflict;
    marks.root = header.root;
    marks.empty = description.startsWith("(empty) ");
    // Change ids are ASCII, checked as they were read.
    return std::make_shared<Change>(QString::fromLatin1(header.changeId),
                                    authors.named(header.author), header.timestamp, header.commitId,
                                    description, marks, registrar);
}

} // namespace

LogStream::LogStream(std::weak_ptr<ChangeRegistrar> registrar)
    : m_registrar(std::move(registrar)), m_authors(std::make_unique<Authors>())
{}

LogStream::~LogStream() = default;

void LogStream::take(QByteArrayView bytes)
{
    // The bytes are read where they stand; only what follows the last whole entry is
    // kept for the next piece.
    if (m_pending.isEmpty()) {
        m_pending = read(bytes, false).toByteArray();
        return;
    }
    m_pending.append(bytes);
    m_pending = read(m_pending, false).toByteArray();
}

void LogStream::taken()
{
    if (onTaken)
        onTaken();
}

void LogStream::finish()
{
    read(m_pending, true);
    m_pending.clear();
}

QList<ChangePtr> LogStream::takeRecords()
{
    const QMutexLocker lock(&m_mutex);
    return std::exchange(m_ready, {});
}

QByteArrayView LogStream::read(QByteArrayView bytes, bool atEnd)
{
    // Entries are read whole, from jj's bytes: the root's one line, or a header and the
    // line after it, whatever that line says. What follows the last whole entry waits for
    // more.
    const qsizetype size = bytes.size();
    QList<ChangePtr> records;
    qsizetype at = 0;
    const auto lineAt = [&bytes](qsizetype from, qsizetype end) {
        return bytes.sliced(from, end - from);
    };
    for (;;) {
        qsizetype headerEnd = bytes.indexOf('\n', at);
        if (headerEnd < 0) {
            if (!atEnd || at == size)
                break;
            headerEnd = size;
        }
        const QByteArrayView headerLine = lineAt(at, headerEnd);
        const std::optional<Header<QByteArrayView>> header = readHeader(headerLine);
        qsizetype next = std::min(headerEnd + 1, size);
        QByteArrayView description;
        if (!header || !header->root) {
            // Whatever the line after a header says, it is that change's description.
            qsizetype end = bytes.indexOf('\n', next);
            if (end < 0) {
                if (!atEnd)
                    break;
                end = size;
            }
            description = lineAt(next, end);
            next = std::min(end + 1, size);
            m_lines += 2;
            if (!header)
                sayLeftOut(m_lines - 1);
        } else {
            m_lines += 1;
        }
        at = next;
        if (header)
            records.append(recordOf(*header, description, *m_authors, m_registrar));
        if (at == size)
            break;
    }
    if (!records.isEmpty()) {
        const QMutexLocker lock(&m_mutex);
        m_ready += records;
    }
    return bytes.sliced(at);
}

QList<ChangePtr> parseChanges(const QString &output,
                              const std::weak_ptr<ChangeRegistrar> &registrar)
{
    LogStream stream(registrar);
    stream.take(output.toUtf8());
    stream.finish();
    return stream.takeRecords();
}
