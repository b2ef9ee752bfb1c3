#pragma once

#include "model/Change.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

class RepoController;

// The rows of a window's change list: one per change of its controller's list, showing
// the change's description. The controller edits the list and tells this model where:
// rows inserted, removed, moved or replaced, or the whole list exchanged. A description
// written into a listed record redraws its row.
class ChangeListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int ChangeRole = Qt::UserRole + 1;

    // What a row shows of its change, as jj's log shows it whatever filled the record: the
    // first line of the description, after jj's marks for a change with conflicts and for
    // one that changes no file.
    static QString rowText(const Change &change);

    const QList<ChangePtr> &changes() const { return *m_rows; }
    ChangePtr changeAt(int row) const;
    // The row of the record, or -1.
    int rowOf(const Change *change) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows are dragged only within the list that holds them, and only as a move.
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

signals:
    // Rows were dropped in front of the row at `destination` (the row count meaning
    // below the last row). The rows themselves do not move here.
    void moveRequested(const QList<qsizetype> &sourceOffsets, qsizetype destination);

private:
    friend class RepoController;
    // The rows are the controller's list, which outlives this model; the controller
    // brackets every edit of it with the model's begin and end calls.
    ChangeListModel(const QList<ChangePtr> *rows, ChangeRegistrar *registrar, QObject *parent);
    void written(Change *change, ChangeField field);

    // The dragged changes, when they came from this list: ids, and the commits that tell
    // the rows of a divergent change apart (empty for the others).
    struct Dragged {
        QStringList ids;
        QStringList commits;
    };
    std::optional<Dragged> decodeChanges(const QMimeData *data) const;

    const QList<ChangePtr> *m_rows;
};
