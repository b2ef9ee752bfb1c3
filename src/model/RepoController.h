#pragma once

#include "model/ChangeCategory.h"
#include "model/ChangeListModel.h"
#include "model/CommandProcess.h"
#include "model/JujutsuCommand.h"
#include "model/Repo.h"
#include "model/SidebarSelection.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The one object behind a repository window: it holds the window's model, tells the
// views of every change to it, runs every load and operation, and is the value by which
// a window is opened, identified and restored.
//
// The list of changes is edited where it changes: each edit below tells the list's rows
// (changeListModel()) what changed, and the selection is held here alone.
class RepoController : public QObject {
    Q_OBJECT

public:
    explicit RepoController(const QUrl &url, QObject *parent = nullptr);
    explicit RepoController(Repo repo, QObject *parent = nullptr);
    // A controller whose records were made elsewhere, with the registrar given them.
    RepoController(Repo repo, std::shared_ptr<ChangeRegistrar> registrar,
                   QObject *parent = nullptr);
    ~RepoController() override;

    const Repo &repo() const { return m_repo; }

    // A whole-value write: stored silently when equal to the stored value, otherwise
    // stored with one notification.
    void setRepo(Repo repo);

    // An in-place write of a part of the model: always notifies, even when nothing
    // changed. A list of changes exchanged here is shown as a new list.
    template<typename Edit> void modifyRepo(Edit &&edit)
    {
        Repo next = m_repo;
        edit(next);
        store(std::move(next));
        emit repoChanged();
    }

    // The rows of repo.changes, for the list's views.
    ChangeListModel *changeListModel() const { return m_rows; }
    // Hears of the writes to this window's records.
    const std::shared_ptr<ChangeRegistrar> &registrar() const { return m_registrar; }

    // Edits of the change list; each is one notification of repo.
    void insertChanges(qsizetype row, const QList<ChangePtr> &changes);
    void removeChanges(qsizetype row, qsizetype count);
    // Moves the rows at the source offsets in front of the row at the destination (the
    // list's length meaning the end), keeping their order; offsets that no longer fit
    // the list are skipped.
    void moveChanges(const QList<qsizetype> &sourceOffsets, qsizetype destination);
    // Shows a new list: the rows that show the same changes as before stay, and a listed
    // record of a commit listed again stays with what was read for it. The selection moves
    // to the records now listed; what is not listed leaves the selection.
    void setChanges(QList<ChangePtr> changes);

    // The selected changes, in the order they were selected. Selecting loads the first
    // one's details and diff.
    void selectChanges(ChangeSet selection);

    // Why the list shown could not be loaded, as jj said it; empty when it was.
    QString listError() const { return m_listError; }
    // The list last loaded, when one was.
    std::optional<SidebarSelection> shownList() const { return m_shownList; }
    // The list the changes in the model are, for a window that comes back with them.
    void setShownList(SidebarSelection list) { m_shownList = std::move(list); }

    Json toJson() const;
    // Throws CodingError when "_repo" is missing or malformed. The registrar is the one the
    // window's records were made with, when they were made apart.
    static std::unique_ptr<RepoController>
    fromJson(const Json &json, std::shared_ptr<ChangeRegistrar> registrar = {});

    // Loads. A failed run gives the empty result and no message. A list load that a
    // later one superseded writes nothing.
    QCoro::Task<> loadChanges(SidebarSelection selection);
    QCoro::Task<> loadChanges(ChangeCategory category);
    QCoro::Task<QList<ChangePtr>> logBookmark(Bookmark bookmark);
    QCoro::Task<QList<ChangePtr>> logAllChanges();
    QCoro::Task<QList<ChangePtr>> log();
    QCoro::Task<QList<ChangePtr>> logMyChanges();
    QCoro::Task<ChangePtr> logWorkingCopy();
    QCoro::Task<QList<Bookmark>> listBookmarks();
    QCoro::Task<QList<Remote>> listRemotes();

    // The window's first load: the default log. It runs only when no list was asked for
    // before it (the sidebar's, say), so the list matches the category the sidebar shows.
    QCoro::Task<> loadChangeLog();
    // The bookmark list, then the remote list; each is written as it arrives.
    QCoro::Task<> loadBookmarksAndRemotes();
    // Reads the change's fields with `jj show`, then its diff.
    QCoro::Task<> loadChangeDetails(ChangePtr change);
    // Reads the diff of every selected change again, one after another; a failed run
    // leaves the diff that was shown. While one round runs, another does not start.
    QCoro::Task<> refreshSelectedChangeDiffs();
    // Makes the first bookmark and the first remote the current ones, or none.
    void selectFirstBookmarkAndRemote();

    // Operations. Those that report failure do so with the error alert and return once
    // it is dismissed.

    // A name jj refuses (empty, taken) is reported, and answered with an unnamed bookmark.
    QCoro::Task<Bookmark> addBookmark(QString name);
    QCoro::Task<> commit(QString description);
    // The address reaches jj as it is given. The remote it answers with carries the file
    // URL that the remote list makes of the address; a failed add answers with an unnamed
    // remote.
    QCoro::Task<Remote> addRemote(QString name, QString address);
    // Each says whether jj did it.
    QCoro::Task<bool> abandon(ChangeSet changes);
    QCoro::Task<bool> rebase(ChangeSet changes, ChangePtr target);
    QCoro::Task<> addChange();
    QCoro::Task<> merge(ChangeSet changes);
    QCoro::Task<> pull();
    QCoro::Task<> trackBookmark(QString bookmark, Remote remote);
    // Moves the bookmark forward to the revision, then pushes it. A move jj refuses (one
    // backwards or sideways, which would rewrite what the remote holds) pushes nothing.
    QCoro::Task<> push(QString revision, QString bookmark, Remote remote);

    // Operations that the views start, each with the list updates that follow it.
    // Creates the bookmark, then lists it and makes it the current one; a refused one is
    // listed nowhere.
    QCoro::Task<> addCurrentBookmark(QString name);
    // Adds the remote at the address as typed, less the blanks around it, then lists it
    // and makes it the current one. An address of blanks runs nothing; a failed add
    // lists nothing.
    QCoro::Task<> addCurrentRemote(QString name, QString address);
    // The first selected change's description exactly as jj stores it, for an editor:
    // empty for a change without one, and when nothing is selected. When jj cannot give
    // it (the change was abandoned meanwhile, say) the error alert is shown, and nothing
    // is given.
    QCoro::Task<std::optional<QString>> loadFirstSelectedDescription();
    // The working copy's description exactly as jj stores it, for the commit dialog; as
    // above when jj cannot give it.
    QCoro::Task<std::optional<QString>> loadWorkingCopyDescription();
    // Describes the first selected change; once jj has taken the text, the record shows
    // it. A refused text is reported with the error alert and written nowhere. The text
    // the editor was loaded with, given back unchanged, runs nothing.
    QCoro::Task<> describeFirstSelected(QString text, std::optional<QString> loaded = {});
    // Tracks the current bookmark at the current remote, then points it at the working
    // copy's parent as jj knows it, whatever the list shows, and pushes it. Needs both
    // choices; should either be gone once the track ends, nothing is pushed.
    QCoro::Task<> pushCurrentBookmark();
    // Fetches, then reloads the list that `shownList` gives once the fetch has ended;
    // nothing is reloaded when it gives none.
    QCoro::Task<> pullAndReload(std::function<std::optional<SidebarSelection>()> shownList);

    // Which listed changes a removal takes out once jj has abandoned the selection; an
    // abandon jj refuses abandons nothing and takes nothing out. The selection is left
    // as it is.
    enum class Removal {
        // The selection the abandon was given.
        abandoned,
        // The selection as it stands then.
        selectedAfterwards,
    };
    // Abandons the selected changes, then takes changes out of the list.
    QCoro::Task<> removeSelectedChanges(Removal removal);
    // Rebases the changes at the offsets after the change at the destination, then
    // moves their rows there as the list stands by then: each change is looked up by id,
    // what is no longer listed stays out, and without its target nothing moves. Without
    // a listed target (a drop below the last row) nothing runs; a rebase jj refuses
    // moves nothing.
    QCoro::Task<> rebaseAndMoveChanges(QList<qsizetype> sourceOffsets, qsizetype destination);

    // Takes each change of the set, found by id (in full or shortened), out of the change
    // list; one write per removal.
    void removeListedChanges(const ChangeSet &changes);

    friend bool operator==(const RepoController &a, const RepoController &b)
    {
        return a.m_repo == b.m_repo;
    }

signals:
    void repoChanged();
    // The selected changes are others now.
    void selectionChanged();
    void listErrorChanged();

private:
    // Stores a new value, showing its list as a new one when it is another.
    void store(Repo next);
    void removeRows(qsizetype row, qsizetype count);
    // Shows the list as setChanges does; gives the first selected change when it was
    // rewritten, whose details are to be read again.
    ChangePtr showList(QList<ChangePtr> changes);
    // The records read again, each replaced by the record shown for it when that shows the
    // same commit; `shownRow` is where the next one is looked for.
    QList<ChangePtr> keepShownRecords(QList<ChangePtr> records, qsizetype &shownRow) const;
    // What becomes of selected changes that a list does not hold.
    enum class Unlisted { leave, stay };
    // The selection moved onto the records listed; selected records of listed commits
    // take the place of the listed ones.
    QList<ChangePtr> reselect(QList<ChangePtr> &listed, Unlisted unlisted,
                              ChangePtr *rewrittenFirst) const;
    // Says whether the selection is another now.
    bool storeSelection(const QList<ChangePtr> &selected);
    // A list that comes in as jj prints it: its first rows, the rows below them, and at its
    // end the selection settled on what it holds (giving the first selected change when it
    // was rewritten).
    void beginList(QList<ChangePtr> changes);
    void appendChanges(QList<ChangePtr> changes);
    ChangePtr settleSelection();
    void setListError(const QString &text);
    // Takes the changes out of the selection.
    void deselect(const QList<ChangePtr> &unlisted);
    QCoro::Task<CommandResult> run(JujutsuCommand command) const;
    // Runs the command and shows the error alert when it fails; returns once the alert
    // is dismissed.
    QCoro::Task<CommandResult> runReporting(JujutsuCommand command);
    QCoro::Task<QList<ChangePtr>> logChanges(JujutsuCommand command);
    QCoro::Task<> insertWorkingCopy();
    // Whether an operation may have moved bookmarks or remotes.
    enum class Refs { stay, reload };
    // Brings the list shown, the selected changes' details and, when asked, the bookmark
    // and remote lists in line with what jj holds after an operation.
    QCoro::Task<> catchUp(Refs refs);
    QCoro::Task<> loadList(JujutsuCommand command, SidebarSelection list);

    std::shared_ptr<ChangeRegistrar> m_registrar;
    Repo m_repo;
    ChangeListModel *m_rows;
    // The list last loaded is a bookmark's ancestors, which no new change joins.
    bool m_listsBookmark = false;
    bool m_refreshing = false;
    // Counts the selections made, for work that holds while the selection does.
    quint64 m_selections = 0;
    // The sidebar has loaded the bookmark and remote lists.
    bool m_refsLoaded = false;
    // Counts the list loads started: a load writes its list only while it is the last.
    quint64 m_listLoadsStarted = 0;
    std::optional<SidebarSelection> m_shownList;
    QString m_listError;
    // How often rows that come in below the first ones are added, in milliseconds: each
    // addition lays the list out again.
    static constexpr qint64 rowInterval = 250;
};

size_t qHash(const RepoController &controller, size_t seed = 0);
