#include "model/Text.h"

#include <QHashFunctions>

#include <cstring>

namespace text {

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u' ' || u == u'\t')
        return true;
    if (u < 0x80)
        return false;
    return c.category() == QChar::Separator_Space;
}

bool isWhitespaceOrNewline(QChar c)
{
    return isNewline(c) || isWhitespace(c);
}

namespace {
QList<QStringView> splitAt(QStringView text, bool (*isSeparator)(QChar))
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (isSeparator(text[i])) {
            pieces.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.sliced(start));
    return pieces;
}

bool isAscii(QStringView s)
{
    // Whole blocks are tested at once, which compilers turn into vector code: a diff of
    // megabytes is compared on every refresh.
    constexpr qsizetype block = 64;
    const char16_t *chars = s.utf16();
    const qsizetype size = s.size();
    qsizetype i = 0;
    for (; i + block <= size; i += block) {
        char16_t bits = 0;
        for (qsizetype j = 0; j < block; ++j)
            bits |= chars[i + j];
        if (bits >= 0x80)
            return false;
    }
    for (; i < size; ++i)
        if (chars[i] >= 0x80)
            return false;
    return true;
}

// Where two texts first differ; the shorter one's size when it begins the other.
qsizetype firstDifference(QStringView a, QStringView b)
{
    constexpr qsizetype block = 4096;
    const qsizetype size = qMin(a.size(), b.size());
    qsizetype i = 0;
    while (i + block <= size && std::memcmp(a.data() + i, b.data() + i, block * sizeof(QChar)) == 0)
        i += block;
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

bool equivalentLines(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return a.toString().normalized(QString::NormalizationForm_C) ==
           b.toString().normalized(QString::NormalizationForm_C);
}
} // namespace

QList<QStringView> splitLines(QStringView text)
{
    return splitAt(text, [](QChar c) { return c == u'\n'; });
}

namespace {
// A part of a plain symbol: letters and digits of ASCII, and "_". jj takes some letters
// beyond ASCII bare too, but not all (an emoji is a syntax error); quoted, every name is
// read whole.
bool isSymbolCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}
} // namespace

QString jjSymbol(const QString &name)
{
    // Parts joined by single ".", "-", "+" or "/" make a plain symbol ("a.b", "x/y-z").
    bool plain = !name.isEmpty();
    bool afterSeparator = true;
    for (QChar c : name) {
        if (isSymbolCharacter(c)) {
            afterSeparator = false;
        } else if (!afterSeparator && (c == u'.' || c == u'-' || c == u'+' || c == u'/')) {
            afterSeparator = true;
        } else {
            plain = false;
            break;
        }
    }
    if (plain && !afterSeparator)
        return name;
    QString quoted = QStringLiteral("\"");
    for (QChar c : name) {
        switch (c.unicode()) {
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'\n':
            quoted += QStringLiteral("\\n");
            break;
        case u'\t':
            quoted += QStringLiteral("\\t");
            break;
        case u'\r':
            quoted += QStringLiteral("\\r");
            break;
        default:
            quoted += c;
        }
    }
    return quoted + u'"';
}

std::optional<std::pair<QString, qsizetype>> readQuoted(QStringView text)
{
    if (!text.startsWith(u'"'))
        return std::nullopt;
    QString content;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            return std::pair{content, i + 1};
        if (c != u'\\' || i + 1 == text.size()) {
            content += c;
            continue;
        }
        const QChar escaped = text[++i];
        switch (escaped.unicode()) {
        case u'n':
            content += u'\n';
            break;
        case u't':
            content += u'\t';
            break;
        case u'r':
            content += u'\r';
            break;
        case u'0':
            content += QChar(0);
            break;
        case u'e':
            content += QChar(0x1b);
            break;
        case u'x':
            if (i + 2 < text.size()) {
                bool ok = false;
                const int code = text.sliced(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    content += QChar(code);
                    i += 2;
                    break;
                }
            }
            content += escaped;
            break;
        default: // \" and \\ stand for themselves
            content += escaped;
        }
    }
    return std::nullopt;
}

QList<QStringView> splitWords(QStringView line)
{
    return splitAt(line, isWhitespaceOrNewline);
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // A line feed takes no part in normalization: it has no decomposition, composes with
    // nothing and ends every reordering. Two texts are therefore equivalent when their
    // lines are, one by one, and only lines that differ need normalizing: a large text
    // written over a different one is told apart by its first different line instead of
    // two normalizations of the whole.
    const QStringView x(a);
    const QStringView y(b);
    qsizetype i = x.first(firstDifference(x, y)).lastIndexOf(QChar(u'\n')) + 1;
    qsizetype j = i;
    while (true) {
        qsizetype endX = x.indexOf(QChar(u'\n'), i);
        qsizetype endY = y.indexOf(QChar(u'\n'), j);
        endX = endX < 0 ? x.size() : endX;
        endY = endY < 0 ? y.size() : endY;
        if (!equivalentLines(x.sliced(i, endX - i), y.sliced(j, endY - j)))
            return false;
        if (endX == x.size() || endY == y.size())
            return endX == x.size() && endY == y.size();
        i = endX + 1;
        j = endY + 1;
    }
}

size_t canonicalHash(const QString &s, size_t seed)
{
    if (isAscii(s))
        return qHash(s, seed);
    return qHash(s.normalized(QString::NormalizationForm_C), seed);
}

} // namespace text
