/*
 * A flat list model over a row list owned elsewhere. It shows each change's first description line
 * with its empty and conflict marks, and hands out the Change pointer under ChangeRole.
 * Description writes arrive through the registrar and redraw the row that lists the record. A drag
 * encodes the changes' ids and commits, tagged with this model's address. A drop finds their
 * current rows through ChangeIndex and emits moveRequested, so the owner of the list does the
 * reorder.
 */
#include "model/ChangeListModel.h"

#include "model/ChangeIndex.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

namespace {

const QString rowsMimeType = QStringLiteral("application/x-ostrel-change-rows");

} // namespace

ChangeListModel::ChangeListModel(const QList<ChangePtr> *rows, ChangeRegistrar *registrar,
                                 QObject *parent)
    : QAbstractListModel(parent), m_rows(rows)
{
    // The row list is only read through m_rows, so it must outlive the model.
    connect(registrar, &ChangeRegistrar::written, this, &ChangeListModel::written);
}

ChangePtr ChangeListModel::changeAt(int row) const
{
    // Out-of-range rows, including the -1 that rowOf returns, give a null pointer.
    return row >= 0 && row < m_rows->size() ? m_rows->at(row) : nullptr;
}

int ChangeListModel::rowOf(const Change *change) const
{
    for (qsizetype i = 0; i < m_rows->size(); ++i)
        if (m_rows->at(i).get() == change)
            return int(i);
    return -1;
}

int ChangeListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows->size());
}

QVariant ChangeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChangePtr &change = m_rows->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return rowText(*change);
    case ChangeRole:
        return QVariant::fromValue(change.get());
    default:
        return {};
    }
}

QString ChangeListModel::rowText(const Change &change)
{
    if (change.isRoot())
        return QString();
    QString text = change.descriptionFirstLine();
    // This is checked so that a description already starting with "(empty) " does not get the mark
    // twice. The conflict mark goes in front, as in "(conflict) (empty) fix".
    if (change.isEmpty() && !text.startsWith(emptyMark()))
        text.prepend(emptyMark());
    if (change.isConflicted())
        text.prepend(QStringLiteral("(conflict) "));
    return text;
}

Qt::ItemFlags ChangeListModel::flags(const QModelIndex &index) const
{
    // Rows are dropped between rows, never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

void ChangeListModel::written(Change *change, ChangeField field)
{
    // Among the fields that can be written, only the description feeds the row text.
    if (field != ChangeField::description)
        return;
    // A record no longer listed is no row of this list.
    const int row = rowOf(change);
    if (row >= 0)
        emit dataChanged(index(row), index(row), {Qt::DisplayRole});
}

Qt::DropActions ChangeListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions ChangeListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList ChangeListModel::mimeTypes() const
{
    return {rowsMimeType};
}

QMimeData *ChangeListModel::mimeData(const QModelIndexList &indexes) const
{
    // Repeated indexes of one row count once, and sorting puts the changes in top-to-bottom order.
    QList<qsizetype> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && index.model() == this && !rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    // The changes, not their rows: a reload before the drop may list them elsewhere.
    // The commit tells the rows of a divergent change apart.
    QStringList ids;
    QStringList commits;
    for (qsizetype row : std::as_const(rows)) {
        const Change &change = *m_rows->at(row);
        ids.append(change.changeId());
        // A change that is not divergent gets an empty commit, because its id alone finds its row.
        commits.append(change.isDivergent() ? change.commitHash() : QString());
    }
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // The model's address ties the changes to the list they came from.
    stream << quint64(reinterpret_cast<quintptr>(this)) << ids << commits;
    auto *data = new QMimeData;
    data->setData(rowsMimeType, payload);
    return data;
}

std::optional<ChangeListModel::Dragged> ChangeListModel::decodeChanges(const QMimeData *data) const
{
    if (!data || !data->hasFormat(rowsMimeType))
        return std::nullopt;
    QByteArray payload = data->data(rowsMimeType);
    QDataStream stream(&payload, QIODevice::ReadOnly);
    quint64 source = 0;
    Dragged dragged;
    stream >> source >> dragged.ids >> dragged.commits;
    // Rejects a damaged stream, a drag from another model, an empty list, and ids and commits of
    // unequal count, since the drop loop reads them in step.
    if (stream.status() != QDataStream::Ok || source != quint64(reinterpret_cast<quintptr>(this)) ||
        dragged.ids.isEmpty() || dragged.ids.size() != dragged.commits.size())
        return std::nullopt;
    return dragged;
}

bool ChangeListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int column,
                                      const QModelIndex &parent) const
{
    return action == Qt::MoveAction && column <= 0 && !parent.isValid() && decodeChanges(data);
}

bool ChangeListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                   int column, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // The rows of the dragged changes as the list stands at the drop.
    const Dragged dragged = *decodeChanges(data);
    const ChangeIndex index(*m_rows);
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < dragged.ids.size(); ++i)
        if (const qsizetype found = index.find(dragged.ids.at(i), dragged.commits.at(i));
            found >= 0 && !rows.contains(found))
            rows.append(found);
    if (rows.isEmpty())
        return false;
    std::sort(rows.begin(), rows.end());
    // row is -1 for a drop past the rows, which means the end of the list.
    const qsizetype destination = row < 0 ? m_rows->size() : row;
    // Rows dropped back where they stand: nothing to move and nothing to rebase.
    const bool contiguous = rows.last() - rows.first() + 1 == rows.size();
    // For example, rows 3, 4 and 5 dropped at any destination from 3 to 6 stay where they are,
    // while a drop at 2 or 7 moves them. Rows 3 and 5 alone are not contiguous, so any drop moves
    // them.
    if (contiguous && destination >= rows.first() && destination <= rows.last() + 1)
        return false;
    // The model only reports the sorted rows and the destination; the owner of the list performs
    // the move.
    emit moveRequested(rows, destination);
    return true;
}
