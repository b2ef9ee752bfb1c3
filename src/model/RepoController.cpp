#include "model/RepoController.h"

#include "model/Alert.h"
#include "model/ChangeIndex.h"
#include "model/LogReader.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>

RepoController::RepoController(const QUrl &url, QObject *parent)
    : RepoController(Repo::empty(url), parent)
{}

RepoController::RepoController(Repo repo, QObject *parent)
    : RepoController(std::move(repo), nullptr, parent)
{}

RepoController::RepoController(Repo repo, std::shared_ptr<ChangeRegistrar> registrar,
                               QObject *parent)
    : QObject(parent),
      m_registrar(registrar ? std::move(registrar) : std::make_shared<ChangeRegistrar>()),
      m_repo(std::move(repo)), m_rows(new ChangeListModel(&m_repo.changes, m_registrar.get(), this))
{
    connect(this, &RepoController::selectionChanged, this, [this] { ++m_selections; });
    for (const ChangePtr &change : std::as_const(m_repo.changes))
        change->joinRegistrar(m_registrar);
    for (const ChangePtr &change : m_repo.selectedChanges)
        change->joinRegistrar(m_registrar);
}

RepoController::~RepoController()
{
    // The rows read the list this controller holds.
    delete m_rows;
}

void RepoController::store(Repo next)
{
    if (next.changes.isSharedWith(m_repo.changes)) {
        const bool selected = !(next.selectedChanges.toList() == m_repo.selectedChanges.toList());
        m_repo = std::move(next);
        if (selected)
            emit selectionChanged();
        return;
    }
    m_rows->beginResetModel();
    m_repo = std::move(next);
    m_rows->endResetModel();
    emit selectionChanged();
}

void RepoController::setRepo(Repo repo)
{
    const bool differs = !(repo == m_repo);
    store(std::move(repo));
    if (differs)
        emit repoChanged();
}

void RepoController::insertChanges(qsizetype row, const QList<ChangePtr> &changes)
{
    if (changes.isEmpty())
        return;
    row = std::clamp<qsizetype>(row, 0, m_repo.changes.size());
    m_rows->beginInsertRows(QModelIndex(), int(row), int(row + changes.size() - 1));
    m_repo.changes.insert(row, changes.size(), nullptr);
    std::copy(changes.cbegin(), changes.cend(), m_repo.changes.begin() + row);
    m_rows->endInsertRows();
    emit repoChanged();
}

void RepoController::removeChanges(qsizetype row, qsizetype count)
{
    if (row < 0 || count <= 0 || row + count > m_repo.changes.size())
        return;
    const QList<ChangePtr> removed = m_repo.changes.mid(row, count);
    removeRows(row, count);
    emit repoChanged();
    deselect(removed);
}

void RepoController::removeRows(qsizetype row, qsizetype count)
{
    m_rows->beginRemoveRows(QModelIndex(), int(row), int(row + count - 1));
    m_repo.changes.remove(row, count);
    m_rows->endRemoveRows();
}

void RepoController::deselect(const QList<ChangePtr> &unlisted)
{
    // What is no longer listed is no longer selected: nothing acts on a change the user
    // cannot see.
    const ChangeIndex gone(unlisted);
    QList<ChangePtr> kept;
    for (const ChangePtr &change : m_repo.selectedChanges)
        if (gone.find(*change) < 0)
            kept.append(change);
    if (kept.size() != m_repo.selectedChanges.size())
        selectChanges(ChangeSet::fromList(kept));
}

void RepoController::moveChanges(const QList<qsizetype> &sourceOffsets, qsizetype destination)
{
    const qsizetype count = m_repo.changes.size();
    QList<qsizetype> sources;
    for (qsizetype offset : sourceOffsets)
        if (offset >= 0 && offset < count && !sources.contains(offset))
            sources.append(offset);
    std::sort(sources.begin(), sources.end());
    destination = std::clamp<qsizetype>(destination, 0, count);
    const auto moveRow = [this](qsizetype from, qsizetype before) {
        m_rows->beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(before));
        m_repo.changes.move(from, before > from ? before - 1 : before);
        m_rows->endMoveRows();
    };
    // The moved rows gather in one block in front of the row at the destination. Rows
    // from above join the block's top, the lowest first; rows from below join its
    // bottom, the highest first: neither disturbs the places of the rows still to move.
    const auto below = std::lower_bound(sources.cbegin(), sources.cend(), destination);
    qsizetype blockStart = destination;
    for (auto from = below; from != sources.cbegin();) {
        --from;
        if (*from + 1 != blockStart)
            moveRow(*from, blockStart);
        --blockStart;
    }
    qsizetype blockEnd = destination;
    for (auto from = below; from != sources.cend(); ++from) {
        if (*from != blockEnd)
            moveRow(*from, blockEnd);
        ++blockEnd;
    }
    emit repoChanged();
}

void RepoController::setChanges(QList<ChangePtr> changes)
{
    for (const ChangePtr &change : std::as_const(changes))
        change->joinRegistrar(m_registrar);
    if (const ChangePtr rewritten = showList(std::move(changes)))
        loadChangeDetails(rewritten);
}

ChangePtr RepoController::showList(QList<ChangePtr> changes)
{
    // Rows that show the same change at the top and at the bottom of both lists stay; a
    // listed record of the same commit stays too, with what was read for it. What lies
    // between is taken out and put in anew.
    const QList<ChangePtr> &listed = m_repo.changes;
    const qsizetype common = std::min(listed.size(), changes.size());
    const auto sameRow = [](const ChangePtr &a, const ChangePtr &b) {
        return a == b || (namesSameChange(a->changeId(), b->changeId()) &&
                          a->isDivergent() == b->isDivergent() &&
                          (!a->isDivergent() || a->showsCommitOf(*b)));
    };
    qsizetype top = 0;
    while (top < common && sameRow(listed.at(top), changes.at(top)))
        ++top;
    qsizetype bottom = 0;
    while (bottom < common - top &&
           sameRow(listed.at(listed.size() - 1 - bottom), changes.at(changes.size() - 1 - bottom)))
        ++bottom;
    QList<qsizetype> replaced;
    const auto keepOrReplace = [&](qsizetype before, qsizetype after) {
        if (listed.at(before) == changes.at(after) ||
            listed.at(before)->showsCommitOf(*changes.at(after)))
            changes[after] = listed.at(before);
        else
            replaced.append(after);
    };
    for (qsizetype row = 0; row < top; ++row)
        keepOrReplace(row, row);
    for (qsizetype i = 1; i <= bottom; ++i)
        keepOrReplace(listed.size() - i, changes.size() - i);

    ChangePtr rewrittenFirst;
    const QList<ChangePtr> selected = reselect(changes, Unlisted::leave, &rewrittenFirst);

    if (top + bottom == 0) {
        modifyRepo([&](Repo &repo) {
            repo.changes = std::move(changes);
            repo.selectedChanges = ChangeSet::fromList(selected);
        });
    } else {
        const qsizetype gone = listed.size() - top - bottom;
        if (gone > 0)
            removeRows(top, gone);
        const qsizetype added = changes.size() - top - bottom;
        if (added > 0) {
            m_rows->beginInsertRows(QModelIndex(), int(top), int(top + added - 1));
            m_repo.changes.insert(top, added, nullptr);
            std::copy(changes.cbegin() + top, changes.cbegin() + top + added,
                      m_repo.changes.begin() + top);
            m_rows->endInsertRows();
        }
        // A row whose text stays keeps its place and height; only its record is another.
        for (qsizetype row : std::as_const(replaced)) {
            const bool sameText = m_repo.changes.at(row)->holdsDescriptionOf(*changes.at(row));
            m_repo.changes[row] = changes.at(row);
            const QModelIndex at = m_rows->index(int(row));
            if (sameText)
                emit m_rows->dataChanged(at, at, {ChangeListModel::ChangeRole});
            else
                emit m_rows->dataChanged(at, at);
        }
        storeSelection(selected);
        emit repoChanged();
    }
    return rewrittenFirst;
}

QList<ChangePtr> RepoController::keepShownRecords(QList<ChangePtr> records,
                                                  qsizetype &shownRow) const
{
    // The rows come in jj's order, mostly as they are shown, with a few rows more or fewer
    // where an operation changed the list: each is looked for at the row shown next, or a
    // few rows further.
    constexpr qsizetype lookAhead = 8;
    const QList<ChangePtr> &shown = m_repo.changes;
    for (ChangePtr &record : records) {
        const qsizetype end = std::min(shown.size(), shownRow + lookAhead);
        for (qsizetype row = shownRow; row < end; ++row) {
            const ChangePtr &listed = shown.at(row);
            if (!namesSameChange(listed->changeId(), record->changeId()))
                continue;
            if (listed->showsCommitOf(*record) && listed->marks() == record->marks())
                record = listed;
            shownRow = row + 1;
            break;
        }
    }
    return records;
}

QList<ChangePtr> RepoController::reselect(QList<ChangePtr> &listed, Unlisted unlisted,
                                          ChangePtr *rewrittenFirst) const
{
    // A selected record whose commit is listed takes the place of the listed one; a
    // change rewritten since is selected as the record now listed, whose details are to
    // be read again.
    const ChangeIndex index(listed);
    QList<ChangePtr> selected;
    for (const ChangePtr &change : m_repo.selectedChanges) {
        // Mostly the record itself is listed still: found without reading the others.
        qsizetype row = listed.indexOf(change);
        if (row < 0)
            row = index.find(*change);
        if (row < 0) {
            if (unlisted == Unlisted::stay)
                selected.append(change);
            continue;
        }
        if (listed.at(row)->showsCommitOf(*change)) {
            change->joinRegistrar(m_registrar);
            listed[row] = change;
        } else if (selected.isEmpty() && rewrittenFirst)
            *rewrittenFirst = listed.at(row);
        selected.append(listed.at(row));
    }
    return selected;
}

bool RepoController::storeSelection(const QList<ChangePtr> &selected)
{
    const ChangeSet selection = ChangeSet::fromList(selected);
    if (selection.toList() == m_repo.selectedChanges.toList())
        return false;
    m_repo.selectedChanges = selection;
    emit selectionChanged();
    return true;
}

void RepoController::beginList(QList<ChangePtr> changes)
{
    const QList<ChangePtr> selected = reselect(changes, Unlisted::stay, nullptr);
    modifyRepo([&](Repo &repo) {
        repo.changes = std::move(changes);
        repo.selectedChanges = ChangeSet::fromList(selected);
    });
}

void RepoController::appendChanges(QList<ChangePtr> changes)
{
    if (changes.isEmpty())
        return;
    const QList<ChangePtr> selected = reselect(changes, Unlisted::stay, nullptr);
    const qsizetype row = m_repo.changes.size();
    m_rows->beginInsertRows(QModelIndex(), int(row), int(row + changes.size() - 1));
    m_repo.changes += changes;
    m_rows->endInsertRows();
    storeSelection(selected);
    emit repoChanged();
}

ChangePtr RepoController::settleSelection()
{
    ChangePtr rewrittenFirst;
    QList<ChangePtr> listed = m_repo.changes;
    const QList<ChangePtr> selected = reselect(listed, Unlisted::leave, &rewrittenFirst);
    // The records taken in place of listed ones are listed already: each was matched
    // when its rows came in.
    if (storeSelection(selected))
        emit repoChanged();
    return rewrittenFirst;
}

void RepoController::setListError(const QString &text)
{
    if (m_listError == text)
        return;
    m_listError = text;
    emit listErrorChanged();
}

void RepoController::selectChanges(ChangeSet selection)
{
    if (selection.toList() == m_repo.selectedChanges.toList())
        return;
    modifyRepo([&](Repo &repo) { repo.selectedChanges = std::move(selection); });
    loadChangeDetails(m_repo.selectedChanges.first());
}

Json RepoController::toJson() const
{
    Json json = Json::object();
    json["_repo"] = m_repo.toJson();
    json["_$observationRegistrar"] = coding::registrar();
    return json;
}

std::unique_ptr<RepoController> RepoController::fromJson(const Json &json,
                                                         std::shared_ptr<ChangeRegistrar> registrar)
{
    coding::requireObject(json, "RepoController");
    return std::make_unique<RepoController>(Repo::fromJson(coding::require(json, "_repo")),
                                            std::move(registrar));
}

size_t qHash(const RepoController &controller, size_t seed)
{
    return qHash(controller.repo(), seed);
}

QCoro::Task<CommandResult> RepoController::run(JujutsuCommand command) const
{
    return runCommand(m_repo.folder.url, std::move(command));
}

namespace {
// The error alert for a failed run of the window's; a window closed meanwhile has nobody
// to tell.
QCoro::Task<> alertFor(QPointer<RepoController> window, QString failureText)
{
    if (window)
        co_await showErrorAlert(std::move(failureText), window);
}
} // namespace

QCoro::Task<CommandResult> RepoController::runReporting(JujutsuCommand command)
{
    QPointer<RepoController> self(this);
    CommandResult result = co_await run(std::move(command));
    if (result.isError)
        co_await alertFor(self, result.text);
    co_return result;
}

// Every member below that awaits keeps a guard: the window, and with it the
// controller, may close while jj runs, and nothing may touch it afterwards.

QCoro::Task<QList<ChangePtr>> RepoController::logChanges(JujutsuCommand command)
{
    // The records are made whole on threads of the pool while jj writes; they reach this
    // thread as a finished list.
    auto stream = std::make_shared<LogStream>(m_registrar);
    const CommandResult result = co_await runCommand(m_repo.folder.url, std::move(command), stream);
    if (result.isError)
        co_return QList<ChangePtr>();
    stream->finish();
    co_return stream->takeRecords();
}

QCoro::Task<QList<ChangePtr>> RepoController::logBookmark(Bookmark bookmark)
{
    return logChanges(JujutsuCommand::logBookmark(std::move(bookmark)));
}

QCoro::Task<QList<ChangePtr>> RepoController::logAllChanges()
{
    return logChanges(JujutsuCommand::logAllChanges());
}

QCoro::Task<QList<ChangePtr>> RepoController::log()
{
    return logChanges(JujutsuCommand::log());
}

QCoro::Task<QList<ChangePtr>> RepoController::logMyChanges()
{
    return logChanges(JujutsuCommand::logMyChanges());
}

QCoro::Task<ChangePtr> RepoController::logWorkingCopy()
{
    const QList<ChangePtr> changes = co_await logChanges(JujutsuCommand::logWorkingCopy());
    co_return changes.isEmpty() ? nullptr : changes.first();
}

QCoro::Task<QList<Bookmark>> RepoController::listBookmarks()
{
    const CommandResult result = co_await run(JujutsuCommand::listBookmarks());
    QList<Bookmark> bookmarks;
    if (!result.isError) {
        for (Bookmark &bookmark : parseBookmarks(result.text))
            if (!bookmark.name.isEmpty())
                bookmarks.append(std::move(bookmark));
    }
    co_return bookmarks;
}

QCoro::Task<QList<Remote>> RepoController::listRemotes()
{
    const CommandResult result = co_await run(JujutsuCommand::listRemotes());
    co_return result.isError ? QList<Remote>() : parseRemotes(result.text);
}

QCoro::Task<> RepoController::loadChanges(SidebarSelection selection)
{
    if (selection.isChange())
        return loadChanges(selection.category());
    return loadList(JujutsuCommand::logBookmark(selection.bookmarkValue()), selection);
}

QCoro::Task<> RepoController::loadChanges(ChangeCategory category)
{
    switch (category) {
    case ChangeCategory::allChanges:
        return loadList(JujutsuCommand::logAllChanges(), SidebarSelection::change(category));
    case ChangeCategory::mutableChanges:
        return loadList(JujutsuCommand::log(), SidebarSelection::change(category));
    case ChangeCategory::myChanges:
        break;
    }
    return loadList(JujutsuCommand::logMyChanges(), SidebarSelection::change(category));
}

QCoro::Task<> RepoController::loadList(JujutsuCommand command, SidebarSelection list)
{
    QPointer<RepoController> self(this);
    const quint64 load = ++m_listLoadsStarted;
    auto stream = std::make_shared<LogStream>(m_registrar);
    // Another list than the one shown shows its rows as jj prints them: the first as soon
    // as they are read, the next ones below them every so often. The list shown is read
    // again whole and then brought in line with jj, row by row, so that nothing flickers.
    bool streaming = false;
    QElapsedTimer sinceRows;
    // The list shown read again: what it still lists is kept as the records shown, as it
    // comes in, so the reload holds no second copy of the list.
    QList<ChangePtr> reread;
    qsizetype shownRow = 0;
    if (m_shownList && *m_shownList == list) {
        stream->onTaken = [this, self, load, &reread, &shownRow, stream = stream.get()] {
            if (self && load == m_listLoadsStarted)
                reread += keepShownRecords(stream->takeRecords(), shownRow);
        };
    } else {
        stream->onTaken = [this, self, load, &streaming, &sinceRows, stream = stream.get()] {
            if (!self || load != m_listLoadsStarted)
                return;
            if (!streaming) {
                QList<ChangePtr> first = stream->takeRecords();
                if (first.isEmpty())
                    return;
                streaming = true;
                sinceRows.start();
                setListError(QString());
                beginList(std::move(first));
            } else if (sinceRows.hasExpired(rowInterval)) {
                appendChanges(stream->takeRecords());
                sinceRows.restart();
            }
        };
    }
    const CommandResult result = co_await runCommand(m_repo.folder.url, std::move(command), stream);
    if (!self)
        co_return;
    stream->onTaken = nullptr;
    // A later load asked for another list, or for this one afresh: its list is shown.
    if (load != m_listLoadsStarted)
        co_return;
    m_shownList = list;
    m_listsBookmark = list.isBookmark();
    ChangePtr rewritten;
    if (result.isError) {
        setListError(result.text);
        rewritten = showList({});
    } else {
        setListError(QString());
        stream->finish();
        if (streaming) {
            appendChanges(stream->takeRecords());
            rewritten = settleSelection();
        } else {
            reread += keepShownRecords(stream->takeRecords(), shownRow);
            rewritten = showList(std::move(reread));
        }
    }
    if (rewritten)
        co_await loadChangeDetails(rewritten);
}

QCoro::Task<> RepoController::catchUp(Refs refs)
{
    // What jj did may reach further than the update made at once: the list shown and
    // the details of the selected changes are read again.
    QPointer<RepoController> self(this);
    if (m_shownList)
        co_await loadChanges(*m_shownList);
    if (self && refs == Refs::reload && m_refsLoaded)
        co_await loadBookmarksAndRemotes();
}

QCoro::Task<> RepoController::insertWorkingCopy()
{
    // A new working copy is no ancestor of any bookmark, so a bookmark's list never
    // holds it; every category does.
    if (m_listsBookmark)
        co_return;
    QPointer<RepoController> self(this);
    const ChangePtr workingCopy = co_await logWorkingCopy();
    // A load that ended while jj ran may list the new working copy already.
    if (!self || !workingCopy || ChangeIndex(m_repo.changes).find(*workingCopy) >= 0)
        co_return;
    workingCopy->joinRegistrar(m_registrar);
    insertChanges(0, {workingCopy});
}

QCoro::Task<Bookmark> RepoController::addBookmark(QString name)
{
    QPointer<RepoController> self(this);
    const CommandResult result = co_await run(JujutsuCommand::addBookmark(name));
    if (result.isError) {
        co_await alertFor(self, result.text);
        co_return Bookmark{QString(), std::make_shared<Change>()};
    }
    Bookmark bookmark{name, std::make_shared<Change>()};
    if (self && !m_repo.selectedChanges.isEmpty())
        bookmark.latestChange = m_repo.selectedChanges.first();
    co_return bookmark;
}

QCoro::Task<> RepoController::commit(QString description)
{
    QPointer<RepoController> self(this);
    // A failed commit left the working copy where it was, undescribed.
    const CommandResult result = co_await runReporting(JujutsuCommand::commit(description));
    if (!self || result.isError)
        co_return;
    // The committed change is the new working copy's parent. Its row, wherever the list
    // holds it, shows the message; the top row may be any other change.
    const QList<ChangePtr> committed = co_await logChanges(JujutsuCommand::logWorkingCopyParent());
    if (!self)
        co_return;
    if (!committed.isEmpty()) {
        const qsizetype row = ChangeIndex(m_repo.changes).find(*committed.first());
        if (row >= 0)
            m_repo.changes.at(row)->setDescription(description);
    }
    co_await insertWorkingCopy();
    if (self)
        co_await catchUp(Refs::stay);
}

QCoro::Task<Remote> RepoController::addRemote(QString name, QString address)
{
    const CommandResult result = co_await runReporting(JujutsuCommand::addRemote(name, address));
    if (result.isError)
        co_return Remote{QString(), fileUrlFromPath(QString())};
    co_return Remote{name, fileUrlFromPath(address)};
}

QCoro::Task<bool> RepoController::abandon(ChangeSet changes)
{
    const CommandResult result = co_await runReporting(JujutsuCommand::abandon(std::move(changes)));
    co_return !result.isError;
}

QCoro::Task<bool> RepoController::rebase(ChangeSet changes, ChangePtr target)
{
    const CommandResult result =
        co_await runReporting(JujutsuCommand::rebase(std::move(changes), std::move(target)));
    co_return !result.isError;
}

QCoro::Task<> RepoController::addChange()
{
    QPointer<RepoController> self(this);
    const CommandResult result = co_await run(JujutsuCommand::addChange());
    // A failed `jj new` made no working copy; nothing to list.
    if (result.isError || !self)
        co_return;
    co_await insertWorkingCopy();
    if (self)
        co_await catchUp(Refs::stay);
}

QCoro::Task<> RepoController::merge(ChangeSet changes)
{
    QPointer<RepoController> self(this);
    const CommandResult result = co_await runReporting(JujutsuCommand::merge(std::move(changes)));
    if (result.isError || !self)
        co_return;
    co_await insertWorkingCopy();
    if (self)
        co_await catchUp(Refs::stay);
}

QCoro::Task<> RepoController::pull()
{
    QPointer<RepoController> self(this);
    const CommandResult result = co_await runReporting(JujutsuCommand::pull());
    // The list shown stays as it was: a reload is the caller's to ask for. The remote
    // bookmarks may have moved.
    if (!result.isError && self && m_refsLoaded)
        co_await loadBookmarksAndRemotes();
}

QCoro::Task<> RepoController::trackBookmark(QString bookmark, Remote remote)
{
    co_await runReporting(JujutsuCommand::trackBookmark(bookmark, remote.name));
}

QCoro::Task<> RepoController::push(QString revision, QString bookmark, Remote remote)
{
    QPointer<RepoController> self(this);
    // A bookmark that did not move would be published where it was.
    const CommandResult moved =
        co_await runReporting(JujutsuCommand::setBookmark(bookmark, revision));
    if (moved.isError || !self)
        co_return;
    co_await runReporting(JujutsuCommand::push(remote.name, bookmark));
}

QCoro::Task<> RepoController::loadChangeLog()
{
    // A list load under way (the sidebar's, as the window opens) gives the list the
    // window shows; jj's default log beside it would be thrown away and slow it down.
    // The sidebar appears after the list, in the same turn of the event loop.
    QPointer<RepoController> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || m_listLoadsStarted > 0)
        co_return;
    co_await loadChanges(ChangeCategory::mutableChanges);
}

QCoro::Task<> RepoController::loadBookmarksAndRemotes()
{
    m_refsLoaded = true;
    QPointer<RepoController> self(this);
    QList<Bookmark> bookmarks = co_await listBookmarks();
    if (!self)
        co_return;
    modifyRepo([&](Repo &repo) { repo.bookmarks = std::move(bookmarks); });
    QList<Remote> remotes = co_await listRemotes();
    if (!self)
        co_return;
    modifyRepo([&](Repo &repo) { repo.remotes = std::move(remotes); });
}

QCoro::Task<> RepoController::loadChangeDetails(ChangePtr change)
{
    if (!change)
        co_return;
    QPointer<RepoController> self(this);
    co_await change->show(m_repo.folder);
    if (!self)
        co_return;
    co_await change->diff(m_repo.folder);
}

QCoro::Task<> RepoController::refreshSelectedChangeDiffs()
{
    // Rounds that outlast the tick would pile up, each with its own jj runs.
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    QPointer<RepoController> self(this);
    const quint64 selection = m_selections;
    const ChangeSet snapshot = m_repo.selectedChanges;
    // The first selected change first: its diff is the one shown.
    for (const ChangePtr &change : snapshot) {
        // A diff that succeeds is stored through the silent setter, so an unchanged text
        // redraws nothing; a failed one (a change abandoned meanwhile) leaves what is
        // shown.
        co_await change->diff(m_repo.folder);
        if (!self)
            co_return;
        // Changes the user no longer looks at are not read; the next round reads those
        // the user does.
        if (m_selections != selection)
            break;
    }
    m_refreshing = false;
}

void RepoController::selectFirstBookmarkAndRemote()
{
    modifyRepo([](Repo &repo) {
        repo.currentBookmark = repo.bookmarks.isEmpty()
                                   ? std::nullopt
                                   : std::optional<Bookmark>(repo.bookmarks.first());
    });
    modifyRepo([](Repo &repo) {
        repo.currentRemote =
            repo.remotes.isEmpty() ? std::nullopt : std::optional<Remote>(repo.remotes.first());
    });
}

QCoro::Task<> RepoController::addCurrentBookmark(QString name)
{
    QPointer<RepoController> self(this);
    const Bookmark bookmark = co_await addBookmark(std::move(name));
    // A refused name has been reported; jj made no bookmark to list.
    if (!self || bookmark.name.isEmpty())
        co_return;
    modifyRepo([&](Repo &repo) { repo.bookmarks.append(bookmark); });
    modifyRepo([&](Repo &repo) { repo.currentBookmark = bookmark; });
    co_await catchUp(Refs::reload);
}

QCoro::Task<> RepoController::addCurrentRemote(QString name, QString address)
{
    // Paths, URLs and scp-like addresses alike are jj's to judge; blanks around a pasted
    // address are never meant.
    address = address.trimmed();
    if (address.isEmpty())
        co_return;
    QPointer<RepoController> self(this);
    const Remote remote = co_await addRemote(std::move(name), std::move(address));
    // A failed add has shown its alert and answers with an unnamed remote, which is no
    // remote of the repository.
    if (!self || remote.name.isEmpty())
        co_return;
    modifyRepo([&](Repo &repo) { repo.remotes.append(remote); });
    modifyRepo([&](Repo &repo) { repo.currentRemote = remote; });
    co_await catchUp(Refs::reload);
}

QCoro::Task<std::optional<QString>> RepoController::loadFirstSelectedDescription()
{
    const ChangePtr change = m_repo.selectedChanges.first();
    if (!change)
        co_return QString();
    QPointer<RepoController> self(this);
    const CommandResult result = co_await change->loadEditableDescription(m_repo.folder);
    if (result.isError) {
        co_await alertFor(self, result.text);
        co_return std::nullopt;
    }
    co_return result.text;
}

QCoro::Task<std::optional<QString>> RepoController::loadWorkingCopyDescription()
{
    QPointer<RepoController> self(this);
    const CommandResult result = co_await run(JujutsuCommand::logDescription(u"@"_qs));
    if (result.isError) {
        co_await alertFor(self, result.text);
        co_return std::nullopt;
    }
    co_return result.text;
}

QCoro::Task<> RepoController::describeFirstSelected(QString text, std::optional<QString> loaded)
{
    // The record that is described is the one that shows the new text, with the text
    // that was sent, even if the selection changed while jj ran.
    const ChangePtr change = m_repo.selectedChanges.first();
    if (!change || text == loaded)
        co_return;
    QPointer<RepoController> self(this);
    const CommandResult result = co_await change->describe(text, m_repo.folder);
    if (result.isError) {
        co_await alertFor(self, result.text);
        co_return;
    }
    change->setDescription(text);
    if (self)
        co_await catchUp(Refs::stay);
}

QCoro::Task<> RepoController::pushCurrentBookmark()
{
    QPointer<RepoController> self(this);
    if (!m_repo.currentBookmark || !m_repo.currentRemote)
        co_return;
    co_await trackBookmark(m_repo.currentBookmark->name, *m_repo.currentRemote);
    // The choices are read again as the push is issued.
    if (!self || !m_repo.currentBookmark || !m_repo.currentRemote)
        co_return;
    // The working copy's parent as jj has it: the list may show any change below the
    // working copy, or none. A working copy with several parents names none of them,
    // and jj says so.
    co_await push(QStringLiteral("@-"), m_repo.currentBookmark->name, *m_repo.currentRemote);
    if (self)
        co_await catchUp(Refs::reload);
}

QCoro::Task<>
RepoController::pullAndReload(std::function<std::optional<SidebarSelection>()> shownList)
{
    QPointer<RepoController> self(this);
    co_await pull();
    if (!self)
        co_return;
    // Read now: the user may have chosen another list while the fetch ran.
    const std::optional<SidebarSelection> shown = shownList();
    if (shown)
        co_await loadChanges(*shown);
}

QCoro::Task<> RepoController::removeSelectedChanges(Removal removal)
{
    QPointer<RepoController> self(this);
    const ChangeSet abandoned = m_repo.selectedChanges;
    // jj abandons all or nothing: after a refusal every row still stands in jj.
    const bool abandonedAll = co_await abandon(abandoned);
    if (!abandonedAll || !self)
        co_return;
    const ChangeSet removed = removal == Removal::abandoned ? abandoned : m_repo.selectedChanges;
    removeListedChanges(removed);
    co_await catchUp(Refs::stay);
}

QCoro::Task<> RepoController::rebaseAndMoveChanges(QList<qsizetype> sourceOffsets,
                                                   qsizetype destination)
{
    QPointer<RepoController> self(this);
    std::sort(sourceOffsets.begin(), sourceOffsets.end());
    const QList<ChangePtr> before = m_repo.changes;
    auto listed = [&before](qsizetype offset) { return offset >= 0 && offset < before.size(); };
    // Below the last row there is no change to insert after.
    if (!listed(destination))
        co_return;
    QList<ChangePtr> moved;
    for (qsizetype offset : std::as_const(sourceOffsets))
        if (listed(offset))
            moved.append(before.at(offset));
    if (moved.isEmpty())
        co_return;
    const ChangePtr target = before.at(destination);

    const bool rebased = co_await rebase(ChangeSet::fromList(moved), target);
    if (!rebased || !self)
        co_return;

    // A load may have replaced the list during the rebase.
    const ChangeIndex now(m_repo.changes);
    QList<qsizetype> sources;
    for (const ChangePtr &change : std::as_const(moved))
        if (const qsizetype row = now.find(*change); row >= 0)
            sources.append(row);
    const qsizetype to = now.find(*target);
    if (to >= 0)
        moveChanges(sources, to);
    co_await catchUp(Refs::stay);
}

void RepoController::removeListedChanges(const ChangeSet &changes)
{
    // Rows are found once in the list as it stands; each removal then shifts the rows
    // below it, which the sorted list of removed rows accounts for.
    const ChangeIndex index(m_repo.changes);
    QList<qsizetype> removed;
    QList<ChangePtr> records;
    for (const ChangePtr &change : changes) {
        // A divergent change is the row of its commit; another row shares its id.
        const qsizetype row = index.find(*change);
        const auto place = std::lower_bound(removed.begin(), removed.end(), row);
        if (row < 0 || (place != removed.end() && *place == row))
            continue;
        const qsizetype now = row - (place - removed.begin());
        removed.insert(place, row);
        records.append(m_repo.changes.at(now));
        removeRows(now, 1);
        emit repoChanged();
    }
    deselect(records);
}
