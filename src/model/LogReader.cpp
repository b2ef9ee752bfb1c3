#include "model/LogReader.h"

#include "model/Text.h"

#include <QVarLengthArray>

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Where one text of a change stands in the output.
struct Span {
    qsizetype start = 0;
    qsizetype length = 0;
};
struct Entry {
    Span id;
    Span author;
    Span date;
    Span time;
    Span commit;
    Span description;
    bool divergent = false;
    bool conflicted = false;
    bool root = false;
};

// What parts the words of a fields line: blanks, and every line break but "\n", which
// ends the line. Most characters are plain ASCII and decided by the first test.
inline bool separatesWords(char16_t u)
{
    if (u > u' ' && u < 0x7f)
        return false;
    if (u < 0x80)
        return u == u' ' || u == u'\t' || (u >= 0x0a && u <= 0x0d);
    return text::isWhitespaceOrNewline(QChar(u));
}

bool isHexadecimal(QStringView word)
{
    if (word.isEmpty())
        return false;
    for (QChar c : word) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

using Words = QVarLengthArray<QStringView, 24>;

// Whether a whole line is the root's, which jj prints as one line: a change id of only
// "z", one blank, "root()", one blank, a commit id of only "0", then nothing or a blank.
template<typename Char> bool isRootLine(const Char *line, const Char *end)
{
    const auto run = [&line, end](Char c) {
        const Char *start = line;
        while (line < end && *line == c)
            ++line;
        return line > start;
    };
    const auto literal = [&line, end](const char *text) {
        for (; *text; ++text, ++line)
            if (line == end || *line != Char(*text))
                return false;
        return true;
    };
    return run(Char('z')) && literal(" root() ") && run(Char('0')) &&
           (line == end || *line == Char(' '));
}

bool isRootLine(QStringView line)
{
    return isRootLine(line.utf16(), line.utf16() + line.size());
}

bool isRootLine(QByteArrayView line)
{
    return isRootLine(line.data(), line.data() + line.size());
}

// The commit id is the last hexadecimal word: marks such as "conflict" may follow it,
// and bookmarks, tags and "git_head()" stand before it.
QStringView commitIdOf(const Words &words)
{
    for (qsizetype i = words.size() - 1; i >= 1; --i)
        if (isHexadecimal(words[i]))
            return words[i];
    return words.last();
}

// The first character from `p` on that is not printable ASCII other than the blank, or
// `end`: the words of a fields line are mostly such characters, eight of them tested at a
// time.
const char16_t *skipPlain(const char16_t *p, const char16_t *end)
{
#ifdef __SSE2__
    // Shifted so that '!' to '~' are the smallest signed values and one comparison finds
    // anything else.
    const __m128i shift = _mm_set1_epi16(short(0x8000 - u'!'));
    const __m128i limit = _mm_set1_epi16(short(0x8000 + 0x7f - u'!'));
    for (; end - p >= 8; p += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i plain = _mm_cmplt_epi16(_mm_add_epi16(chars, shift), limit);
        const unsigned mask = unsigned(_mm_movemask_epi8(plain));
        if (mask != 0xffff)
            return p + std::countr_one(mask) / 2;
    }
#endif
    while (p<end && * p> u' ' && *p < 0x7f)
        ++p;
    return p;
}

// Reads the entries of a whole output in order and hands each to `take`.
template<typename Take> void readEntries(QStringView text, Take take)
{
    const auto spanOf = [text](QStringView part) {
        return Span{part.isEmpty() ? 0 : part.data() - text.data(), part.size()};
    };
    const char16_t *const data = text.utf16();
    const qsizetype end = text.size();
    qsizetype at = 0;
    bool lineLeft = true; // a text that ends with "\n" ends with an empty line
    Words words;
    while (lineLeft) {
        qsizetype lineEnd = text.indexOf(u'\n', at);
        lineLeft = lineEnd >= 0;
        if (!lineLeft)
            lineEnd = end;

        // The fields line, cut at every separator: runs of them leave empty words.
        words.clear();
        const qsizetype lineStart = at;
        const char16_t *word = data + at;
        for (const char16_t *p = word;; ++p) {
            p = skipPlain(p, data + lineEnd);
            if (p == data + lineEnd)
                break;
            if (separatesWords(*p)) {
                words.append(QStringView(word, p));
                word = p + 1;
            }
        }
        words.append(QStringView(word, data + lineEnd));
        at = lineLeft ? lineEnd + 1 : end;
        if (words.size() < 2)
            return;

        Entry entry;
        // jj marks a divergent change with "??" after its id, a hidden one with a word
        // of its own; the marks are no part of the id.
        QStringView id = words[0];
        if (id.endsWith(u"??")) {
            id.chop(2);
            entry.divergent = true;
        }
        entry.id = spanOf(id);
        qsizetype first = 1;
        if (words.size() > 2 && words[first] == u"hidden")
            ++first;
        const QStringView commit = commitIdOf(words);
        entry.commit = spanOf(commit);
        // jj marks a change with conflicts by a word after the commit id.
        for (qsizetype i = words.size() - 1; i > 0 && words[i].data() > commit.data(); --i)
            entry.conflicted = entry.conflicted || words[i] == u"conflict";

        // The root has no author or time and prints one line.
        if (isRootLine(QStringView(data + lineStart, data + lineEnd))) {
            entry.root = true;
            take(entry);
            continue;
        }

        // A placeholder for a missing value is read whole: "(no email set)".
        qsizetype authorEnd = first;
        if (words[first].startsWith(u'(')) {
            while (authorEnd + 1 < words.size() && !words[authorEnd].endsWith(u')'))
                ++authorEnd;
        }
        const QStringView last = words[authorEnd];
        entry.author = spanOf(QStringView(words[first].data(), last.data() + last.size()));
        if (authorEnd + 1 < words.size())
            entry.date = spanOf(words[authorEnd + 1]);
        if (authorEnd + 2 < words.size())
            entry.time = spanOf(words[authorEnd + 2]);

        if (lineLeft) {
            lineEnd = text.indexOf(u'\n', at);
            lineLeft = lineEnd >= 0;
            if (!lineLeft)
                lineEnd = end;
            entry.description = spanOf(text.sliced(at, lineEnd - at));
            at = lineLeft ? lineEnd + 1 : end;
        }
        take(entry);
    }
}

QStringView view(QStringView text, Span span)
{
    return text.sliced(span.start, span.length);
}

// The author's words joined by single blanks, as they mostly stand in the output.
QString authorOf(QStringView text, const Entry &entry)
{
    QString author = view(text, entry.author).toString();
    for (QChar &c : author)
        if (separatesWords(c.unicode()))
            c = u' ';
    return author;
}

// The date, one blank and the time; mostly one piece of the output.
bool timestampIsOnePiece(QStringView text, const Entry &entry)
{
    return entry.date.length > 0 && entry.time.length > 0 &&
           entry.time.start == entry.date.start + entry.date.length + 1 &&
           text[entry.time.start - 1] == u' ';
}

// The time stamp as a view: of the output where it is one piece (mostly), else of
// `joined`, which then holds it.
QStringView timestampOf(QStringView text, const Entry &entry, QString &joined)
{
    if (entry.root)
        return QStringView();
    if (timestampIsOnePiece(text, entry))
        return text.sliced(entry.date.start, entry.date.length + 1 + entry.time.length);
    joined = view(text, entry.date) + QLatin1Char(' ') + view(text, entry.time);
    return joined;
}

bool authorIsOnePiece(QStringView text, const Entry &entry)
{
    for (QChar c : view(text, entry.author))
        if (separatesWords(c.unicode()) && c != u' ')
            return false;
    return true;
}

template<qsizetype N>
QString sharedAuthor(QStringView text, const Entry &entry, QVarLengthArray<QString, N> &authors)
{
    if (entry.root)
        return QString();
    if (!authorIsOnePiece(text, entry))
        return authorOf(text, entry);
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
    QString joined;
    Change::Marks marks;
    marks.divergent = entry.divergent;
    marks.conflicted = entry.conflicted;
    marks.empty = view(text, entry.description).startsWith(emptyMark());
    marks.root = entry.root;
    return std::make_shared<Change>(
        view(text, entry.id).toString(), sharedAuthor(text, entry, authors),
        QByteArrayView(timestampOf(text, entry, joined).toUtf8()),
        QByteArrayView(view(text, entry.commit).toUtf8()),
        QByteArrayView(view(text, entry.description).toUtf8()), marks, registrar);
}

} // namespace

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
    for (qsizetype at = 0;;) {
        const qsizetype headerEnd = m_pending.indexOf('\n', at);
        if (headerEnd < 0) {
            if (atEnd)
                whole = size;
            break;
        }
        if (isRootLine(QByteArrayView(m_pending).sliced(at, headerEnd - at))) {
            whole = at = headerEnd + 1;
            continue;
        }
        const qsizetype end = m_pending.indexOf('\n', headerEnd + 1);
        if (end < 0) {
            if (atEnd)
                whole = size;
            break;
        }
        whole = at = end + 1;
    }
    if (whole == 0)
        return;
    const QString text = QString::fromUtf8(QByteArrayView(m_pending).first(whole));
    m_pending.remove(0, whole);
    QList<ChangePtr> records;
    readEntries(text, [&](const Entry &entry) {
        records.append(recordOf(text, entry, m_authors->names, m_registrar));
    });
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
