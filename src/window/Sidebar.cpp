/*
 * Builds a tree with two fixed sections, Changes and Bookmarks. Each section title is an
 * unselectable row, with the category rows under Changes and one row per bookmark under Bookmarks.
 * Each row carries either a category or a bookmark name in its own role, and selectionOf turns a
 * row back into a SidebarSelection. The sidebar keeps its choice in m_selection. A user's click
 * goes through rowSelectionChanged and a programmatic choice through setSelection, and both end in
 * selectionChanged, which asks the controller to load that list. m_syncing marks selection changes
 * the sidebar makes itself, so they are not read back as the user's.
 */
#include "window/Sidebar.h"

#include "model/RepoController.h"
#include "widgets/Fonts.h"
#include "window/FocusedValues.h"

#include <QHeaderView>
#include <QShowEvent>

namespace {

// A row's kind is read from which of these two roles holds data; section titles hold neither.
constexpr int categoryRole = Qt::UserRole + 1;
constexpr int bookmarkRole = Qt::UserRole + 2;

QTreeWidgetItem *sectionItem(const QString &title)
{
    auto *item = new QTreeWidgetItem({title});
    // Enabled but not selectable: selectionCommand and moveCursor both test ItemIsSelectable to
    // keep titles from being chosen.
    item->setFlags(Qt::ItemIsEnabled);
    const QFont font = fonts::sectionTitle(item->font(0));
    item->setFont(0, font);
    // Room above a section's title sets it apart from the rows before it.
    item->setSizeHint(0, QSize(0, QFontMetrics(font).height() * 2));
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignBottom);
    return item;
}

} // namespace

Binding<RepoController *> controllerBinding(RepoController *controller)
{
    const QPointer<RepoController> guarded(controller);
    // Makes a read-only binding: the getter yields null once the controller is destroyed, and the
    // setter drops every write.
    return {[guarded] { return guarded.data(); }, [](RepoController *const &) {}};
}

QString Sidebar::title(ChangeCategory category)
{
    switch (category) {
    case ChangeCategory::allChanges:
        return QStringLiteral("All Changes");
    case ChangeCategory::mutableChanges:
        return QStringLiteral("Mutable Changes");
    case ChangeCategory::myChanges:
        return QStringLiteral("My Changes");
    }
    // Reached only for a value outside the three named categories.
    return {};
}

Sidebar::Sidebar(RepoController *controller, QWidget *parent)
    : QTreeWidget(parent), m_controller(controller), m_changes(sectionItem(tr("Changes"))),
      m_bookmarks(sectionItem(tr("Bookmarks")))
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    // Because items cannot be expanded or collapsed, the sections expanded below stay open.
    setItemsExpandable(false);
    setSelectionMode(SingleSelection);
    setIndentation(style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    setFrameShape(QFrame::NoFrame);
    // Needed because section titles are taller than the other rows.
    setUniformRowHeights(false);

    addTopLevelItem(m_changes);
    addTopLevelItem(m_bookmarks);
    for (ChangeCategory category : allChangeCategories) {
        auto *row = new QTreeWidgetItem({title(category)});
        row->setData(0, categoryRole, int(category));
        m_changes->addChild(row);
    }
    expandAll();

    connect(this, &QTreeWidget::itemSelectionChanged, this, &Sidebar::rowSelectionChanged);
    if (m_controller) {
        connect(m_controller, &RepoController::repoChanged, this, &Sidebar::repoChanged);
        // Fills the bookmark rows at once instead of waiting for the first repoChanged.
        repoChanged();
    }
}

void Sidebar::repoChanged()
{
    const QList<Bookmark> bookmarks = m_controller->repo().bookmarks;
    // Compares names in order. Going from [main, dev] to [main, dev] keeps the same rows even if
    // their commits moved, while [dev, main] or [main] rebuilds them.
    const bool sameRows =
        bookmarks.size() == m_bookmarkList.size() &&
        std::equal(bookmarks.cbegin(), bookmarks.cend(), m_bookmarkList.cbegin(),
                   [](const Bookmark &a, const Bookmark &b) { return a.name == b.name; });
    // Stored even when the rows stay, so selectionOf hands out the latest bookmark data.
    m_bookmarkList = bookmarks;
    if (sameRows)
        return;
    // Removing rows changes the tree's selection, which rowSelectionChanged must not take as the
    // user's choice. The old value is restored rather than cleared, so this can run inside another
    // syncing caller.
    const bool wasSyncing = std::exchange(m_syncing, true);
    qDeleteAll(m_bookmarks->takeChildren());
    for (const Bookmark &bookmark : bookmarks) {
        auto *row = new QTreeWidgetItem({bookmark.name});
        row->setData(0, bookmarkRole, bookmark.name);
        m_bookmarks->addChild(row);
    }
    m_bookmarks->setExpanded(true);
    // A bookmark that keeps its name keeps its row selected, with no reload.
    selectRow();
    m_syncing = wasSyncing;
}

std::optional<SidebarSelection> Sidebar::selectionOf(const QTreeWidgetItem *item) const
{
    if (!item)
        return std::nullopt;
    const QVariant category = item->data(0, categoryRole);
    if (category.isValid())
        return SidebarSelection::change(ChangeCategory(category.toInt()));
    const QString name = item->data(0, bookmarkRole).toString();
    // Matches by name against the current list, so a row whose bookmark has gone yields nullopt.
    for (const Bookmark &bookmark : m_bookmarkList)
        if (bookmark.name == name)
            return SidebarSelection::bookmark(bookmark);
    return std::nullopt;
}

void Sidebar::selectRow()
{
    QTreeWidgetItem *match = nullptr;
    if (m_selection) {
        // Searches both sections and stops at the first row whose selection equals m_selection; if
        // none matches, the tree ends up with nothing selected.
        for (QTreeWidgetItem *section : {m_changes, m_bookmarks})
            for (int i = 0; i < section->childCount() && !match; ++i)
                if (selectionOf(section->child(i)) == m_selection)
                    match = section->child(i);
    }
    const bool wasSyncing = std::exchange(m_syncing, true);
    clearSelection();
    if (match) {
        match->setSelected(true);
        // NoUpdate moves the current row without touching the selection just made.
        setCurrentItem(match, 0, QItemSelectionModel::NoUpdate);
    }
    m_syncing = wasSyncing;
}

void Sidebar::rowSelectionChanged()
{
    // Ignores the selection changes made by selectRow and repoChanged.
    if (m_syncing)
        return;
    const QList<QTreeWidgetItem *> rows = selectedItems();
    // Only the first selected row counts, and an empty selection gives nullopt.
    const std::optional<SidebarSelection> next =
        rows.isEmpty() ? std::nullopt : selectionOf(rows.first());
    // Choosing the list that is already selected loads nothing.
    if (next == m_selection)
        return;
    m_selection = next;
    selectionChanged();
}

void Sidebar::setSelection(std::optional<SidebarSelection> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    // The row is updated to match the new value before the list is loaded.
    selectRow();
    selectionChanged();
}

void Sidebar::selectionChanged()
{
    if (!m_controller)
        return;
    // A nullopt selection loads All Changes.
    m_controller->loadChanges(
        m_selection.value_or(SidebarSelection::change(ChangeCategory::allChanges)));
}

QItemSelectionModel::SelectionFlags Sidebar::selectionCommand(const QModelIndex &index,
                                                              const QEvent *event) const
{
    // Clicks and keys on a title leave the selection as it is; an invalid index goes to the base
    // class.
    if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
        return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
}

QModelIndex Sidebar::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTreeWidget::moveCursor(action, modifiers);
    auto selectable = [](const QModelIndex &index) {
        return !index.isValid() || (index.flags() & Qt::ItemIsSelectable);
    };
    if (selectable(next))
        return next;
    // Past the title in the direction of travel; at the top or the bottom of the list,
    // back to the nearest row on the other side.
    const bool upwards =
        action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
    // Trace: Down from the last category lands on the Bookmarks title and walks on to the first
    // bookmark. Up from the first category lands on the Changes title, finds nothing above it, and
    // then walks down back to that category.
    for (const bool up : {upwards, !upwards}) {
        QModelIndex row = next;
        do
            row = up ? indexAbove(row) : indexBelow(row);
        while (!selectable(row));
        if (row.isValid())
            return row;
    }
    // No selectable row lies in either direction, so the cursor stays put.
    return currentIndex();
}

void Sidebar::publishFocusedValues()
{
    auto &values = FocusedValues::instance();
    values.publishRepoController(window(), controllerBinding(m_controller));
    const QPointer<Sidebar> self(this);
    values.publishSidebarSelection(
        window(), Binding<SidebarSelection>{[self] {
                                                const auto all = SidebarSelection::change(
                                                    ChangeCategory::allChanges);
                                                // The getter falls back to All Changes when nothing
                                                // is chosen or the sidebar is gone. The setter goes
                                                // through setSelection, so a menu's choice loads the
                                                // list.
                                                return self ? self->m_selection.value_or(all) : all;
                                            },
                                            [self](const SidebarSelection &selection) {
                                                if (self)
                                                    self->setSelection(selection);
                                            }});
}

void Sidebar::showEvent(QShowEvent *event)
{
    QTreeWidget::showEvent(event);
    // Spontaneous shows, such as un-minimizing, change nothing.
    if (event->spontaneous())
        return;
    emit appeared();
    publishFocusedValues();
    // A window that comes back shows the list it showed; any other shows All Changes.
    const std::optional<SidebarSelection> restored =
        std::exchange(m_firstAppearance, false) && m_controller ? m_controller->shownList()
                                                                : std::nullopt;
    setSelection(restored.value_or(SidebarSelection::change(ChangeCategory::allChanges)));
    if (m_controller)
        m_controller->loadBookmarksAndRemotes();
}
