// Figures for the repository window: how long a loaded list takes to show, how long a
// large diff takes to show, and how long the window's thread stalls while the selected
// changes' diffs are refreshed. Waits run the event loop, which sleeps until there is
// something to do.
#include "BenchRepository.h"
#include "Measure.h"

#include "model/RepoController.h"
#include "widgets/DiffView.h"
#include "widgets/WrappedTextView.h"
#include "window/ChangeList.h"
#include "window/ChangeView.h"
#include "window/RepoView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using bench::now;
using bench::PaintWatch;
using bench::StallProbe;
using bench::waitUntil;

// Shows the widget and waits for its first paint, so that what is measured next is not
// the window's first appearance.
void showAndDraw(QWidget *widget)
{
    const PaintWatch watch(widget);
    widget->show();
    waitUntil([&] { return watch.drawnAt() != 0; }, 1);
}

double millisecondsOf(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

QList<ChangePtr> makeChanges(qsizetype count)
{
    static const QStringList words = {"fix",    "add",   "the",   "parser",       "window",
                                      "list",   "for",   "large", "repositories", "and",
                                      "update", "tests", "docs"};
    QList<ChangePtr> changes;
    changes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        auto change = std::make_shared<Change>();
        change->setChangeId(QStringLiteral("%1").arg(i, 8, 36, QLatin1Char('k')));
        change->setCommitHash(QStringLiteral("%1").arg(i * 7919, 8, 16, QLatin1Char('0')));
        QString description;
        for (qsizetype w = 0; w < 4 + i % 12; ++w)
            description += words.at((i + w * 5) % words.size()) + u' ';
        change->setDescription(description.trimmed());
        changes.append(change);
    }
    return changes;
}

// From the write of a loaded list to the list drawn, then to the whole list laid out.
void BM_ListShown(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    double firstPaint = 0;
    double laidOut = 0;
    double stall = 0;
    double ownStall = 0;
    const QList<ChangePtr> changes = makeChanges(count);
    for (auto _ : state) {
        RepoController controller(QUrl::fromLocalFile(QDir::tempPath()));
        ChangeList list(&controller);
        list.resize(360, 700);
        showAndDraw(&list);
        const PaintWatch drawn(&list, [&] { return list.model()->rowCount() == count; });
        StallProbe probe;

        probe.start();
        const qint64 start = now();
        controller.setChanges(changes);
        waitUntil([&] { return drawn.drawnAt() != 0; }, 1);
        const double painted = millisecondsOf(drawn.drawnAt() - start);
        waitUntil([&] { return bench::laidOut(&list); }, 1);
        const double whole = millisecondsOf(now() - start);
        stall = std::max(stall, probe.stop());
        ownStall = std::max(ownStall, probe.ownLongest());
        state.SetIterationTime(painted / 1000);
        firstPaint += painted;
        laidOut += whole;
    }
    state.counters["drawn_ms"] = firstPaint / double(state.iterations());
    state.counters["all_rows_laid_out_ms"] = laidOut / double(state.iterations());
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_own_stall_ms"] = ownStall;
}
BENCHMARK(BM_ListShown)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

QString makeDiff(qsizetype bytes)
{
    QString diff;
    diff.reserve(bytes + 200);
    int file = 0;
    while (diff.size() < bytes) {
        diff += QStringLiteral(
                    "diff --git a/src/file%1.c b/src/file%1.c\nindex 1234567..89abcde 100644\n"
                    "--- a/src/file%1.c\n+++ b/src/file%1.c\n@@ -1,40 +1,40 @@\n")
                    .arg(file++);
        for (int line = 0; line < 40 && diff.size() < bytes; ++line) {
            const QChar sign = line % 7 == 0 ? u'-' : line % 7 == 1 ? u'+' : u' ';
            diff += sign + QStringLiteral("\tstatic int value_%1 = compute(%2, \"text %3\");\n")
                               .arg(line)
                               .arg(file * 31 + line)
                               .arg(line * 17);
        }
    }
    return diff;
}

// A diff of Chinese text of about `bytes` bytes in UTF-8.
QString makeChineseDiff(qsizetype bytes)
{
    static const QStringList sentences = {
        QStringLiteral("\u8fd9\u662f\u4e00\u4e2a\u6d4b\u8bd5\u884c\uff0c\u7528\u6765\u68c0\u67e5"
                       "\u5dee\u5f02\u89c6\u56fe\u3002"),
        QStringLiteral("\u6587\u6863\u4e2d\u7684\u6bb5\u843d\u88ab\u91cd\u65b0\u6392\u7248\uff0c"
                       "\u6807\u70b9\u7b26\u53f7\u4e5f\u6539\u4e86\u3002"),
        QStringLiteral("\u914d\u7f6e\u6587\u4ef6 config.toml "
                       "\u91cc\u6709\u4e00\u4e9b\u65b0\u7684\u9009\u9879\u548c\u8bf4\u660e\u3002")};
    QString diff;
    qsizetype size = 0;
    int file = 0;
    while (size < bytes) {
        const QString header = QStringLiteral("diff --git a/docs/zh/%1.md b/docs/zh/%1.md\n"
                                              "--- a/docs/zh/%1.md\n+++ b/docs/zh/%1.md\n"
                                              "@@ -1,30 +1,30 @@\n")
                                   .arg(file++);
        diff += header;
        size += header.size();
        for (int line = 0; line < 30 && size < bytes; ++line) {
            const QChar sign = line % 5 == 0 ? u'-' : line % 5 == 1 ? u'+' : u' ';
            QString text = sign;
            for (int s = 0; s <= line % 4; ++s)
                text += sentences.at((file + line + s) % sentences.size());
            text += u'\n';
            diff += text;
            size += text.toUtf8().size();
        }
    }
    return diff;
}

// A diff of about `bytes` bytes whose first hunk adds one line of `lineLength` characters,
// as a minified file has, with a few characters beyond ASCII in it.
QString makeLongLineDiff(qsizetype bytes, qsizetype lineLength)
{
    QString line = QStringLiteral("+");
    const QString record =
        QStringLiteral("{\"name\":\"Zo\u00eb\",\"city\":\"K\u00f6ln\",\"n\":12345},");
    line.reserve(lineLength + record.size() + 1);
    while (line.size() < lineLength)
        line += record;
    line.truncate(lineLength);
    line += u'\n';
    return QStringLiteral("diff --git a/web/data.min.json b/web/data.min.json\n"
                          "--- a/web/data.min.json\n+++ b/web/data.min.json\n@@ -0,0 +1,1 @@\n") +
           line + makeDiff(bytes - line.size());
}

// A diff that adds `files` small files.
QString makeManyFilesDiff(int files)
{
    QString diff;
    diff.reserve(qsizetype(files) * 190);
    for (int file = 0; file < files; ++file)
        diff += QStringLiteral("diff --git a/data/%1/item%2.txt b/data/%1/item%2.txt\n"
                               "new file mode 100644\nindex 0000000000..%3\n"
                               "--- /dev/null\n+++ b/data/%1/item%2.txt\n@@ -0,0 +1,1 @@\n"
                               "+item %2\n")
                    .arg(file / 1000)
                    .arg(file)
                    .arg(file * 7919 % 0xfffffff, 10, 16, QLatin1Char('0'));
    return diff;
}

// A description of about `bytes` characters: paragraphs of long lines, some words beyond
// ASCII.
QString makeDescription(qsizetype bytes)
{
    static const QStringList words = {QStringLiteral("the"),
                                      QStringLiteral("parser"),
                                      QStringLiteral("keeps"),
                                      QStringLiteral("every"),
                                      QStringLiteral("line"),
                                      QStringLiteral("of"),
                                      QStringLiteral("\u00fcber"),
                                      QStringLiteral("gro\u00dfe"),
                                      QStringLiteral("files,"),
                                      QStringLiteral("and"),
                                      QStringLiteral("\u65e5\u672c\u8a9e"),
                                      QStringLiteral("text."),
                                      QStringLiteral("Reviewed"),
                                      QStringLiteral("twice")};
    QString text;
    text.reserve(bytes + 100);
    int word = 0;
    int lineInParagraph = 0;
    while (text.size() < bytes) {
        for (int i = 0; i < 40; ++i)
            text += words.at((word++ * 7) % words.size()) + u' ';
        text.back() = u'\n';
        if (++lineInParagraph % 5 == 0)
            text += u'\n';
    }
    return text;
}

// From the write of a large text into the change shown by the detail view to the view
// drawn with it; then until the rows of the whole text are counted and laid out. The
// write itself (the record's comparison of the texts, the view taking the text) is timed
// apart, and the longest stall of the window's thread is watched throughout.
void measureShown(benchmark::State &state, const QString &text,
                  void (Change::*write)(const QString &), WrappedTextView *(*shownIn)(ChangeView &))
{
    double stall = 0;
    double ownStall = 0;
    double written = 0;
    double counted = 0;
    for (auto _ : state) {
        const auto registrar = std::make_shared<ChangeRegistrar>();
        ChangeView view(registrar);
        auto change = std::make_shared<Change>(Change::Texts{}, registrar);
        (change.get()->*write)(QStringLiteral("small\n"));
        view.setChange(change);
        view.resize(700, 800);
        showAndDraw(&view);
        const QString shown = text + QString::number(state.iterations());
        WrappedTextView *textView = shownIn(view);
        const PaintWatch drawn(textView);
        StallProbe probe;

        probe.start();
        const qint64 start = now();
        (change.get()->*write)(shown);
        written += millisecondsOf(now() - start);
        waitUntil([&] { return drawn.drawnAt() != 0; }, 1);
        state.SetIterationTime(double(drawn.drawnAt() - start) / 1e9);
        waitUntil([&] { return textView->rowsCounted(); }, 1);
        counted += millisecondsOf(now() - start);
        // The layout that follows the count, and its drawing.
        waitUntil([] { return false; }, 10, 100);
        stall = std::max(stall, probe.stop());
        ownStall = std::max(ownStall, probe.ownLongest());
    }
    state.counters["MB"] = double(text.toUtf8().size()) / (1024 * 1024);
    state.counters["write_ms"] = written / double(state.iterations());
    state.counters["all_rows_counted_ms"] = counted / double(state.iterations());
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_own_stall_ms"] = ownStall;
}

WrappedTextView *diffOf(ChangeView &view)
{
    return view.diffView();
}

WrappedTextView *descriptionOf(ChangeView &view)
{
    return view.descriptionView();
}

// From the write of a 5 MB diff to the detail view drawn with it.
void BM_DiffShown(benchmark::State &state)
{
    measureShown(state, makeDiff(state.range(0) * 1024 * 1024), &Change::setChangedText, diffOf);
}
BENCHMARK(BM_DiffShown)->Arg(5)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same for a diff of Chinese text, in MB.
void BM_ChineseDiffShown(benchmark::State &state)
{
    measureShown(state, makeChineseDiff(state.range(0) * 1024 * 1024), &Change::setChangedText,
                 diffOf);
}
BENCHMARK(BM_ChineseDiffShown)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same for a diff of 10 MB whose first line added holds a million characters.
void BM_LongLineDiffShown(benchmark::State &state)
{
    measureShown(state, makeLongLineDiff(state.range(0) * 1024 * 1024, 1000000),
                 &Change::setChangedText, diffOf);
}
BENCHMARK(BM_LongLineDiffShown)
    ->Arg(10)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same for the diff of a change that adds this many files.
void BM_ManyFilesDiffShown(benchmark::State &state)
{
    measureShown(state, makeManyFilesDiff(int(state.range(0))), &Change::setChangedText, diffOf);
}
BENCHMARK(BM_ManyFilesDiffShown)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same for a description of this many MB.
void BM_DescriptionShown(benchmark::State &state)
{
    measureShown(state, makeDescription(state.range(0) * 1024 * 1024), &Change::setDescription,
                 descriptionOf);
}
BENCHMARK(BM_DescriptionShown)
    ->Arg(20)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The window's thread while a tick refreshes 20 selected diffs, beside the time the
// same `jj diff` runs take on their own; and what a tick whose diffs did not change
// draws.
void BM_RefreshStall(benchmark::State &state)
{
    const QString repo = bench::repository(10000);
    if (repo.isEmpty()) {
        state.SkipWithError("no repository to measure");
        return;
    }
    const int count = int(state.range(0));
    RepoController controller(QUrl::fromLocalFile(repo));
    RepoView view(&controller);
    showAndDraw(&view);
    // The window's loads at open, then the rows below the working copy selected as a
    // person would, and their first diff read.
    const auto settled = [&] {
        return bench::childProcesses() == 0 && controller.repo().changes.size() > count;
    };
    waitUntil(settled);
    view.refreshTimer()->stop();
    ChangeList *list = view.changeList();
    list->selectionModel()->select(
        QItemSelection(list->model()->index(1, 0), list->model()->index(count, 0)),
        QItemSelectionModel::ClearAndSelect);
    waitUntil(settled);
    const QList<ChangePtr> changes = controller.repo().selectedChanges.toList();
    if (changes.size() != count) {
        state.SkipWithError("the selection does not hold the rows selected");
        return;
    }

    double bare = 0;
    double stall = 0;
    double ownStall = 0;
    int idlePaints = 0;
    for (auto _ : state) {
        // The same diffs, run one after another with nothing else going on.
        const qint64 bareStart = now();
        for (const ChangePtr &change : changes) {
            QProcess process;
            process.setWorkingDirectory(repo);
            process.start(bench::bundledJj(), {"diff", "-r", change->changeId(), "--git"});
            process.waitForFinished(-1);
            process.readAllStandardOutput();
        }
        bare += millisecondsOf(now() - bareStart);

        for (const ChangePtr &change : changes)
            change->setChangedText(QString());
        StallProbe probe;
        probe.start();
        const qint64 start = now();
        QCoro::waitFor(controller.refreshSelectedChangeDiffs());
        state.SetIterationTime(double(now() - start) / 1e9);
        stall = std::max(stall, probe.stop());
        ownStall = std::max(ownStall, probe.ownLongest());

        // Once more: nothing changed, so nothing may be drawn, even a frame later.
        const PaintWatch paints(&view);
        QCoro::waitFor(controller.refreshSelectedChangeDiffs());
        waitUntil([] { return false; }, 10, 100);
        idlePaints = std::max(idlePaints, paints.paints());
    }
    state.counters["bare_jj_diffs_ms"] = bare / double(state.iterations());
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_own_stall_ms"] = ownStall;
    state.counters["idle_refresh_paints"] = idlePaints;
}
BENCHMARK(BM_RefreshStall)->Arg(20)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Commits a file with the text as the working copy's change and gives that change's id,
// or nothing when jj failed.
QString commitFile(const QString &folder, const QString &name, const QString &text,
                   const QString &message)
{
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return {};
    file.close();
    // Files this large are refused by default.
    bench::runJj(folder,
                 {"--config", "snapshot.max-new-file-size=1000000000", "commit", "-m", message});
    return QString::fromUtf8(
        bench::runJj(folder, {"log", "--no-graph", "-r", "@-", "-T", "change_id"}));
}

// Gives the working copy's change a description read from a file, too long for a command
// line, and starts a new change on it; gives the described change's id.
QString describeAndMoveOn(const QString &folder, const QString &description)
{
    QTemporaryDir scratch;
    QFile file(scratch.filePath(QStringLiteral("description")));
    if (!file.open(QIODevice::WriteOnly) || file.write(description.toUtf8()) < 0)
        return {};
    file.close();
    QProcess jj;
    jj.setWorkingDirectory(folder);
    jj.setStandardInputFile(file.fileName());
    jj.start(bench::bundledJj(), {"describe", "--stdin"});
    if (!jj.waitForFinished(-1) || jj.exitCode() != 0)
        return {};
    bench::runJj(folder, {"new"});
    return QString::fromUtf8(
        bench::runJj(folder, {"log", "--no-graph", "-r", "@-", "-T", "change_id"}));
}

// A repository of the changes the detail pane finds hardest: a diff of 1 MB of Chinese
// text, a diff of 10 MB holding a line of a million characters, and a description of
// 20 MB, below an empty working copy. Made once per process; no ids when jj failed.
struct LargeChanges {
    QTemporaryDir folder;
    QStringList ids;
};

const LargeChanges &largeChanges()
{
    static LargeChanges *changes = [] {
        auto *made = new LargeChanges;
        const QString folder = made->folder.path();
        bench::runJj(folder, {"git", "init"});
        made->ids = {commitFile(folder, QStringLiteral("zh.md"), makeChineseDiff(1024 * 1024),
                                QStringLiteral("Chinese text")),
                     commitFile(folder, QStringLiteral("data.min.json"),
                                makeLongLineDiff(10 * 1024 * 1024, 1000000),
                                QStringLiteral("A long line")),
                     describeAndMoveOn(folder, makeDescription(20 * 1024 * 1024))};
        if (made->ids.contains(QString()))
            made->ids.clear();
        return made;
    }();
    return *changes;
}

// A window open on the repository with its lists loaded and its refresh stopped.
struct OpenWindow {
    explicit OpenWindow(const QString &folder)
        : controller(QUrl::fromLocalFile(folder)), view(&controller)
    {
        showAndDraw(&view);
        waitUntil([&] { return settled() && controller.repo().changes.size() >= 2; });
        view.refreshTimer()->stop();
    }

    bool settled() const { return bench::childProcesses() == 0; }

    // The listed change with the id, selected as a person would; null when not listed.
    ChangePtr select(const QString &id)
    {
        const QList<ChangePtr> changes = controller.repo().changes;
        for (qsizetype row = 0; row < changes.size(); ++row) {
            if (!namesSameChange(changes.at(row)->changeId(), id))
                continue;
            ChangeList *list = view.changeList();
            list->selectionModel()->select(list->model()->index(int(row), 0),
                                           QItemSelectionModel::ClearAndSelect);
            return changes.at(row);
        }
        return nullptr;
    }

    RepoController controller;
    RepoView view;
};

// Selecting a change of the repository above in a window, from the selection to the
// text drawn (the window's `jj show` and `jj diff` included), and the longest stall of the
// window's thread until the selection has settled: its jj runs ended, all rows counted.
void BM_SelectLargeChange(benchmark::State &state)
{
    const LargeChanges &repository = largeChanges();
    if (repository.ids.isEmpty()) {
        state.SkipWithError("no repository to measure");
        return;
    }
    const QString id = repository.ids.at(state.range(0));
    const bool description = state.range(0) == 2;
    OpenWindow window(repository.folder.path());
    const QString workingCopy = window.controller.repo().changes.first()->changeId();
    WrappedTextView *shown = description ? window.view.changeView()->descriptionView()
                                         : window.view.changeView()->diffView();

    double stall = 0;
    double ownStall = 0;
    for (auto _ : state) {
        window.select(workingCopy);
        waitUntil([&] { return window.settled() && shown->text().size() < 1000; });
        waitUntil([] { return false; }, 10, 100);
        const PaintWatch drawn(shown, [&] { return shown->text().size() > 1000; });
        StallProbe probe;

        probe.start();
        const qint64 start = now();
        if (!window.select(id)) {
            state.SkipWithError("the change is not listed");
            return;
        }
        waitUntil([&] { return drawn.drawnAt() != 0; }, 1);
        state.SetIterationTime(double(drawn.drawnAt() - start) / 1e9);
        waitUntil([&] { return window.settled() && shown->rowsCounted(); }, 1);
        waitUntil([] { return false; }, 10, 100);
        stall = std::max(stall, probe.stop());
        ownStall = std::max(ownStall, probe.ownLongest());
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_own_stall_ms"] = ownStall;
}
// 0: a diff of 1 MB of Chinese text; 1: a diff of 10 MB with a line of a million
// characters; 2: a description of 20 MB.
BENCHMARK(BM_SelectLargeChange)
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The five-second refresh of a selected change whose large diff of Chinese text stays the
// same: its cost, the longest stall of the window's thread and what the window draws, up
// to a frame after the refresh has ended. The refresh comes soon after the selection.
void BM_UnchangedDiffRefresh(benchmark::State &state)
{
    QTemporaryDir folder;
    bench::runJj(folder.path(), {"git", "init"});
    const QString id = commitFile(folder.path(), QStringLiteral("large.md"),
                                  makeChineseDiff(state.range(0) * 1024 * 1024),
                                  QStringLiteral("Add a large file"));
    if (id.isEmpty()) {
        state.SkipWithError("no repository to measure");
        return;
    }
    OpenWindow window(folder.path());
    const ChangePtr large = window.select(id);
    if (!large) {
        state.SkipWithError("the change with the large diff is not listed");
        return;
    }
    waitUntil([&] { return window.settled() && large->changedText().size() > state.range(0); });
    waitUntil([] { return false; }, 10, 300);

    double stall = 0;
    double ownStall = 0;
    int paints = 0;
    for (auto _ : state) {
        const PaintWatch watch(&window.view);
        StallProbe probe;
        probe.start();
        const qint64 start = now();
        QCoro::waitFor(window.controller.refreshSelectedChangeDiffs());
        state.SetIterationTime(double(now() - start) / 1e9);
        waitUntil([] { return false; }, 10, 100);
        stall = std::max(stall, probe.stop());
        ownStall = std::max(ownStall, probe.ownLongest());
        paints = std::max(paints, watch.paints());
    }
    state.counters["MB"] = double(large->changedText().toUtf8().size()) / (1024 * 1024);
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_own_stall_ms"] = ownStall;
    state.counters["paints"] = paints;
}
BENCHMARK(BM_UnchangedDiffRefresh)
    ->Arg(8)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::useOwnJjSettings();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
