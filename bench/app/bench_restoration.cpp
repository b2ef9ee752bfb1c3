/*
 * Measures how long WindowRestoration takes to write the state file for a group of windows whose
 * controllers hold many changes, to read it back and reopen those windows, and to deal with a
 * state file that holds a long list of numbers. The windows come from the group's factory, which
 * main sets to bare QMainWindows, so only the state file's cost is timed. Each benchmark opens its
 * windows through WindowGroup, times its work, then deletes every window before the next benchmark
 * opens its own. main forces the offscreen platform before QApplication exists, so no display is
 * needed.
 */
#include "app/WindowGroup.h"
#include "app/WindowRestoration.h"
#include "model/RepoController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

// A window value with the given number of listed changes, as a large repository's
// window holds when the application quits.
std::unique_ptr<RepoController> controllerWithChanges(int count)
{
    Repo repo = Repo::empty(QUrl::fromLocalFile(QStringLiteral("/work/repository")));
    for (int i = 0; i < count; ++i) {
        auto change = std::make_shared<Change>();
        // The index is zero-padded to 20 digits, so every change id has the same length whatever
        // its number.
        change->setChangeId(QStringLiteral("qpvuntsmwlqt%1").arg(i, 20, 10, QLatin1Char('0')));
        change->setAuthor(QStringLiteral("test.user@example.com"));
        change->setTimestamp(QStringLiteral("2001-02-03 04:05:06"));
        // Padded to 40 hexadecimal digits: change 255 gets a hash of 38 zeros followed by "ff".
        change->setCommitHash(QStringLiteral("%1").arg(i, 40, 16, QLatin1Char('0')));
        change->setDescription(QStringLiteral("Change number %1 of the benchmark").arg(i));
        repo.changes.append(change);
    }
    // Taking first() needs at least one change; the benchmarks pass 100 or more.
    repo.selectedChanges = ChangeSet{repo.changes.first()};
    return std::make_unique<RepoController>(std::move(repo));
}

void openWindows(int windows, int changes)
{
    // Window w gets changes + w, so the pair {2, 100} opens windows of 100 and 101 changes.
    for (int w = 0; w < windows; ++w)
        WindowGroup::instance().openWindow(controllerWithChanges(changes + w));
}

void closeWindows()
{
    // Deleting the windows, not only closing them, frees them before the next benchmark or pass
    // opens its own.
    for (QMainWindow *window : WindowGroup::instance().windows())
        delete window;
}

// Writing the state file when the application quits.
void BM_SaveWindows(benchmark::State &state)
{
    // The folder and the state file inside it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("windows.json"));
    openWindows(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowRestoration::saveWindows(WindowGroup::instance(), path));
    closeWindows();
}
BENCHMARK(BM_SaveWindows)
    ->Args({2, 100})
    ->Args({2, 10000})
    ->Args({8, 10000})
    ->Unit(benchmark::kMillisecond);

// Reading it and reopening the windows at launch.
void BM_RestoreWindows(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("windows.json"));
    openWindows(int(state.range(0)), int(state.range(1)));
    // Written once, outside the timed loop, and the windows closed, so every pass restores into an
    // empty group.
    WindowRestoration::saveWindows(WindowGroup::instance(), path);
    closeWindows();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            QCoro::waitFor(WindowRestoration::restoreWindows(WindowGroup::instance(), path)));
        // Closing is left out of the timing, so a pass measures only reading and reopening.
        state.PauseTiming();
        closeWindows();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreWindows)
    ->Args({2, 100})
    ->Args({2, 10000})
    ->Args({8, 10000})
    ->Unit(benchmark::kMillisecond);

// Launch with a state file as large as is read that is no list of windows but a list of
// numbers: until it is set aside.
void BM_RestoreListOfNumbers(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("windows.json"));
    QByteArray numbers = "[0";
    // Each step adds 8 bytes and the loop stops at the first size of at least stateFileLimit - 16.
    // The array therefore ends at most 8 bytes below the limit once the closing bracket is added.
    while (numbers.size() < WindowRestoration::stateFileLimit - 16)
        numbers += ",1234567";
    numbers += ']';
    for (auto _ : state) {
        // The file is written again before each pass, with timing paused, because the restore may
        // set it aside.
        state.PauseTiming();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(numbers) != numbers.size())
            state.SkipWithError("cannot write the state file");
        file.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            QCoro::waitFor(WindowRestoration::restoreWindows(WindowGroup::instance(), path)));
        state.PauseTiming();
        // Every file the pass left in the folder is removed, so the next pass finds only the file
        // it writes.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreListOfNumbers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // This must be set before QApplication is constructed to take effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Bare windows: the benchmark measures the state file, not the window content.
    WindowGroup::instance().setFactory([](RepoController *, bool) { return new QMainWindow; });
    // Runs after QApplication so the benchmark library sees the arguments Qt left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
