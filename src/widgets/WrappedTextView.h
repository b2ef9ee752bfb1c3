#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <deque>
#include <memory>

class CharAdvances;
class QTimer;
class RowBreaker;

// A read-only plain text wrapped to the view's width, as tall as all its rows; meant to
// sit in a scroll area. Only the rows in view are laid out and drawn, so a text of
// megabytes, or a line of millions of characters, shows at once. The rows of the whole
// text, which the height needs, are counted from the top a few milliseconds at a time
// while the event loop runs; until they are, the height is estimated from the rows
// counted so far.
class WrappedTextView : public QWidget {
    Q_OBJECT

public:
    enum class Wrap {
        // At any character, on a grid of columns as wide as the font's digits.
        Anywhere,
        // After spaces and before ideographs; a word longer than a row breaks anywhere.
        Words,
    };

    explicit WrappedTextView(Wrap wrap, QWidget *parent = nullptr);
    ~WrappedTextView() override;

    QString text() const { return m_text; }
    // Showing the text already shown does nothing.
    void setText(const QString &text);

    // The text's lines in display rows at the width; a line of printable ASCII and tabs
    // on the column grid has its tabs expanded. For tests.
    QStringList displayRows(int width) const;
    // Whether the rows of the whole text are counted at the view's width, so that its
    // height is exact.
    bool rowsCounted() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Tab stops, in digit widths.
    static constexpr int tabWidth = 4;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Where a line starts in the text. One more entry than there are lines indexed marks
    // where the next line starts, so that each line ends where the next starts.
    struct Line {
        qsizetype start;
        // Display columns with tabs expanded, for a line of printable ASCII and tabs
        // that wraps on the column grid by counting; -1 for a line whose characters are
        // measured.
        qsizetype columns;
    };

    // How rows are cut at one width. `key` tells widths that wrap alike apart: the
    // number of columns on the grid, or the width in pixels.
    struct Grid {
        int key = 0;
        int columns = 0;
        qreal limit = 0;
    };

    // Rows at one width, counted from the top.
    struct Count {
        Count();
        ~Count();
        Count(Count &&) noexcept;
        Count &operator=(Count &&) noexcept;

        int key = 0;
        // rowStart[i] is the first row of line i for the lines counted; the last entry
        // is where the first line not counted starts. A deque grows without copying what
        // it holds: a list of a million entries would be copied whole as it grows.
        std::deque<qsizetype> rowStart{0};
        qsizetype counted() const { return qsizetype(rowStart.size()) - 1; }
        // The line being counted when it is long: its rows found so far, and where the
        // search goes on.
        std::unique_ptr<RowBreaker> partial;
        qsizetype partialRows = 0;
    };

    struct Total {
        int key = 0;
        qsizetype rows = -1;
    };

    qsizetype lineCount() const { return qMax<qsizetype>(0, qsizetype(m_lines.size()) - 1); }
    QStringView lineText(qsizetype line) const;
    QString expanded(qsizetype line) const;
    bool plain(qsizetype line) const { return m_lines[line].columns >= 0; }

    Grid gridAt(int width) const;
    qreal tabStop() const;
    bool small() const;
    bool complete(const Count &count) const;
    qsizetype rowsFound(const Count &count) const;
    qsizetype charactersCounted(const Count &count) const;
    // Indexes the next line; gives the characters read.
    qsizetype indexNext() const;
    void indexAll() const;
    // Counts the next line, or the next part of a long one; gives the work done, in
    // characters.
    qsizetype countNext(Count &count, const Grid &grid) const;
    qsizetype countAll(Count &count, const Grid &grid) const;
    // The count at the view's width, begun afresh when the width has changed.
    Count &countAtWidth() const;
    // Rows at a width other than the view's: counted for a small text, else estimated.
    qsizetype rowsAt(const Grid &grid) const;
    qsizetype estimatedRows(Count &count) const;
    const Total *totalAt(int key) const;
    void keepTotal(int key, qsizetype rows) const;
    int heightOf(qsizetype rows) const;
    void countInBackground();
    void scheduleCounting() const;
    void reset();

    void drawRow(QPainter &painter, QStringView line, qsizetype start, qsizetype end,
                 QPointF origin) const;

    const Wrap m_wrap;
    QString m_text;
    std::shared_ptr<CharAdvances> m_advances;
    mutable std::deque<Line> m_lines;
    mutable bool m_indexed = true;
    mutable Count m_count;
    mutable std::array<Total, 16> m_totals;
    mutable std::size_t m_nextTotal = 0;
    // The height last given for the view's width was an estimate: the layout is asked
    // again once the count is done.
    mutable bool m_estimated = false;
    QTimer *m_counting;
};
