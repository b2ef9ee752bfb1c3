#include "window/ChangeList.h"

#include "dialogs/SheetPresenter.h"
#include "model/ChangeIndex.h"
#include "model/ChangeListModel.h"
#include "model/RepoController.h"
#include "widgets/AsyncButton.h"
#include "widgets/Card.h"

#include <QDeadlineTimer>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <chrono>

namespace {
// Measuring a row takes under a microsecond for plain text and tens of microseconds for
// text that needs a full layout (an em dash, CJK). Rows not measured yet are laid out at
// the height of one line and measured this long at a time, one turn of the event loop
// after another.
constexpr std::chrono::milliseconds measuringSlice(4);
} // namespace

// A card that keeps the size of each row it measured at the list's width, so that a list
// laid out again measures only the rows whose text changed. The list tells it which rows
// changed, came, went or moved. A row it has not measured yet takes the height of one
// line, and one measured at another width the height it had there, until the list has it
// measured. Rows that keep their height across a width change keep the scroll bar that
// changed the width: at a line each they could fit without it and, measured at the wider
// width, need it again, without end.
class MeasuredCard : public Card {
public:
    using Card::Card;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        const int width = option.rect.width();
        if (width > 0 && row < m_sizes.size() && m_sizes.at(row).width() == width)
            return m_sizes.at(row);
        // Kept for measuring later; copied only when it changes, as it rarely does.
        if (width != m_option.rect.width() || !(option.font == m_option.font)) {
            if (width != m_option.rect.width())
                m_measuredTop = 0;
            m_option = option;
        }
        return {width, heightBefore(row)};
    }

    struct Measured {
        // A row was measured: the list has been laid out at a width.
        bool any = false;
        // A row took another height than the one estimated for it.
        bool differs = false;
    };
    // Measures the rows in the range that have no size yet, at the width the list was laid
    // out at, until the deadline.
    Measured measureRows(const QAbstractItemModel *model, int first, int last,
                         const QDeadlineTimer &deadline) const
    {
        Measured measured;
        if (m_option.rect.width() <= 0)
            return measured;
        for (int row = std::max(first, 0); row <= last && row < model->rowCount(); ++row) {
            if (measuredAtWidth(row))
                continue;
            measured.any = true;
            const int before = heightBefore(row);
            measured.differs |= measure(m_option, model->index(row, 0)).height() != before;
            if (deadline.hasExpired())
                break;
        }
        return measured;
    }

    // The first row that has no size, or -1.
    int firstUnmeasured(int rows) const
    {
        while (m_measuredTop < rows && measuredAtWidth(m_measuredTop))
            ++m_measuredTop;
        return m_measuredTop < rows ? m_measuredTop : -1;
    }

    void forgetRows(int first, int last)
    {
        forgetFrom(first);
        for (int row = first; row <= last && row < m_sizes.size(); ++row)
            m_sizes[row] = QSize();
    }
    void rowsCame(int first, int count)
    {
        forgetFrom(first);
        keepSizesFor(first);
        m_sizes.insert(first, count, QSize());
    }
    void rowsWent(int first, int count)
    {
        forgetFrom(first);
        keepSizesFor(first + count);
        m_sizes.remove(first, count);
    }
    // Moves rows in front of the row at `destination`, counted before the move.
    void rowsShifted(int first, int count, int destination)
    {
        forgetFrom(std::min(first, destination));
        keepSizesFor(std::max(first + count, destination));
        const QList<QSize> moved = m_sizes.mid(first, count);
        m_sizes.remove(first, count);
        const int at = destination > first ? destination - count : destination;
        for (int i = 0; i < count; ++i)
            m_sizes.insert(at + i, moved.at(i));
    }
    void forgetAllRows()
    {
        m_sizes.clear();
        m_measuredTop = 0;
    }

private:
    bool measuredAtWidth(int row) const
    {
        return row < m_sizes.size() && m_sizes.at(row).isValid() &&
               m_sizes.at(row).width() == m_option.rect.width();
    }
    // What the row is laid out at until it is measured at the list's width.
    int heightBefore(int row) const
    {
        if (row < m_sizes.size() && m_sizes.at(row).isValid())
            return m_sizes.at(row).height();
        return estimate(m_option).height();
    }
    // The rows from this one on may be measured no longer.
    void forgetFrom(int row) { m_measuredTop = std::min(m_measuredTop, row); }
    QSize measure(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const QSize size = Card::sizeHint(option, index);
        if (option.rect.width() > 0) {
            keepSizesFor(index.row() + 1);
            m_sizes[index.row()] = size;
        }
        return size;
    }
    // The height of one line, asked of the font once while it stays the same.
    QSize estimate(const QStyleOptionViewItem &option) const
    {
        if (!(option.font == m_estimatedFont) || m_lineHeight < 0) {
            m_estimatedFont = option.font;
            m_lineHeight = QFontMetrics(option.font).lineSpacing() + 2 * Card::verticalPadding();
        }
        return {option.rect.width(), m_lineHeight};
    }
    void keepSizesFor(qsizetype rows) const
    {
        if (m_sizes.size() < rows)
            m_sizes.resize(rows);
    }

    mutable QList<QSize> m_sizes;
    mutable QFont m_estimatedFont;
    mutable int m_lineHeight = -1;
    // Every row above this one has its size.
    mutable int m_measuredTop = 0;
    // The option of the list's last layout, which the rows are measured with.
    mutable QStyleOptionViewItem m_option;
};

ChangeList::ChangeList(RepoController *controller, QWidget *parent)
    : QListView(parent), m_controller(controller), m_model(controller->changeListModel()),
      m_card(new MeasuredCard(this)),
      m_sheets(new SheetPresenter(this, [this] { return m_controller.data(); })),
      m_menu(new QMenu(this)), m_listError(new QLabel(viewport()))
{
    // Told before the view hears of the rows, so that its layout finds the sizes kept for
    // the rows where they now stand.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                m_card->rowsCame(first, last - first + 1);
            });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                m_card->rowsWent(first, last - first + 1);
            });
    connect(m_model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int row) {
                m_card->rowsShifted(first, last - first + 1, row);
            });
    // A new description may need more or fewer lines.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles) {
                if (!topLeft.isValid() || !bottomRight.isValid() ||
                    !(roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                    return;
                m_card->forgetRows(topLeft.row(), bottomRight.row());
                scheduleDelayedItemsLayout();
            });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_card->forgetAllRows(); });
    // The selection model drops the rows the controller takes out, and the controller
    // takes them out of its selection itself: the view's own echo is no choice of the
    // user's.
    for (const auto about :
         {&QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsAboutToBeInserted})
        connect(m_model, about, this, [this] { ++m_modelEdits; });
    for (const auto done : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(m_model, done, this, [this] { --m_modelEdits; });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { ++m_modelEdits; });
    connect(m_model, &QAbstractItemModel::rowsMoved, this, [this] { --m_modelEdits; });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++m_modelEdits; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { --m_modelEdits; });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { m_card->forgetAllRows(); });
    // The delegate comes first: a model that lists its rows already is laid out as soon as
    // it is set, and a default delegate would measure every row's text.
    setItemDelegate(m_card);
    setModel(m_model);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setDragDropMode(InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setResizeMode(Adjust);
    m_measuring.setSingleShot(true);
    m_measuring.setInterval(0);
    connect(&m_measuring, &QTimer::timeout, this, &ChangeList::measureSome);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFrameShape(QFrame::NoFrame);

    m_editDescription = m_menu->addAction(tr("Edit Description"));
    m_removeChange = m_menu->addAction(tr("Remove Change"));
    connect(m_editDescription, &QAction::triggered, this,
            [this] { m_sheets->setSheet(Sheet::editChangeDescription); });
    new AsyncMenuAction(m_removeChange, [controller = m_controller]() -> QCoro::Task<> {
        if (controller)
            co_await controller->removeSelectedChanges(RepoController::Removal::selectedAfterwards);
    });

    connect(this, &QWidget::customContextMenuRequested, this, &ChangeList::showContextMenu);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChangeList::viewSelectionChanged);
    connect(m_model, &ChangeListModel::moveRequested, this,
            [this](const QList<qsizetype> &offsets, qsizetype destination) {
                if (m_controller)
                    m_controller->rebaseAndMoveChanges(offsets, destination);
            });
    connect(m_controller, &RepoController::selectionChanged, this,
            [this] { selectRowsOf(m_controller->repo().selectedChanges); });

    // Loads show no alert: a list jj could not give says so quietly, where it would be.
    m_listError->setTextFormat(Qt::PlainText);
    m_listError->setWordWrap(true);
    m_listError->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_listError->setMargin(style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    m_listError->setForegroundRole(QPalette::PlaceholderText);
    m_listError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(m_controller, &RepoController::listErrorChanged, this, &ChangeList::showListError);
    showListError();
}

void ChangeList::showListError()
{
    const QString error = m_controller ? m_controller->listError().trimmed() : QString();
    m_listError->setText(tr("The list could not be read.") + QStringLiteral("\n\n") + error);
    m_listError->setVisible(!error.isEmpty());
    m_listError->resize(viewport()->size());
}

Card *ChangeList::card() const
{
    return m_card;
}

void ChangeList::doItemsLayout()
{
    // Rows not measured yet are laid out a line high, so that every row has its place at
    // once however long the list; the rows in view are then measured and, where one took
    // another height, laid out again. The row the user looks at is scrolled back to
    // where it stood, so rows that change or come in elsewhere never move it.
    // Asking for the rows' places below may lay the list out again (its width changed as
    // the scroll bar came): that layout is only the view's.
    if (m_layingOut) {
        QListView::doItemsLayout();
        return;
    }
    m_layingOut = true;
    QListView::doItemsLayout();
    const QRect shown = viewport()->rect();
    const int rows = m_model->rowCount();
    const int first = std::max(0, indexAt(shown.topLeft()).row());
    int last = first;
    while (last + 1 < rows && visualRect(m_model->index(last + 1, 0)).top() <= shown.bottom())
        ++last;
    if (m_card->measureRows(m_model, first, last, QDeadlineTimer::Forever).differs)
        QListView::doItemsLayout();
    if (m_anchor.isValid()) {
        const QRect anchor = visualRect(m_anchor);
        if (anchor.isValid())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + anchor.top() -
                                          m_anchorTop);
    }
    m_layingOut = false;
    keepAnchor();
    if (m_card->firstUnmeasured(m_model->rowCount()) >= 0)
        m_measuring.start();
}

void ChangeList::measureSome()
{
    // The rest of the rows, from the top, a slice at a time.
    const int rows = m_model->rowCount();
    const int from = m_card->firstUnmeasured(rows);
    if (from < 0)
        return;
    const MeasuredCard::Measured measured =
        m_card->measureRows(m_model, from, rows - 1, QDeadlineTimer(measuringSlice));
    // Not laid out at a width yet: the next layout starts again.
    if (!measured.any)
        return;
    if (measured.differs)
        scheduleDelayedItemsLayout();
    else if (m_card->firstUnmeasured(rows) >= 0)
        m_measuring.start();
}

void ChangeList::keepAnchor()
{
    if (m_layingOut)
        return;
    const QRect shown = viewport()->rect();
    QModelIndex anchor = currentIndex();
    if (!anchor.isValid() || !visualRect(anchor).intersects(shown))
        anchor = indexAt(shown.topLeft());
    m_anchor = anchor;
    m_anchorTop = anchor.isValid() ? visualRect(anchor).top() : 0;
}

void ChangeList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    m_revealPending = false;
    keepAnchor();
}

void ChangeList::updateGeometries()
{
    QListView::updateGeometries();
    revealSelectedRow();
}

void ChangeList::revealSelectedRow()
{
    // A long list lays its rows out over many turns; the selected row can be scrolled to
    // once its batch is laid out.
    if (m_revealPending && m_reveal.isValid() && visualRect(m_reveal).isValid()) {
        m_revealPending = false;
        scrollTo(m_reveal, PositionAtCenter);
    }
}

void ChangeList::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    keepAnchor();
}

void ChangeList::resizeEvent(QResizeEvent *event)
{
    // Rows wrap at the width: at a new one they are measured and laid out again, which
    // a top-to-bottom list does not do by itself when only its width changed (as when
    // its scroll bar comes or goes).
    m_listError->resize(viewport()->size());
    const bool widthChanged = event->size().width() != event->oldSize().width();
    QListView::resizeEvent(event);
    if (widthChanged)
        scheduleDelayedItemsLayout();
}

void ChangeList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_card->forgetAllRows();
    QListView::changeEvent(event);
}

void ChangeList::selectRowsOf(const ChangeSet &changes)
{
    QItemSelection selection;
    if (!changes.isEmpty()) {
        const ChangeIndex index(m_model->changes());
        QList<qsizetype> rows;
        for (const ChangePtr &change : changes)
            if (const qsizetype row = index.find(change->changeId()); row >= 0)
                rows.append(row);
        std::sort(rows.begin(), rows.end());
        if (m_revealPending && !rows.isEmpty())
            m_reveal = m_model->index(int(rows.first()));
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype last = i;
            while (last + 1 < rows.size() && rows.at(last + 1) <= rows.at(last) + 1)
                ++last;
            selection.select(m_model->index(int(rows.at(i))), m_model->index(int(rows.at(last))));
            i = last + 1;
        }
    }
    const bool wasShowing = std::exchange(m_showingSelection, true);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_showingSelection = wasShowing;
}

void ChangeList::restoreSelection()
{
    if (!m_controller)
        return;
    const ChangeSet restored = m_controller->repo().selectedChanges;
    m_revealPending = !restored.isEmpty();
    selectRowsOf(restored);
    revealSelectedRow();
    if (!restored.isEmpty())
        m_controller->loadChangeDetails(restored.first());
}

void ChangeList::viewSelectionChanged()
{
    if (m_showingSelection || m_modelEdits > 0 || !m_controller)
        return;
    m_revealPending = false;
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<ChangePtr> selected;
    selected.reserve(rows.size());
    for (const QModelIndex &index : std::as_const(rows))
        selected.append(m_model->changeAt(index.row()));
    // Changes selected before keep their place, so the first stays first; the newly
    // selected rows follow in list order.
    const ChangeSet current = m_controller->repo().selectedChanges;
    const ChangeIndex index(selected);
    QList<ChangePtr> ordered;
    ordered.reserve(selected.size());
    for (const ChangePtr &change : current)
        if (const qsizetype row = index.find(change->changeId()); row >= 0)
            ordered.append(selected.at(row));
    ordered += selected;
    m_controller->selectChanges(ChangeSet::fromList(ordered));
}

void ChangeList::showContextMenu(const QPoint &position)
{
    if (indexAt(position).isValid())
        m_menu->popup(viewport()->mapToGlobal(position));
}

void ChangeList::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    if (event->spontaneous())
        return;
    restoreSelection();
    emit shown();
}

void ChangeList::hideEvent(QHideEvent *event)
{
    QListView::hideEvent(event);
    if (!event->spontaneous())
        emit hidden();
}

void ChangeList::dropEvent(QDropEvent *event)
{
    // QListView would move the dragged rows one by one; the model takes the whole drop
    // at once instead, as one rebase.
    QAbstractItemView::dropEvent(event);
}
