/*
 * Tests the widgets that show one change. Card cuts text to a few measured lines, LabelView shows
 * a caption beside a value, DiffView wraps and tab-expands rows and turns them into heights, and
 * ChangeView fills all of these from a Change. Every Change and ChangeView built here shares the
 * one registrar returned by registrar(), so a setter called on a change reaches the views showing
 * it without any further call. Several tests compare rendered images pixel by pixel or measure
 * with the application font, so they check agreement between two layouts rather than fixed sizes.
 */
#include "widgets/Card.h"
#include "widgets/DiffView.h"
#include "widgets/LabelView.h"
#include "widgets/WrappedTextView.h"
#include "window/ChangeView.h"

#include "PaintCounter.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

using testing::PaintCounter;

namespace {

// Mixes percent signs, an arg placeholder, asterisks, backslashes, HTML tags and an entity, so any
// view that reads its text as rich text, markup or a format string would show something other than
// this exact string.
const QString trickyText = QStringLiteral("100% of *all* C:\\path\\%1 <b>bold</b> & &amp; %s");

// The records of one window tell its views of their writes through its registrar.
const std::shared_ptr<ChangeRegistrar> &registrar()
{
    // A function-local static is built on the first call and then returned by every later one, so
    // all changes and views in these tests meet in one registrar.
    static const auto registrar = std::make_shared<ChangeRegistrar>();
    return registrar;
}

// A white image of the given size, used as the baseline that a render must differ from to show it
// drew something.
QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Sets each field to a distinct value and binds the change to the shared registrar, so a
// ChangeView given it follows later writes.
ChangePtr filledChange()
{
    auto change = std::make_shared<Change>(Change::Texts{}, registrar());
    change->setChangeId(QStringLiteral("kkmpptxz"));
    change->setCommitHash(QStringLiteral("92e687fa"));
    change->setAuthor(QStringLiteral("A Writer"));
    change->setTimestamp(QStringLiteral("2001-02-03 08:05:09"));
    change->setDescription(QStringLiteral("First paragraph.\n\nSecond paragraph."));
    change->setChangedText(QStringLiteral("diff --git a/a.txt b/a.txt\n+added\n"));
    return change;
}

} // namespace

class TestDetailViews : public QObject {
    Q_OBJECT

private slots:
    void cardShowsAtMostFiveLines()
    {
        const QFont font = QApplication::font();
        QCOMPARE(Card::visibleLines(QStringLiteral("one line"), font, 400),
                 QStringList({QStringLiteral("one line")}));
        // Empty text still counts as one line.
        QCOMPARE(Card::lineCount(QString(), font, 400), 1);

        // Seven lines exceed the limit: the first four are kept as they are, and the fifth keeps
        // its start but ends in an ellipsis (U+2026), so the cut is visible.
        const QString seven = QStringLiteral("1\n2\n3\n4\n5\n6\n7");
        const QStringList lines = Card::visibleLines(seven, font, 400);
        QCOMPARE(lines.size(), Card::lineLimit);
        QCOMPARE(lines.mid(0, 4), QStringList({"1", "2", "3", "4"}));
        QVERIFY(lines.last().startsWith(u'5'));
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QCOMPARE(Card::lineCount(seven, font, 400), Card::lineLimit);

        // A long paragraph wraps to the width and is cut after five lines.
        const QString longText = QStringLiteral("word ").repeated(400);
        // At 120 pixels the 2000-character paragraph must wrap, and every row, including the one
        // ending in the ellipsis, must fit that width in the given font.
        const QStringList wrapped = Card::visibleLines(longText, font, 120);
        QCOMPARE(wrapped.size(), Card::lineLimit);
        for (const QString &line : wrapped)
            QVERIFY(QFontMetrics(font).horizontalAdvance(line) <= 120);
        QVERIFY(wrapped.last().endsWith(QChar(0x2026)));
        // At 2000 pixels three words fit on one row, so nothing wraps or is cut.
        QCOMPARE(Card::visibleLines(QStringLiteral("word ").repeated(3), font, 2000).size(), 1);

        // Measuring ahead in another font leaves the rows' measures in theirs as they were.
        QFont large = font;
        large.setPointSizeF(font.pointSizeF() * 4);
        Card::prepareFont(large);
        QCOMPARE(Card::visibleLines(longText, font, 120), wrapped);
        Card::prepareFont(font);
        QVERIFY(Card::lineCount(longText, large, 120) > 0);
        for (const QString &line :
             Card::visibleLines(QStringLiteral("word ").repeated(8), large, 400))
            QVERIFY(QFontMetrics(large).horizontalAdvance(line) <= 400);
    }

    void cardAndLabelsShowTextLiterally()
    {
        // At 2000 pixels the tricky text fits on one row and comes back unchanged, with no
        // ellipsis and no markup handling.
        QCOMPARE(Card::visibleLines(trickyText, QApplication::font(), 2000),
                 QStringList({trickyText}));

        LabelView label(QStringLiteral("Caption & more:"), trickyText);
        // Plain text format keeps both QLabels from rendering the tags or the entity in the tricky
        // text as rich text.
        QCOMPARE(label.valueWidget()->textFormat(), Qt::PlainText);
        QCOMPARE(label.labelWidget()->textFormat(), Qt::PlainText);
        QCOMPARE(label.value(), trickyText);
        QCOMPARE(label.label(), QStringLiteral("Caption & more:"));
    }

    void diffViewWrapsAndExpandsTabs()
    {
        DiffView view;
        const qreal column = QFontMetricsF(view.font()).horizontalAdvance(u'0');
        // Room for ten columns, with the view's margins.
        const int width = qCeil(10 * column) + 4;
        // Traced at ten columns: the 15-character first line splits 10 + 5, the tab becomes four
        // spaces, the carriage return before the newline is dropped, the empty line keeps an empty
        // row, the 13-character markup line splits 10 + 3, and the final newline adds no row,
        // which gives six rows.
        view.setText(QStringLiteral("0123456789abcde\n\tx\r\n\n<b>%s & *</b>\n"));
        QCOMPARE(view.displayRows(width),
                 QStringList({"0123456789", "abcde", "    x", "", "<b>%s & *<", "/b>"}));
        const int lineSpacing = QFontMetrics(view.font()).lineSpacing();
        // The height is the row count times the line spacing, plus the 4 pixels of margin that the
        // width also allows for.
        QCOMPARE(view.heightForWidth(width), 6 * lineSpacing + 4);
        // Doubling the width joins the wrapped rows, so the height must shrink.
        QVERIFY(view.heightForWidth(2 * width) < view.heightForWidth(width));

        // Empty text has no rows, and its height is the margin alone.
        view.setText(QString());
        QVERIFY(view.displayRows(width).isEmpty());
        QCOMPARE(view.heightForWidth(width), 4);

        // Full rows stay inside the view, however wide a column is in fractions of a pixel.
        view.setText(QString(300, u'0') + u'\n' + QString(300, u'\u00e9'));
        // Each 300-character line wraps many times at 301 pixels. If the column count were rounded
        // the wrong way for a fractional column width, full rows would run into the right margin.
        view.resize(301, view.heightForWidth(301));
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int rightmost = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    rightmost = qMax(rightmost, x);
        // Ink past 250 pixels shows that the rows reach near the edge, and ink before width - 2
        // shows that they stay clear of the margin.
        QVERIFY(rightmost > 250);
        QVERIFY2(rightmost < view.width() - 2, qPrintable(QString::number(rightmost)));
    }

    void diffViewLaysOutTextBeyondAscii()
    {
        DiffView view;
        // The accented character and the CJK characters stay on one row at 400 pixels, so two
        // source lines give two rows.
        view.setText(QStringLiteral("caf\u00e9 \u65e5\u672c\u8a9e\n+plain"));
        const QStringList rows = view.displayRows(400);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first(), QStringLiteral("caf\u00e9 \u65e5\u672c\u8a9e"));
        QCOMPARE(view.heightForWidth(400), 2 * QFontMetrics(view.font()).lineSpacing() + 4);
    }

    void diffViewHeightsAndRowsHoldAtEveryWidth()
    {
        DiffView view;
        QString text;
        // Lines of varying length (0–36 x's), each with a tab, plus CJK text on every fifth line,
        // give rows that wrap differently at each width.
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("%1 %2\t|%3\n")
                        .arg(i)
                        .arg(QString(i % 37, u'x'))
                        .arg(i % 5 == 0 ? QStringLiteral("\u65e5\u672c") : QString());
        view.setText(text);
        const int lineSpacing = QFontMetrics(view.font()).lineSpacing();
        // The expected height comes from the rows themselves, so heightForWidth must agree with
        // displayRows at whatever width it is asked.
        const auto expectedHeight = [&](int width) {
            return int(view.displayRows(width).size()) * lineSpacing + 4;
        };
        // Layouts ask at a few widths in turn; each keeps its own count.
        for (int width : {120, 300, 120, 500, 300, 180, 120})
            QCOMPARE(view.heightForWidth(width), expectedHeight(width));
        // The size hint's height must be the exact height for the hint's own width.
        QCOMPARE(view.sizeHint().height(), expectedHeight(view.sizeHint().width()));

        // Rows drawn a part at a time, top first, match a drawing of the whole text.
        view.resize(180, view.heightForWidth(180));
        const auto blank = [&] {
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
        QImage whole = blank();
        view.render(&whole);
        // The fresh view has never painted. It draws the first three rows and then the last three,
        // and the last three must land where the whole drawing puts them, without any drawing of
        // the rows between.
        DiffView fresh;
        fresh.setText(text);
        fresh.resize(view.size());
        QImage parts = blank();
        const QRect firstRows(0, 0, view.width(), 3 * lineSpacing);
        const QRect lastRows(0, view.height() - 3 * lineSpacing, view.width(), 3 * lineSpacing);
        for (const QRect &part : {firstRows, lastRows})
            fresh.render(&parts, part.topLeft(), QRegion(part));
        QCOMPARE(parts.copy(firstRows), whole.copy(firstRows));
        QCOMPARE(parts.copy(lastRows), whole.copy(lastRows));
        // After drawing only parts, the fresh view still reports the same height as the fully
        // drawn one.
        QCOMPARE(fresh.heightForWidth(180), view.height());

        // Replacing the long text with one line must drop every count kept for the old text.
        view.setText(QStringLiteral("one\n"));
        QCOMPARE(view.heightForWidth(120), lineSpacing + 4);
    }

    void emptyChangeShowsCaptionsAndHeadings()
    {
        ChangeView view(registrar());
        // A new ChangeView holds an empty change rather than none.
        QVERIFY(view.change());
        QCOMPARE(view.changeIdView()->label(), QStringLiteral("Change ID:"));
        QCOMPARE(view.commitHashView()->label(), QStringLiteral("Commit Hash:"));
        QCOMPARE(view.authorView()->label(), QStringLiteral("Author:"));
        QCOMPARE(view.timestampView()->label(), QStringLiteral("Timestamp:"));
        QCOMPARE(view.descriptionHeading()->text(), QStringLiteral("Change Description"));
        QCOMPARE(view.diffHeading()->text(), QStringLiteral("What Changed"));
        QVERIFY(view.diffHeading()->font().bold());
        // The diff heading is bold and larger than the view's font.
        QVERIFY(view.diffHeading()->font().pointSizeF() > view.font().pointSizeF());
        for (LabelView *label :
             {view.changeIdView(), view.commitHashView(), view.authorView(), view.timestampView()})
            QVERIFY(label->value().isEmpty());
        QVERIFY(view.descriptionView()->text().isEmpty());
        QVERIFY(view.diffView()->text().isEmpty());
    }

    void showsEveryFieldAndFollowsWrites()
    {
        ChangeView view(registrar());
        const ChangePtr change = filledChange();
        // setChange fills every field at once, and the description keeps its blank line between
        // paragraphs.
        view.setChange(change);
        QCOMPARE(view.changeIdView()->value(), QStringLiteral("kkmpptxz"));
        QCOMPARE(view.commitHashView()->value(), QStringLiteral("92e687fa"));
        QCOMPARE(view.authorView()->value(), QStringLiteral("A Writer"));
        QCOMPARE(view.timestampView()->value(), QStringLiteral("2001-02-03 08:05:09"));
        QCOMPARE(view.descriptionView()->text(),
                 QStringLiteral("First paragraph.\n\nSecond paragraph."));
        QCOMPARE(view.diffView()->text(), change->changedText());

        // These writes reach the view only through the registrar. No call on the view follows
        // them.
        change->setAuthor(trickyText);
        change->setDescription(trickyText);
        change->setChangedText(trickyText);
        change->setChangeId(QStringLiteral("zzzzzzzz"));
        QCOMPARE(view.authorView()->value(), trickyText);
        // At 4000 pixels the tricky text is one row in both the description and the diff, so
        // neither treats it as markup.
        QCOMPARE(view.descriptionView()->displayRows(4000), QStringList({trickyText}));
        QCOMPARE(view.diffView()->displayRows(4000), QStringList({trickyText}));
        QCOMPARE(view.changeIdView()->value(), QStringLiteral("zzzzzzzz"));

        // A change no longer shown is no longer followed.
        view.setChange(nullptr);
        change->setAuthor(QStringLiteral("Someone Else"));
        // After the view lets go of the change, a write to that change does not bring its author
        // back into the view.
        QVERIFY(view.authorView()->value().isEmpty());
    }

    void aChangeWithConflictsSaysSoBesideItsCommit()
    {
        ChangeView view(registrar());
        Change::Marks marks;
        marks.conflicted = true;
        // The conflicted mark makes the commit field read the hash followed by " (conflict)".
        view.setChange(std::make_shared<Change>(QStringLiteral("kkmpptxz"), QString(),
                                                QByteArrayView(), QByteArrayView("92e687fa"),
                                                QByteArrayView("Merge"), marks, registrar()));
        QCOMPARE(view.commitHashView()->value(), QStringLiteral("92e687fa (conflict)"));
    }

    void unchangedWritesRepaintNothing()
    {
        ChangeView view(registrar());
        const ChangePtr change = filledChange();
        view.setChange(change);
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PaintCounter diffPaints(view.diffView());
        PaintCounter labelPaints(view.authorView()->valueWidget());
        // Waiting 50 ms lets the paints from showing the window finish before the counts are
        // taken.
        QTest::qWait(50);
        const int diffBefore = diffPaints.count;
        const int labelBefore = labelPaints.count;

        // Writing back the values the change already holds must lead to no repaint of the diff or
        // the label.
        change->setChangedText(change->changedText());
        change->setAuthor(change->author());
        QTest::qWait(50);
        QCOMPARE(diffPaints.count, diffBefore);
        QCOMPARE(labelPaints.count, labelBefore);

        change->setChangedText(QStringLiteral("+other\n"));
        // A different text must repaint. QTRY polls because the repaint comes from the event loop,
        // not from the setter.
        QTRY_VERIFY(diffPaints.count > diffBefore);
    }

    void largeTextsAreCountedInTheBackgroundAndDrawnAlike()
    {
        // Beyond what is counted at once: lines of CJK text, a long line that needs
        // measuring, and plain lines with tabs.
        QString text;
        for (int i = 0; i < 2000; ++i)
            text += QStringLiteral("+\t%1 \u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 %2\n")
                        .arg(i)
                        .arg(QString(i % 50, u'y'));
        // One line of a 12-character JSON fragment repeated 12000 times, about 144000 characters,
        // which must be measured to be wrapped.
        text += QStringLiteral("+") + QStringLiteral("{\"na\u00efve\":1},").repeated(12000) + u'\n';
        text += QStringLiteral("\tplain\ttail\n").repeated(3000);
        const int width = 400;
        const int lineSpacing = QFontMetrics(DiffView().font()).lineSpacing();

        DiffView view;
        view.resize(width, 100);
        view.setText(text);
        // Right after setText the height is only an estimate while the rows are counted in the
        // background. Once counting ends, the height is exact, and the estimate must have been
        // within half of it.
        const int estimate = view.heightForWidth(width);
        QVERIFY(!view.rowsCounted());
        QTRY_VERIFY(view.rowsCounted());
        const int exact = int(view.displayRows(width).size()) * lineSpacing + 4;
        QCOMPARE(view.heightForWidth(width), exact);
        QVERIFY(qAbs(estimate - exact) < exact / 2);

        // Rows drawn where the count has not reached yet match those of a counted view.
        view.resize(width, exact);
        DiffView fresh;
        // The fresh view gets its text only after its size is set and is rendered at once, before
        // its background count can reach the middle or the end.
        fresh.resize(width, exact);
        fresh.setText(text);
        for (const int top : {exact / 2, exact - 4 * lineSpacing}) {
            const QRect part(0, top, width, 3 * lineSpacing);
            QImage drawn(part.size(), QImage::Format_ARGB32_Premultiplied);
            // Copying the unfilled image and then filling each one leaves two separate white
            // images, because QImage detaches on write.
            QImage counted = drawn;
            drawn.fill(Qt::white);
            counted.fill(Qt::white);
            fresh.render(&drawn, QPoint(), QRegion(part), QWidget::DrawChildren);
            view.render(&counted, QPoint(), QRegion(part), QWidget::DrawChildren);
            QCOMPARE(drawn, counted);
            // Compared with a blank image, this shows that the strip held text and did not just
            // match emptiness in both views.
            QVERIFY(drawn != blank(part.size()));
        }
    }

    void longTextsScrollTheColumnToTheirEnd()
    {
        ChangeView view(registrar());
        auto change = std::make_shared<Change>(Change::Texts{}, registrar());
        QString description;
        for (int i = 0; i < 1000; ++i)
            description += QStringLiteral("Paragraph %1 says what changed and why, in words that "
                                          "wrap at the width of the column.\n\n")
                               .arg(i);
        change->setDescription(description);
        change->setChangedText(QStringLiteral("+line \u00e9\n").repeated(20000));
        view.setChange(change);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        WrappedTextView *text = view.descriptionView();
        DiffView *diff = view.diffView();
        const int lineSpacing = text->fontMetrics().lineSpacing();
        // The description has no extra margin, while the diff adds 4 pixels. QTRY waits because
        // the heights settle only after counting.
        QTRY_COMPARE(text->height(), int(text->displayRows(text->width()).size()) * lineSpacing);
        QTRY_COMPARE(
            diff->height(),
            int(diff->displayRows(diff->width()).size()) * diff->fontMetrics().lineSpacing() + 4);
        // The scroll range must cover the whole content widget, so the end of the diff can be
        // reached.
        QTRY_COMPARE(view.verticalScrollBar()->maximum(),
                     view.widget()->height() - view.viewport()->height());
        QVERIFY(diff->geometry().bottom() < view.widget()->height());
        // Rows wrap to the column width, so nothing needs horizontal scrolling.
        QCOMPARE(view.horizontalScrollBar()->isVisible(), false);

        // Once counted, the pane settles: the same texts written again draw nothing.
        PaintCounter diffPaints(diff);
        PaintCounter textPaints(text);
        QTest::qWait(50);
        const int before = diffPaints.count + textPaints.count;
        // Equal texts are built in new buffers instead of the shared ones being passed back, so
        // "unchanged" must be decided by content.
        change->setChangedText(
            QString(change->changedText().constData(), change->changedText().size()));
        change->setDescription(QString(description.constData(), description.size()));
        QTest::qWait(100);
        QCOMPARE(diffPaints.count + textPaints.count, before);

        // Rows break after spaces and stay inside the view.
        const QStringList rows = text->displayRows(text->width());
        const QFontMetricsF metrics(text->font());
        const QMargins margins = text->contentsMargins();
        for (const QString &row : rows) {
            // Breaks fall after spaces, so a row never starts with one. Its trailing space aside,
            // each row must fit inside the contents margins.
            QVERIFY(row.isEmpty() || !row.front().isSpace());
            QVERIFY(metrics.horizontalAdvance(row.trimmed()) <=
                    text->width() - margins.left() - margins.right());
        }
        // Removing spaces and newlines, the joined rows must equal the description, so wrapping
        // neither loses nor repeats text.
        QCOMPARE(rows.join(QString()).remove(u' '),
                 QString(description).remove(u' ').remove(u'\n'));
    }
};

QTEST_MAIN(TestDetailViews)
#include "tst_detailviews.moc"
