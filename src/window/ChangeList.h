#pragma once

#include "model/ChangeSet.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

class Card;
class ChangeListModel;
class MeasuredCard;
class QAction;
class QLabel;
class QMenu;
class RepoController;
class SheetPresenter;

// The middle column of a repository window: the repository's changes, with multiple
// selection. The rows are the controller's list, and the selection is the controller's:
// the view shows it and hands the user's choice to the controller. Rows carry a context
// menu and can be dragged to rebase the changes they show.
class ChangeList : public QListView {
    Q_OBJECT

public:
    explicit ChangeList(RepoController *controller, QWidget *parent = nullptr);

    ChangeListModel *changeModel() const { return m_model; }
    Card *card() const;
    // The list's own sheet state, apart from the window's.
    SheetPresenter *sheetPresenter() const { return m_sheets; }
    QMenu *contextMenu() const { return m_menu; }
    QAction *editDescriptionAction() const { return m_editDescription; }
    QAction *removeChangeAction() const { return m_removeChange; }
    // Says in the list's place why the list could not be read; hidden while it could.
    QLabel *listErrorLabel() const { return m_listError; }

    // Lays the rows out again, keeping the row the user looks at where it stands; rows
    // not measured yet are measured a few milliseconds at a time afterwards.
    void doItemsLayout() override;

signals:
    // The column came into view or left it.
    void shown();
    void hidden();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void updateGeometries() override;

private:
    void restoreSelection();
    // Shows the controller's selection in the view.
    void selectRowsOf(const ChangeSet &changes);
    void viewSelectionChanged();
    void showContextMenu(const QPoint &position);
    void keepAnchor();
    void revealSelectedRow();
    void measureSome();
    void showListError();

    QPointer<RepoController> m_controller;
    ChangeListModel *m_model;
    MeasuredCard *m_card;
    SheetPresenter *m_sheets;
    QMenu *m_menu;
    QAction *m_editDescription;
    QAction *m_removeChange;
    QLabel *m_listError;
    // Set while the view shows the controller's selection, which is then no choice of
    // the user's.
    bool m_showingSelection = false;
    // Edits of the controller's list under way.
    int m_modelEdits = 0;
    // The row the user looks at, and where it stood in the viewport: the current row
    // when it is in view, otherwise the top one.
    QPersistentModelIndex m_anchor;
    int m_anchorTop = 0;
    bool m_layingOut = false;
    QTimer m_measuring;
    // The first selected row, brought into view once the list shows and that row has
    // its place, unless the user moves first.
    bool m_revealPending = false;
    QPersistentModelIndex m_reveal;
};
