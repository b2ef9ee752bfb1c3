#include "model/LogReader.h"

#include "model/Text.h"

#include <cstdio>
#include <iterator>

namespace {

using Span = LogListing::Span;
using Entry = LogListing::Entry;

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

// Reads the entries of a whole output in order and hands each to `take`.
template<typename Take> void readEntries(QStringView text, Take take)
{
    const auto spanOf = [text](QStringView part) {
        return Span{part.isEmpty() ? 0 : part.data() - text.data(), part.size()};
    };
    const qsizetype end = text.size();
    qsizetype at = 0;
    qsizetype lineNumber = 0;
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
Change::Texts textsOf(QStringView text, const Entry &entry, QVarLengthArray<QString, N> &authors)
{
    Change::Texts texts;
    texts.author = sharedAuthor(text, entry, authors);
    auto [id, time, commit, description] =
        text::packed<4>({view(text, entry.id), view(text, entry.timestamp),
                         view(text, entry.commit), view(text, entry.description)});
    texts.changeId = std::move(id);
    texts.timestamp = std::move(time);
    texts.commitHash = std::move(commit);
    texts.description = std::move(description);
    texts.divergent = entry.divergent;
    return texts;
}

// Whether a record holds what a new record made of the entry would, compared without
// making the texts.
bool holds(const Change &change, QStringView text, const Entry &entry)
{
    if (change.isDivergent() != entry.divergent || !change.changedText().isEmpty() ||
        change.changeId() != view(text, entry.id) ||
        change.commitHash() != view(text, entry.commit) ||
        change.description() != view(text, entry.description) ||
        change.author() != view(text, entry.author))
        return false;
    return change.timestamp() == view(text, entry.timestamp);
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

QList<ChangePtr> parseChanges(const QString &output)
{
    QList<ChangePtr> changes;
    QVarLengthArray<QString, 8> authors;
    readEntries(output, [&](const Entry &entry) {
        changes.append(std::make_shared<Change>(textsOf(output, entry, authors)));
    });
    return changes;
}

LogListing::LogListing(QString output) : m_text(std::move(output))
{
    readEntries(m_text, [this](const Entry &entry) { m_entries.push_back(entry); });
}

QStringView LogListing::changeId(qsizetype entry) const
{
    return view(m_text, m_entries[size_t(entry)].id);
}

ChangePtr LogListing::change(qsizetype index, const ChangePtr &listed)
{
    const Entry &entry = m_entries[size_t(index)];
    if (listed && holds(*listed, m_text, entry))
        return listed;
    return std::make_shared<Change>(textsOf(m_text, entry, m_authors));
}
