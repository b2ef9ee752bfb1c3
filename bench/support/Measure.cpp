#include "Measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QScrollBar>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

namespace {
double seconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage);
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage);
}

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024 / 1e6;
}

int childProcesses()
{
    // A child belongs to the thread that started it: every thread's list counts.
    int count = 0;
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs);
    for (const QString &thread : threads) {
        QFile file(QStringLiteral("/proc/self/task/%1/children").arg(thread));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray pids = file.readAll().simplified();
        if (!pids.isEmpty())
            count += int(pids.count(' ')) + 1;
    }
    return count;
}

bool waitUntil(const std::function<bool()> &done, int intervalMs, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(intervalMs);
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    if (timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return met;
}

bool laidOut(QListView *list)
{
    const int rows = list->model()->rowCount();
    if (rows == 0)
        return true;
    // Rows past the batches laid out so far have no place yet.
    const QRect last = list->visualRect(list->model()->index(rows - 1, 0));
    return last.isValid() &&
           list->verticalScrollBar()->maximum() >= last.bottom() - list->viewport()->height();
}

// The times at which a thread that only sleeps a millisecond at a time woke late.
struct StallProbe::Pauses {
    Pauses()
        : thread([this] {
              qint64 last = now();
              while (!stopping.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const qint64 time = now();
                  if (time - last > 3'000'000) {
                      const std::lock_guard lock(mutex);
                      gaps.push_back({last + 1'000'000, time});
                  }
                  last = time;
              }
          })
    {}
    ~Pauses()
    {
        stopping = true;
        thread.join();
    }
    // How much of [from, to] fell in the pauses seen.
    qint64 overlap(qint64 from, qint64 to)
    {
        const std::lock_guard lock(mutex);
        qint64 total = 0;
        for (const auto &[start, end] : gaps)
            total += std::max<qint64>(0, std::min(end, to) - std::max(start, from));
        // Only gaps that can still overlap a later stretch are kept.
        std::erase_if(gaps, [from](const auto &gap) { return gap.second < from; });
        return total;
    }

    std::mutex mutex;
    std::vector<std::pair<qint64, qint64>> gaps;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

StallProbe::StallProbe()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &StallProbe::tick);
}

StallProbe::~StallProbe() = default;

void StallProbe::tick()
{
    const qint64 time = now();
    const qint64 own = (time - m_last) - m_pauses->overlap(m_last, time);
    m_longest = std::max(m_longest, time - m_last);
    m_ownLongest = std::max(m_ownLongest, own);
    // Where the frame-long stalls were, on the clock `perf record -k CLOCK_MONOTONIC`
    // stamps its samples with, to find what ran in them.
    if (time - m_last > 16'000'000 && qEnvironmentVariableIsSet("OSTREL_BENCH_STALLS"))
        std::fprintf(stderr, "stall %.6f %.6f own %.1f ms\n", double(m_last) / 1e9,
                     double(time) / 1e9, double(own) / 1e6);
    m_last = time;
}

void StallProbe::start()
{
    if (!m_pauses)
        m_pauses = std::make_unique<Pauses>();
    m_longest = 0;
    m_ownLongest = 0;
    m_last = now();
    m_timer.start();
}

double StallProbe::stop()
{
    m_timer.stop();
    tick();
    m_pauses.reset();
    return double(m_longest) / 1e6;
}

PaintWatch::PaintWatch(QWidget *widget, std::function<bool()> condition)
    : m_widget(widget), m_condition(std::move(condition))
{
    // Watched at the application, where the paints of the widget's children pass too.
    QCoreApplication::instance()->installEventFilter(this);
}

PaintWatch::~PaintWatch()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !m_widget || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != m_widget && !m_widget->isAncestorOf(widget))
        return false;
    ++m_paints;
    const bool first = !m_seen && (!m_condition || m_condition());
    m_seen = m_seen || first;
    // The filter sees the paint before it happens; a queued call runs once the paint and
    // the flush it belongs to are done.
    QMetaObject::invokeMethod(
        this,
        [this, first] {
            m_lastDrawnAt = now();
            if (first)
                m_drawnAt = m_lastDrawnAt;
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace bench
