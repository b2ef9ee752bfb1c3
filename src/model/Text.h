#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// Character sets and splitting rules of jj output readers, and the text equality the
// model uses for names and ids.
namespace text {

// Line feed, vertical tab, form feed, carriage return, U+0085, U+2028, U+2029.
bool isNewline(QChar c);
// Tab and the Unicode space separators (category Zs).
bool isWhitespace(QChar c);
// Both of the above.
bool isWhitespaceOrNewline(QChar c);

// Cuts at every single separator character: nothing is merged, so two separators in a
// row leave an empty piece between them, and empty text is one empty piece. jj ends its
// lines with "\n" and nothing else: a line may hold any other line break of Unicode
// (a description's U+2028, a form feed), which is text, not the end of the line.
QList<QStringView> splitLines(QStringView text);
QList<QStringView> splitWords(QStringView line);

// jj's ids: a change id is written with the letters k to z, a commit id in lowercase
// hexadecimal; neither is empty. Tested for every change a log lists.
inline bool isChangeId(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= u'k' && c.unicode() <= u'z';
    });
}
inline bool isCommitId(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
    });
}

// How jj writes a name where its revset syntax reads it: as it is when it is a plain
// ASCII symbol, otherwise as a quoted string ("fix(ui)", "café").
QString jjSymbol(const QString &name);
// Reads a quoted string of jj's at the start of the text: its content and how many
// characters it took, quotes included; nothing when the text does not begin with one.
std::optional<std::pair<QString, qsizetype>> readQuoted(QStringView text);

// Equality and hashing by Unicode canonical equivalence, so precomposed and decomposed
// spellings of one text count as one.
bool canonicallyEqual(const QString &a, const QString &b);
size_t canonicalHash(const QString &s, size_t seed = 0);

} // namespace text
