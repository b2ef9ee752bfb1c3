/*
 * Shows a text wrapped to the widget's width, either at any character or between words, counting
 * rows lazily so a text of megabytes blocks neither layout nor painting. CharAdvances caches
 * per-font character widths, shared between views through advancesFor, and RowBreaker adds them up
 * to find one line's rows. The view indexes line starts on demand, then fills a Count of row
 * starts at its current width: whole for small texts, otherwise a sampled estimate that a
 * zero-delay timer completes in short slices before asking the layout again. Finished totals at
 * other widths sit in a small ring, so a width asked again costs nothing. Painting counts only
 * down to the last exposed row.
 */
#include "widgets/WrappedTextView.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A text of at most this many characters is counted whole, at every width a layout asks
// about; a larger one only at the view's width, and in the background.
constexpr qsizetype smallText = 64 * 1024;
// The characters counted from the top before the height of a larger text is estimated.
constexpr qsizetype sampled = 64 * 1024;
// How long one turn of counting in the background may hold the event loop.
constexpr qint64 sliceNanoseconds = 4'000'000;
// Rows of a long line are counted this many characters at a time.
constexpr qsizetype linePart = 4096;

// The distance from x to the next tab stop, never zero: a tab exactly on a stop moves a whole
// stop. With stop 32, x 10 gives 22 and x 32 gives 32.
qreal tabAdvance(qreal x, qreal stop)
{
    // A non-positive stop makes tabs take no space instead of dividing by zero.
    if (stop <= 0)
        return 0;
    // The small epsilon keeps an x that rounding left just under a stop from counting as before
    // it.
    return (std::floor(x / stop + 1e-9) + 1) * stop - x;
}

// Display columns of a line of printable ASCII and tabs, with tabs expanded; -1 for any
// other line.
qsizetype plainColumns(const char16_t *text, qsizetype size, int tabWidth)
{
    // One pass the compiler turns into vector code: a diff of megabytes is read whole.
    unsigned outside = 0;
    unsigned tabs = 0;
    // Branch-free flags: c - 0x20 wraps around for control characters, so one unsigned comparison
    // rejects everything outside 0x20 to 0x7e, tabs excepted by the second test.
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned c = text[i];
        outside |= unsigned(c - 0x20u > 0x5eu) & unsigned(c != u'\t');
        tabs |= unsigned(c == u'\t');
    }
    if (outside)
        return -1;
    // Without tabs every character is one column.
    if (!tabs)
        return size;
    qsizetype columns = 0;
    for (qsizetype i = 0; i < size; ++i)
        columns = text[i] == u'\t' ? columns + tabWidth - columns % tabWidth : columns + 1;
    return columns;
}

} // namespace

// The advances of characters in one font, each measured once: rows are found by adding
// them up instead of shaping whole lines.
class CharAdvances {
public:
    // How a glyph lets rows break; RowBreaker looks at it only in word wrap.
    enum class Kind : quint8 {
        Other,
        // A row may break after it.
        Space,
        // A row may break before it: text in these scripts has no spaces between words.
        Ideograph,
    };

    // A character together with the marks that combine with it, which no row splits.
    struct Glyph {
        qreal advance;
        // The UTF-16 units the glyph spans, base and marks together; at least one.
        qsizetype length;
        Kind kind;
    };

    // All 128 ASCII advances are measured up front, since they are read straight by code without
    // the page table.
    explicit CharAdvances(const QFont &font) : m_metrics(font)
    {
        for (char16_t c = 0; c < 128; ++c)
            m_ascii[c] = m_metrics.horizontalAdvance(QChar(c));
        // Floored at one so the divisions by the digit width in gridAt stay finite.
        m_digit = qMax<qreal>(1, m_ascii[u'0']);
        // Only the printable range 0x20 to 0x7e is compared; when it holds, lines of those
        // characters can be wrapped by column arithmetic instead of adding advances.
        m_fixedAscii = std::all_of(m_ascii.cbegin() + 0x20, m_ascii.cbegin() + 0x7f,
                                   [this](qreal advance) { return advance == m_ascii[u'0']; });
    }

    qreal digit() const { return m_digit; }
    // Whether every printable ASCII character is as wide as a digit.
    bool fixedAscii() const { return m_fixedAscii; }

    // The glyph starting at text[i], looking no further than size: ASCII from the table, anything
    // else through the lazily filled cache.
    Glyph at(const char16_t *text, qsizetype i, qsizetype size)
    {
        const char16_t c = text[i];
        Glyph glyph{0, 1, Kind::Other};
        if (c < 0x80) {
            glyph.advance = m_ascii[c];
            if (c == u' ')
                glyph.kind = Kind::Space;
        } else {
            const Entry &e = entryAt(text, i, size, glyph.length);
            glyph.advance = e.advance;
            glyph.kind = e.kind;
        }
        // Combining marks all lie at U+0300 and above.
        while (i + glyph.length < size && text[i + glyph.length] >= 0x300) {
            qsizetype length = 1;
            const Entry &e = entryAt(text, i + glyph.length, size, length);
            // The first character that does not combine starts the next glyph.
            if (!e.combines)
                break;
            glyph.advance += e.advance;
            glyph.length += length;
        }
        return glyph;
    }

private:
    // A cached measurement; a negative advance marks a slot not measured yet.
    struct Entry {
        float advance = -1;
        bool combines = false;
        Kind kind = Kind::Other;
    };
    using Page = std::array<Entry, 256>;

    // Sets length to the units covered: 2 for a valid surrogate pair, cached in a hash by code
    // point, otherwise 1, cached in a 256-entry page chosen by the high byte and allocated on
    // first use. A lone surrogate is measured as itself.
    const Entry &entryAt(const char16_t *text, qsizetype i, qsizetype size, qsizetype &length)
    {
        const char16_t c = text[i];
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1])) {
            length = 2;
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            auto found = m_astral.find(code);
            if (found == m_astral.end())
                found = m_astral.insert(code, measure(code));
            return *found;
        }
        length = 1;
        std::unique_ptr<Page> &page = m_pages[c >> 8];
        if (!page)
            page = std::make_unique<Page>();
        Entry &e = (*page)[c & 0xff];
        if (e.advance < 0)
            e = measure(c);
        return e;
    }

    // The zero width joiner counts as combining so joined sequences stay one glyph; the no-break
    // spaces U+00A0, U+2007 and U+202F are not break points.
    Entry measure(char32_t code) const
    {
        Entry e;
        const QChar::Category category = QChar::category(code);
        e.combines = category == QChar::Mark_NonSpacing ||
                     category == QChar::Mark_SpacingCombining ||
                     category == QChar::Mark_Enclosing || code == 0x200d;
        if (category == QChar::Separator_Space && code != 0xa0 && code != 0x2007 && code != 0x202f)
            e.kind = Kind::Space;
        const QChar::Script script = QChar::script(code);
        if (script == QChar::Script_Han || script == QChar::Script_Hiragana ||
            script == QChar::Script_Katakana)
            e.kind = Kind::Ideograph;
        // A code point beyond the BMP is measured as its surrogate pair string.
        e.advance = code > 0xffff ? float(m_metrics.horizontalAdvance(QString::fromUcs4(&code, 1)))
                                  : float(m_metrics.horizontalAdvance(QChar(char16_t(code))));
        return e;
    }

    QFontMetricsF m_metrics;
    std::array<qreal, 128> m_ascii{};
    qreal m_digit = 1;
    bool m_fixedAscii = false;
    // 256 pages of 256 entries cover the whole BMP.
    std::array<std::unique_ptr<Page>, 256> m_pages;
    QHash<char32_t, Entry> m_astral;
};

// Finds the rows of one line, one after another, by adding up advances.
class RowBreaker {
public:
    // Keeps a pointer into the line's characters, so that text must outlive the breaker and stay
    // unchanged.
    RowBreaker(CharAdvances &advances, QStringView line, qreal limit, qreal tabStop, bool words)
        : m_advances(advances), m_text(line.utf16()), m_size(line.size()), m_limit(limit),
          m_tabStop(tabStop), m_words(words)
    {}

    // The next row, [start, end) in the line; false after the last. An empty line has
    // one empty row.
    bool next(qsizetype &start, qsizetype &end)
    {
        if (m_done)
            return false;
        start = m_position;
        qreal x = 0;
        qsizetype breakAt = -1;
        qsizetype i = start;
        while (i < m_size) {
            // A tab's width depends on how far the row has come, so it is computed here, not
            // cached; it counts as a space, so word wrap may break after it.
            CharAdvances::Glyph glyph{0, 1, CharAdvances::Kind::Space};
            if (m_text[i] == u'\t')
                glyph.advance = tabAdvance(x, m_tabStop);
            else
                glyph = m_advances.at(m_text, i, m_size);
            if (m_words) {
                // Spaces hang past the end of a row rather than start the next.
                if (glyph.kind == CharAdvances::Kind::Space) {
                    x += glyph.advance;
                    i += glyph.length;
                    // After a run of spaces breakAt points past them, so the next row starts at
                    // the following word.
                    breakAt = i;
                    continue;
                }
                // A row may break before an ideograph, though not before its own first character.
                if (glyph.kind == CharAdvances::Kind::Ideograph && i > start)
                    breakAt = i;
            }
            // The first glyph is always placed, even wider than the limit, so every row advances;
            // the 1e-3 lets a glyph ending exactly on the limit fit despite rounding.
            if (i > start && x + glyph.advance > m_limit + 1e-3) {
                // At limit 50 with advances of 10, "hello world" places "hello " up to x 60, then
                // "w" overflows and the row ends at 6, after the space; with no break point the
                // row is cut before the overflowing glyph.
                end = m_words && breakAt > start ? breakAt : i;
                m_position = end;
                return true;
            }
            x += glyph.advance;
            i += glyph.length;
        }
        // Reaching the line's end finishes the last row; an empty line gets its one empty row
        // here.
        end = m_size;
        m_position = m_size;
        m_done = true;
        return true;
    }

    qsizetype position() const { return m_position; }

private:
    CharAdvances &m_advances;
    const char16_t *m_text;
    qsizetype m_size;
    qreal m_limit;
    qreal m_tabStop;
    bool m_words;
    qsizetype m_position = 0;
    bool m_done = false;
};

namespace {

// Measured once per font for every view that uses it. The GUI thread's only.
std::shared_ptr<CharAdvances> advancesFor(const QFont &font)
{
    // Keyed by font.key(), so equal fonts in different views share one measured table.
    static QHash<QString, std::shared_ptr<CharAdvances>> advances;
    std::shared_ptr<CharAdvances> &found = advances[font.key()];
    if (!found)
        found = std::make_shared<CharAdvances>(font);
    return found;
}

} // namespace

// Defaulted here, where RowBreaker is a complete type, as destroying or moving the unique_ptr to
// it requires.
WrappedTextView::Count::Count() = default;
WrappedTextView::Count::~Count() = default;
WrappedTextView::Count::Count(Count &&) noexcept = default;
WrappedTextView::Count &WrappedTextView::Count::operator=(Count &&) noexcept = default;

WrappedTextView::WrappedTextView(Wrap wrap, QWidget *parent)
    : QWidget(parent), m_wrap(wrap), m_advances(advancesFor(font())), m_counting(new QTimer(this))
{
    // Height-for-width makes a layout ask heightForWidth for the rows each width produces.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Single shot with no delay: each background slice runs on a later turn of the event loop,
    // after pending events.
    m_counting->setSingleShot(true);
    m_counting->setInterval(0);
    connect(m_counting, &QTimer::timeout, this, &WrappedTextView::countInBackground);
}

WrappedTextView::~WrappedTextView() = default;

void WrappedTextView::setText(const QString &text)
{
    // An equal text keeps its counts and totals.
    if (text == m_text)
        return;
    m_text = text;
    // reset must follow the new text: a half-finished count's breaker points into the old text's
    // characters.
    reset();
}

void WrappedTextView::reset()
{
    m_lines.clear();
    // An empty text is indexed at once with no lines; any other starts with one line at 0 whose
    // end is still to be found.
    m_indexed = m_text.isEmpty();
    if (!m_indexed)
        m_lines.push_back({0, 0});
    m_count = Count();
    // Totals at other widths belong to the old text or font.
    m_totals.fill(Total());
    m_estimated = false;
    // Makes the layout ask heightForWidth again.
    updateGeometry();
    update();
    scheduleCounting();
}

bool WrappedTextView::small() const
{
    return m_text.size() <= smallText;
}

QStringView WrappedTextView::lineText(qsizetype line) const
{
    const qsizetype start = m_lines[line].start;
    qsizetype end = m_lines[line + 1].start - 1;
    // A carriage return before the line feed belongs to the line ending.
    if (end > start && m_text.at(end - 1) == u'\r')
        --end;
    return QStringView(m_text).sliced(start, end - start);
}

QString WrappedTextView::expanded(qsizetype line) const
{
    const QStringView text = lineText(line);
    if (!text.contains(u'\t'))
        return text.toString();
    QString result;
    result.reserve(m_lines[line].columns);
    for (QChar c : text) {
        // A tab pads to the next multiple of tabWidth, as plainColumns counts it.
        if (c == u'\t')
            result.append(QString(tabWidth - result.size() % tabWidth, u' '));
        else
            result.append(c);
    }
    return result;
}

// Indexes the line starting at the last entry: finds its end, gives it its column count, appends
// the next line's start and returns the characters consumed as work.
qsizetype WrappedTextView::indexNext() const
{
    const qsizetype start = m_lines.back().start;
    const qsizetype size = m_text.size();
    qsizetype end = QStringView(m_text).indexOf(QChar(u'\n'), start);
    if (end < 0)
        end = size;
    qsizetype stop = end;
    if (stop > start && m_text.at(stop - 1) == u'\r')
        --stop;
    // Column arithmetic holds only when wrapping anywhere in a font whose printable ASCII is
    // uniformly wide; otherwise columns is -1 and RowBreaker finds the rows.
    const bool grid = m_wrap == Wrap::Anywhere && m_advances->fixedAscii();
    m_lines.back().columns =
        grid ? plainColumns(reinterpret_cast<const char16_t *>(m_text.constData()) + start,
                            stop - start, tabWidth)
             : -1;
    m_lines.push_back({end + 1, 0});
    // A final "\n" starts no further line: for "a\n" the next start is 2, the size, so indexing
    // ends with one line.
    m_indexed = end + 1 >= size;
    return end - start + 1;
}

void WrappedTextView::indexAll() const
{
    while (!m_indexed)
        indexNext();
}

// Word wrap keys counts by content width in pixels; wrapping anywhere keys them by the whole digit
// widths that fit, so widths fitting the same columns share one count. With digit 8 and content
// 805: 100 columns, limit 800.
WrappedTextView::Grid WrappedTextView::gridAt(int width) const
{
    const QMargins margins = contentsMargins();
    const int content = qMax(1, width - margins.left() - margins.right());
    if (m_wrap == Wrap::Words)
        return {content, 0, qreal(content)};
    const qreal digit = m_advances->digit();
    // The epsilon keeps 800 / 8 computed just under 100 from losing a column.
    const int columns = qMax(1, int(std::floor(content / digit + 1e-9)));
    return {columns, columns, columns * digit};
}

qreal WrappedTextView::tabStop() const
{
    return tabWidth * m_advances->digit();
}

bool WrappedTextView::complete(const Count &count) const
{
    // Exact only when every line is indexed, none is half counted and each has its rows.
    return m_indexed && !count.partial && count.counted() == lineCount();
}

qsizetype WrappedTextView::rowsFound(const Count &count) const
{
    // Rows of finished lines plus those the half-counted line has shown so far.
    return count.rowStart.back() + count.partialRows;
}

qsizetype WrappedTextView::charactersCounted(const Count &count) const
{
    if (m_lines.empty())
        return 0;
    const qsizetype line = count.counted();
    const qsizetype position =
        m_lines[line].start + (count.partial ? count.partial->position() : 0);
    // Clamped because the start after the last line lies one past the text's end.
    return qMin(position, m_text.size());
}

// One step of counting, returning a rough cost in characters: a newly indexed line's length, 16
// for a plain line, or the characters walked in a long line, at most linePart per call, so a line
// of megabytes is spread over many calls.
qsizetype WrappedTextView::countNext(Count &count, const Grid &grid) const
{
    const qsizetype line = count.counted();
    // Every indexed line is counted: index one more.
    if (line == lineCount())
        return indexNext();
    if (!count.partial) {
        if (plain(line)) {
            // Most lines fit a row; the division is left for those that do not.
            const qsizetype columns = m_lines[line].columns;
            // 250 columns at 100 per row take 3 rows; an empty line's 0 columns still take 1.
            const qsizetype rows =
                columns <= grid.columns ? 1 : (columns + grid.columns - 1) / grid.columns;
            count.rowStart.push_back(count.rowStart.back() + rows);
            return 16;
        }
        count.partial = std::make_unique<RowBreaker>(*m_advances, lineText(line), grid.limit,
                                                     tabStop(), m_wrap == Wrap::Words);
        count.partialRows = 0;
    }
    RowBreaker &breaker = *count.partial;
    const qsizetype from = breaker.position();
    qsizetype start = 0;
    qsizetype end = 0;
    while (breaker.position() - from < linePart) {
        if (!breaker.next(start, end)) {
            const qsizetype walked = breaker.position() - from;
            // A line's rows are final only once the breaker reports no more.
            count.rowStart.push_back(count.rowStart.back() + count.partialRows);
            count.partial.reset();
            count.partialRows = 0;
            return walked + 16;
        }
        ++count.partialRows;
    }
    return breaker.position() - from;
}

qsizetype WrappedTextView::countAll(Count &count, const Grid &grid) const
{
    while (!complete(count))
        countNext(count, grid);
    return count.rowStart.back();
}

WrappedTextView::Count &WrappedTextView::countAtWidth() const
{
    const int key = gridAt(width()).key;
    if (m_count.key != key) {
        // Leaving a width, a finished count with a nonzero key becomes a total, so returning to
        // that width costs nothing.
        if (m_count.key != 0 && complete(m_count))
            keepTotal(m_count.key, m_count.rowStart.back());
        m_count = Count();
        m_count.key = key;
    }
    return m_count;
}

const WrappedTextView::Total *WrappedTextView::totalAt(int key) const
{
    // A slot with negative rows holds nothing.
    for (const Total &total : m_totals)
        if (total.key == key && total.rows >= 0)
            return &total;
    return nullptr;
}

void WrappedTextView::keepTotal(int key, qsizetype rows) const
{
    // Each key is kept once; otherwise the ring overwrites its oldest slot.
    if (totalAt(key))
        return;
    m_totals[m_nextTotal] = {key, rows};
    m_nextTotal = (m_nextTotal + 1) % m_totals.size();
}

qsizetype WrappedTextView::estimatedRows(Count &count) const
{
    const Grid grid = gridAt(width());
    // A sample from the top tells how many rows the rest will take.
    while (!complete(count) && charactersCounted(count) < sampled)
        countNext(count, grid);
    if (complete(count))
        return count.rowStart.back();
    // A total from an earlier visit at this width beats the estimate.
    if (const Total *total = totalAt(count.key))
        return total->rows;
    const qsizetype rows = rowsFound(count);
    const qsizetype counted = qMax<qsizetype>(1, charactersCounted(count));
    // Extrapolated linearly: 1500 rows in the first 60000 characters of a 600000-character text
    // give 1500 + 13500 = 15000 rows.
    const double rest = double(m_text.size() - counted) * double(rows) / double(counted);
    return rows + qsizetype(std::ceil(rest));
}

qsizetype WrappedTextView::rowsAt(const Grid &grid) const
{
    if (const Total *total = totalAt(grid.key))
        return total->rows;
    // A small text is counted whole at any width and remembered.
    if (small()) {
        Count count;
        count.key = grid.key;
        const qsizetype rows = countAll(count, grid);
        keepTotal(grid.key, rows);
        return rows;
    }
    // A layout tries widths near the view's before it settles; their rows are scaled
    // from those at the view's width, so that none of them counts the whole text.
    Count &count = countAtWidth();
    const qsizetype rows = estimatedRows(count);
    // A wider grid takes no more rows, so the view's rows serve as the bound there.
    if (grid.key >= count.key)
        return rows;
    // Narrower grids scale by the ratio of keys: 1000 rows at key 100 become 1250 at key 80.
    return qsizetype(std::ceil(double(rows) * count.key / grid.key));
}

int WrappedTextView::heightOf(qsizetype rows) const
{
    const QMargins margins = contentsMargins();
    // Computed in 64 bits and clamped, as millions of rows times the spacing overflow an int.
    const qint64 height =
        qint64(rows) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
    return int(qMin<qint64>(height, QWIDGETSIZE_MAX));
}

int WrappedTextView::heightForWidth(int width) const
{
    const Grid grid = gridAt(width);
    Count &count = countAtWidth();
    // Another width than the view's is answered without disturbing the count at the view's width.
    if (grid.key != count.key)
        return heightOf(rowsAt(grid));
    if (small())
        return heightOf(countAll(count, grid));
    const qsizetype rows = estimatedRows(count);
    // An estimate starts a background count, after which countInBackground calls updateGeometry so
    // the layout gets the exact height.
    if (!complete(count) && !totalAt(count.key)) {
        m_estimated = true;
        scheduleCounting();
    }
    return heightOf(rows);
}

bool WrappedTextView::rowsCounted() const
{
    return complete(countAtWidth());
}

QSize WrappedTextView::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // 80 digit widths wide, with the height that width needs.
    const int width = int(std::ceil(80 * m_advances->digit())) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize WrappedTextView::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // Down to 8 digit widths; no minimum height.
    return {int(std::ceil(8 * m_advances->digit())) + margins.left() + margins.right(), 0};
}

void WrappedTextView::scheduleCounting() const
{
    // Small texts are counted when asked; a running timer is left alone.
    if (!small() && !m_counting->isActive())
        m_counting->start();
}

void WrappedTextView::countInBackground()
{
    // Counts at the current width for about 4 ms; the clock is read after every 8 K units of work,
    // not every step.
    const Grid grid = gridAt(width());
    Count &count = countAtWidth();
    QElapsedTimer clock;
    clock.start();
    while (!complete(count) && clock.nsecsElapsed() < sliceNanoseconds) {
        for (qsizetype work = 0; work < 8 * 1024 && !complete(count);)
            work += countNext(count, grid);
    }
    if (!complete(count)) {
        // More to do: the next slice runs after pending events.
        m_counting->start();
        return;
    }
    // Only an estimate the layout has seen needs another layout pass.
    if (m_estimated) {
        m_estimated = false;
        updateGeometry();
    }
}

QStringList WrappedTextView::displayRows(int width) const
{
    // Every row at that width as text, so the whole text is indexed and broken, however large.
    indexAll();
    const Grid grid = gridAt(width);
    QStringList result;
    for (qsizetype line = 0; line < lineCount(); ++line) {
        if (plain(line)) {
            const QString text = expanded(line);
            // An empty line still has one row.
            if (text.isEmpty())
                result.append(QString());
            for (qsizetype column = 0; column < text.size(); column += grid.columns)
                result.append(text.mid(column, grid.columns));
            continue;
        }
        const QStringView text = lineText(line);
        RowBreaker breaker(*m_advances, text, grid.limit, tabStop(), m_wrap == Wrap::Words);
        qsizetype start = 0;
        qsizetype end = 0;
        while (breaker.next(start, end))
            result.append(text.sliced(start, end - start).toString());
    }
    return result;
}

void WrappedTextView::drawRow(QPainter &painter, QStringView line, qsizetype start, qsizetype end,
                              QPointF origin) const
{
    const QStringView row = line.sliced(start, end - start);
    if (!row.contains(u'\t')) {
        painter.drawText(origin, row.toString());
        return;
    }
    // The runs between tabs go where the row's measure put them.
    const char16_t *text = line.utf16();
    qreal x = 0;
    qreal runX = 0;
    qsizetype run = start;
    for (qsizetype i = start; i < end;) {
        if (text[i] != u'\t') {
            // Combining marks are looked up only up to the row's end.
            const CharAdvances::Glyph glyph = m_advances->at(text, i, end);
            x += glyph.advance;
            i += glyph.length;
            continue;
        }
        if (i > run)
            painter.drawText(origin + QPointF(runX, 0), line.sliced(run, i - run).toString());
        x += tabAdvance(x, tabStop());
        run = ++i;
        runX = x;
    }
    if (end > run)
        painter.drawText(origin + QPointF(runX, 0), line.sliced(run, end - run).toString());
}

void WrappedTextView::paintEvent(QPaintEvent *event)
{
    if (m_text.isEmpty())
        return;
    const Grid grid = gridAt(width());
    Count &count = countAtWidth();
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    // Floored at 1 so the row division cannot divide by zero.
    const int lineSpacing = qMax(1, metrics.lineSpacing());
    const QRect exposed = event->rect();
    // Rows by line spacing from the content top: with spacing 16 and top 2, an exposed top of 34
    // is row 2.
    const qsizetype firstRow = qMax(0, (exposed.top() - area.top()) / lineSpacing);
    const qsizetype lastRow = qMax(0, (exposed.bottom() - area.top()) / lineSpacing);
    // Lines are counted down to the last row in view: a text shown from its top counts
    // a screenful.
    while (!complete(count) && rowsFound(count) <= lastRow)
        countNext(count, grid);

    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const std::deque<qsizetype> &rowStart = count.rowStart;
    const qsizetype counted = count.counted();
    // The line that holds the first exposed row; past the lines counted, the one being
    // counted.
    qsizetype line =
        std::upper_bound(rowStart.cbegin(), rowStart.cend(), firstRow) - rowStart.cbegin() - 1;
    // upper_bound finds the last line whose first row is at or before firstRow; the bound keeps it
    // within the counted lines, the last entry of rowStart starting the line in progress.
    line = qBound<qsizetype>(0, line, counted);
    // The line being counted is drawn too, with a breaker of its own.
    for (; line <= counted && line < lineCount(); ++line) {
        const qsizetype top = rowStart[line];
        if (top > lastRow)
            break;
        const qreal y = area.top() + qreal(top) * lineSpacing + metrics.ascent();
        const qsizetype from = qMax<qsizetype>(0, firstRow - top);
        const qsizetype to = lastRow - top;
        if (plain(line)) {
            const qsizetype columns = m_lines[line].columns;
            const QStringView text = lineText(line);
            // Only the rows of a long line that are in view are drawn.
            const QString tabsExpanded = columns == text.size() ? QString() : expanded(line);
            const QStringView shown = tabsExpanded.isNull() ? text : QStringView(tabsExpanded);
            const qsizetype rows =
                columns <= grid.columns ? 1 : (columns + grid.columns - 1) / grid.columns;
            for (qsizetype row = from; row <= qMin(to, rows - 1); ++row)
                painter.drawText(QPointF(area.left(), y + qreal(row) * lineSpacing),
                                 shown.mid(row * grid.columns, grid.columns).toString());
            continue;
        }
        const QStringView text = lineText(line);
        RowBreaker breaker(*m_advances, text, grid.limit, tabStop(), m_wrap == Wrap::Words);
        qsizetype start = 0;
        qsizetype end = 0;
        // A line that is not plain is broken again from its start; rows above the exposed area are
        // walked but not drawn.
        for (qsizetype row = 0; row <= to && breaker.next(start, end); ++row) {
            if (row >= from)
                drawRow(painter, text, start, end,
                        QPointF(area.left(), y + qreal(row) * lineSpacing));
        }
    }
}

void WrappedTextView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Advances and every count depend on the font, so both are rebuilt.
        m_advances = advancesFor(font());
        reset();
    }
}

void WrappedTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rows depend only on the width, so a change of height alone needs nothing.
    if (event->size().width() != event->oldSize().width()) {
        update();
        scheduleCounting();
    }
}
