#include "app/WindowRestoration.h"

#include "app/Preparation.h"
#include "app/WindowGroup.h"
#include "model/ChangeIndex.h"
#include "model/RepoController.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WindowRestoration {

namespace {

// Restores under way; the state file is not written while one runs.
int restoring = 0;

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Keeps a state file the application could not use, for the user to look at.
void setAside(const QString &path, const QString &why)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    if (QFile::rename(path, target))
        report(QStringLiteral("Window state %1 could not be used (%2); kept as %3")
                   .arg(path, why, target));
    else
        report(
            QStringLiteral("Window state %1 could not be used (%2) nor set aside").arg(path, why));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The state file as it was read, off the GUI thread: the windows without their lists of
// changes (the listed and the selected ones), which are read into texts on the way and
// kept apart, by window.
struct State {
    bool missing = false;
    // Why the file as a whole cannot be used.
    QString problem;
    Json windows;
    // By window, in the file's order.
    struct Lists {
        // Made whole here, off the GUI thread, with the registrar of the window they will
        // be shown in.
        QList<ChangePtr> changes;
        QList<ChangePtr> selectedChanges;
        std::shared_ptr<ChangeRegistrar> registrar;
        // Why the lists cannot be used; empty for good ones.
        QString problem;
    };
    std::vector<Lists> lists;
};

// Ends the reading of a file that names more windows than it may.
struct TooManyWindows {};

// The bytes of the file when it is a regular file of a sane size. It is opened without
// waiting (a FIFO would wait for a writer) and looked at as opened, so that what is read
// is what was checked; a link is followed, and a link to a device is refused with it.
std::optional<QByteArray> readRegularFile(const QString &path, State &state)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            state.missing = true;
        else
            state.problem = systemError(errno);
        return std::nullopt;
    }
    std::optional<QByteArray> bytes;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        state.problem = systemError(errno);
    } else if (!S_ISREG(status.st_mode)) {
        state.problem = QStringLiteral("not a regular file");
    } else if (status.st_size > stateFileLimit) {
        state.problem = QStringLiteral("larger than %1 MiB").arg(stateFileLimit >> 20);
    } else {
        // One byte more than the limit tells a file that grew since it was looked at.
        QByteArray read(qsizetype(status.st_size) + 1, Qt::Uninitialized);
        qsizetype size = 0;
        while (size < read.size()) {
            const ssize_t n = ::read(fd, read.data() + size, size_t(read.size() - size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                state.problem = systemError(errno);
                break;
            }
            if (n == 0)
                break;
            size += n;
            if (size == read.size() && size <= stateFileLimit)
                read.resize(std::min<qsizetype>(read.size() * 2, stateFileLimit + 1));
        }
        if (state.problem.isEmpty() && size > stateFileLimit)
            state.problem = QStringLiteral("larger than %1 MiB").arg(stateFileLimit >> 20);
        else if (state.problem.isEmpty()) {
            read.truncate(size);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

// Decodes the state, taking each change of a window's lists out of the tree as soon as it
// is read: a window listing 100 000 changes would otherwise hold them twice over as JSON
// values. A file of more windows than it may hold is not read to its end, and a list stops
// being decoded at its first bad change: neither costs work for each of its elements.
State readState(const QString &path)
{
    State state;
    std::optional<QByteArray> bytes = readRegularFile(path, state);
    if (!bytes)
        return state;

    // The key under which each open value stands ("" in a list), from the file's top.
    std::vector<std::string> keys;
    std::vector<bool> inList;
    std::string key;
    size_t window = 0;
    const auto windowAt = [&state](size_t index) -> State::Lists & {
        if (index >= size_t(maxWindows))
            throw TooManyWindows();
        if (state.lists.size() <= index)
            state.lists.resize(index + 1);
        return state.lists[index];
    };
    const Json::parser_callback_t take = [&](int, Json::parse_event_t event, Json &parsed) -> bool {
        switch (event) {
        case Json::parse_event_t::key:
            key = parsed.get<std::string>();
            return true;
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            keys.push_back(inList.empty() || inList.back() ? std::string() : key);
            inList.push_back(event == Json::parse_event_t::array_start);
            return true;
        case Json::parse_event_t::value:
            if (keys.size() == 1 && inList.front())
                windowAt(window++);
            return true;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            break;
        }
        const size_t depth = keys.size();
        const bool inChangeList = event == Json::parse_event_t::object_end && depth >= 3 &&
                                  inList[depth - 2] && keys[depth - 3] == "_repo";
        const bool isChange = inChangeList && keys[depth - 2] == "changes";
        const bool isSelected = inChangeList && keys[depth - 2] == "selectedChanges";
        keys.pop_back();
        inList.pop_back();
        if (depth == 2 && inList.front())
            windowAt(window++);
        if (!isChange && !isSelected)
            return true;
        State::Lists &lists = windowAt(window);
        if (!lists.problem.isEmpty())
            return false;
        try {
            if (!lists.registrar) {
                lists.registrar = std::make_shared<ChangeRegistrar>();
                lists.registrar->moveToThread(QCoreApplication::instance()->thread());
            }
            (isChange ? lists.changes : lists.selectedChanges)
                .append(std::make_shared<Change>(Change::textsFromJson(parsed), lists.registrar));
        } catch (const std::exception &e) {
            lists.problem = QString::fromUtf8(e.what());
        }
        return false;
    };
    try {
        state.windows = Json::parse(bytes->cbegin(), bytes->cend(), take, false);
    } catch (const TooManyWindows &) {
        state.problem = QStringLiteral("more than %1 windows").arg(maxWindows);
        state.lists.clear();
        return state;
    }
    bytes.reset();
    if (state.windows.is_discarded())
        state.problem = QStringLiteral("not JSON");
    else if (!state.windows.is_array())
        state.problem = QStringLiteral("not a list of windows");
    else if (state.lists.size() < state.windows.size())
        state.lists.resize(state.windows.size());
    // One record a change: a selected change is the record its row lists, and what no row
    // lists is selected no longer.
    for (State::Lists &lists : state.lists) {
        const ChangeIndex index(lists.changes);
        QList<ChangePtr> selected;
        for (const ChangePtr &change : std::as_const(lists.selectedChanges)) {
            const qsizetype row = index.find(*change);
            if (row < 0)
                continue;
            if (lists.changes.at(row)->showsCommitOf(*change))
                lists.changes[row] = change;
            selected.append(lists.changes.at(row));
        }
        lists.selectedChanges = selected;
    }
    return state;
}

// A window as the file keeps it: its value, with its place and size beside it, or, as
// files written before kept it, the value alone.
bool keepsPlace(const Json &window)
{
    return window.is_object() && window.contains("value") && !window.contains("_repo");
}

// The list a window's sidebar showed, beside the window's value: its category, or its
// bookmark's name.
Json listToJson(const SidebarSelection &list)
{
    Json json = Json::object();
    if (list.isBookmark()) {
        json["bookmark"] = coding::toUtf8(list.bookmarkValue().name);
        return json;
    }
    const char *names[] = {"allChanges", "mutableChanges", "myChanges"};
    json["category"] = names[int(list.category())];
    return json;
}

// The list again, when the window still knows it; anything else shows All Changes.
std::optional<SidebarSelection> listFromJson(const Json &json, const QList<Bookmark> &bookmarks)
{
    if (!json.is_object())
        return std::nullopt;
    if (json.contains("bookmark") && json["bookmark"].is_string()) {
        const QString name = QString::fromStdString(json["bookmark"].get<std::string>());
        for (const Bookmark &bookmark : bookmarks)
            if (bookmark.name == name)
                return SidebarSelection::bookmark(bookmark);
        return std::nullopt;
    }
    if (json.contains("category") && json["category"].is_string()) {
        const std::string name = json["category"].get<std::string>();
        for (const ChangeCategory category : allChangeCategories) {
            const Json known = listToJson(SidebarSelection::change(category));
            if (known["category"] == name)
                return SidebarSelection::change(category);
        }
    }
    return std::nullopt;
}

class Restoring {
public:
    Restoring() { ++restoring; }
    ~Restoring() { --restoring; }
    Restoring(const Restoring &) = delete;
    Restoring &operator=(const Restoring &) = delete;
};

} // namespace

QString stateFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/windows.json");
}

bool saveWindows(const WindowGroup &group, const QString &path)
{
    if (restoring > 0) {
        report(QStringLiteral("Window state %1 not written: its windows are still being opened")
                   .arg(path));
        return false;
    }
    Json windows = Json::array();
    for (const QMainWindow *window : group.windows()) {
        // A window without a value has nothing to restore.
        if (const RepoController *controller = group.valueOf(window);
            controller && group.hasValue(window)) {
            Json entry = Json::object();
            entry["value"] = controller->toJson();
            entry["geometry"] = window->saveGeometry().toBase64().toStdString();
            if (const std::optional<SidebarSelection> list = controller->shownList())
                entry["list"] = listToJson(*list);
            windows.push_back(std::move(entry));
        }
    }
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    // Uncommitted, the partly written file goes with `file`; the one in place stays.
    const auto failed = [&](const QString &why) {
        report(QStringLiteral("Window state %1 could not be written: %2").arg(path, why));
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const std::string text = windows.dump();
    // Every step is checked: commit() takes a flush that failed (a full disk) for a
    // success, and would put the cut-off file in place of the good one.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush())
        return failed(file.errorString());
    if (::fsync(file.handle()) != 0)
        return failed(systemError(errno));
    if (!file.commit())
        return failed(file.errorString());
    return true;
}

QCoro::Task<int> restoreWindows(WindowGroup &group, QString path)
{
    // Nothing to wait for when there is no file, as on a first launch.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        co_return 0;
    const Restoring restoring;
    // Handed over whole: a result taken out of a future is a copy of it.
    const QFuture<std::shared_ptr<State>> reading =
        QtConcurrent::run([path] { return std::make_shared<State>(readState(path)); });
    // The windows always come back after launch returns, whenever the reading ends.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // What the windows need to be drawn is loaded while the file is read, before they
    // open: the first of them would otherwise load it as it is drawn.
    co_await prepareWindowResources();
    const std::shared_ptr<State> read = co_await reading;
    State &state = *read;
    if (state.missing)
        co_return 0;
    if (!state.problem.isEmpty()) {
        setAside(path, state.problem);
        co_return 0;
    }

    struct Restored {
        std::unique_ptr<RepoController> controller;
        QByteArray geometry;
        size_t lists;
        // What the window's sidebar showed.
        std::optional<SidebarSelection> list;
    };
    std::vector<Restored> restored;
    QString problem;
    for (size_t i = 0; i < state.windows.size(); ++i) {
        if (!state.lists[i].problem.isEmpty()) {
            problem = state.lists[i].problem;
            continue;
        }
        const Json &window = state.windows[i];
        const bool placed = keepsPlace(window);
        try {
            Restored value{RepoController::fromJson(placed ? window["value"] : window,
                                                    state.lists[i].registrar),
                           {},
                           i,
                           {}};
            if (placed && window.contains("geometry") && window["geometry"].is_string())
                value.geometry = QByteArray::fromBase64(
                    QByteArray::fromStdString(window["geometry"].get<std::string>()));
            if (placed && window.contains("list"))
                value.list = listFromJson(window["list"], value.controller->repo().bookmarks);
            restored.push_back(std::move(value));
        } catch (const std::exception &e) {
            problem = QString::fromUtf8(e.what());
        }
    }
    state.windows = Json();
    // Its undecodable values would be lost at the next save.
    if (!problem.isEmpty())
        setAside(path, problem);

    int opened = 0;
    for (Restored &window : restored) {
        State::Lists &lists = state.lists[window.lists];
        window.controller->modifyRepo([&](Repo &repo) {
            repo.changes = std::exchange(lists.changes, {});
            repo.selectedChanges = ChangeSet::fromList(std::exchange(lists.selectedChanges, {}));
        });
        if (window.list)
            window.controller->setShownList(*window.list);
        opened += group.openWindow(std::move(window.controller), window.geometry) ? 1 : 0;
    }
    co_return opened;
}

} // namespace WindowRestoration
