#include "model/CommandProcess.h"

#include "model/Folder.h"
#include "model/JujutsuCommand.h"
#include "model/Resources.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

// A file in memory that takes the child's standard output. Written to a pipe, jj's output
// would wake the application for every few lines it writes, and jj writes a pipe more
// slowly than a file; written here, it is read after jj has ended, or followed as it grows,
// by threads of the pool.
class OutputFile {
public:
    OutputFile() : m_fd(memfd_create("jj-standard-output", MFD_CLOEXEC)) {}
    ~OutputFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Where the child's side opens it.
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

    // How much the child has written so far.
    qint64 size() const
    {
        struct stat status {};
        return ::fstat(m_fd, &status) == 0 ? qint64(status.st_size) : 0;
    }

    // Hands the bytes from `from` up to `to` over in pieces of a bounded size; on any
    // thread.
    void follow(qint64 from, qint64 to, OutputFollower &follower) const
    {
        constexpr qint64 piece = 1 << 20;
        QByteArray bytes;
        while (from < to) {
            bytes.resize(qsizetype(std::min(piece, to - from)));
            const ssize_t n = ::pread(m_fd, bytes.data(), size_t(bytes.size()), off_t(from));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            follower.take(QByteArrayView(bytes.constData(), n));
            from += n;
        }
    }

    // The text the child wrote. Runs on any thread, which owns the file it reads through.
    QString text() const
    {
        QFile file;
        if (!file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return QString();
        const qint64 size = file.size();
        if (size <= 0)
            return QString();
        if (const uchar *mapped = file.map(0, size))
            return QString::fromUtf8(reinterpret_cast<const char *>(mapped), qsizetype(size));
        return QString::fromUtf8(file.readAll());
    }

private:
    int m_fd;
};

// Ends once the child has finished or could not start; QProcess reports the latter
// without a finished signal.
class ChildWatch : public QObject {
    Q_OBJECT
public:
    explicit ChildWatch(QProcess *process)
    {
        connect(process, &QProcess::finished, this, &ChildWatch::end);
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                failedToStart = true;
                end();
            }
        });
    }
    bool ended = false;
    bool failedToStart = false;

signals:
    void done();

private:
    void end()
    {
        if (ended)
            return;
        ended = true;
        emit done();
    }
};
} // namespace

CommandProcess::CommandProcess(const QUrl &workingDirectoryUrl)
    : executableLocation(QStringLiteral("/")), workingDirectory(localPath(workingDirectoryUrl))
{
    const QString resources = resourceFolder();
    if (!resources.isEmpty())
        executableLocation = resources + QStringLiteral("/jj");
}

QString CommandProcess::configFileFor(const QString &executableLocation)
{
    return QFileInfo(executableLocation).path() + QStringLiteral("/jj-config.toml");
}

QCoro::Task<CommandResult> CommandProcess::run(std::shared_ptr<OutputFollower> follower) const
{
    // Copies, so that the run does not depend on this value after the first await.
    const QString program = executableLocation;
    const QStringList args =
        QStringList{QStringLiteral("--config-file"), configFileFor(program)} + arguments;
    const QString directory = workingDirectory;

    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(args);
    process->setWorkingDirectory(directory);
    process->setStandardInputFile(QProcess::nullDevice());
    // Writing to no terminal, jj asks `tput` for the width on every log, show and diff,
    // two processes a run; told it, it asks nothing. Its output does not depend on it,
    // and 80 is what it is told or assumes without a terminal. A width the user set stays.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("COLUMNS")))
        environment.insert(QStringLiteral("COLUMNS"), QStringLiteral("80"));
    process->setProcessEnvironment(environment);
    const auto output = std::make_shared<OutputFile>();
    if (output->isOpen())
        process->setStandardOutputFile(output->path());

    QByteArray standardError;
    bool standardErrorOverflow = false;
    QProcess *child = process.get();
    auto drainStandardError = [&] {
        const QByteArray chunk = child->readAllStandardError();
        if (standardErrorOverflow)
            return; // Keep draining so the child never blocks on a full pipe.
        if (standardError.size() + chunk.size() > standardErrorLimit) {
            standardErrorOverflow = true;
            standardError.clear();
        } else {
            standardError += chunk;
        }
    };
    QObject::connect(child, &QProcess::readyReadStandardError, child, drainStandardError);

    ChildWatch watch(child);
    process->start(QIODevice::ReadOnly);
    if (follower && output->isOpen()) {
        // The output is looked at every few milliseconds while the child runs, and what
        // came is read on a worker; a child that ended has written all it will.
        qint64 followed = 0;
        for (;;) {
            const bool ended = watch.ended;
            const qint64 written = output->size();
            if (written > followed) {
                const QFuture<void> reading =
                    QtConcurrent::run([output, follower, followed, written] {
                        output->follow(followed, written, *follower);
                    });
                co_await reading;
                followed = written;
                follower->taken();
            } else if (ended) {
                break;
            } else {
                co_await QCoro::sleepFor(std::chrono::milliseconds(8));
            }
        }
    } else if (!watch.ended) {
        co_await qCoro(&watch, &ChildWatch::done);
    }

    if (watch.failedToStart)
        co_return CommandResult{child->errorString(), true};

    // Whatever is still buffered counts against the limit too.
    drainStandardError();
    if (standardErrorOverflow) {
        co_return CommandResult{
            QStringLiteral("The command wrote more than %1 bytes to standard error.")
                .arg(standardErrorLimit),
            true};
    }
    if (child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0) {
        if (follower && output->isOpen())
            co_return CommandResult{};
        if (!output->isOpen()) {
            const QByteArray bytes = child->readAllStandardOutput();
            if (!follower)
                co_return CommandResult{QString::fromUtf8(bytes), false};
            const QFuture<void> reading =
                QtConcurrent::run([follower, bytes] { follower->take(bytes); });
            co_await reading;
            follower->taken();
            co_return CommandResult{};
        }
        // Made apart from the await: GCC 12 may destroy a temporary of an awaited
        // expression twice.
        const QFuture<QString> reading = QtConcurrent::run([output] { return output->text(); });
        QString text = co_await reading;
        co_return CommandResult{std::move(text), false};
    }
    QString text = QString::fromUtf8(standardError);
    // Killed, or crashed: what jj wrote, if anything, does not say so.
    if (child->exitStatus() == QProcess::CrashExit) {
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
        const int signal = child->exitCode();
        const char *name = sigabbrev_np(signal);
        text += name ? QStringLiteral("jj was ended by signal %1 (SIG%2).")
                           .arg(signal)
                           .arg(QString::fromLatin1(name))
                     : QStringLiteral("jj was ended by signal %1.").arg(signal);
    }
    co_return CommandResult{std::move(text), true};
}

QCoro::Task<CommandResult> runCommand(QUrl workingDirectory, JujutsuCommand command,
                                      std::shared_ptr<OutputFollower> follower)
{
    const std::optional<QString> refusal = command.refusal();
    if (refusal)
        co_return CommandResult{*refusal, true};
    CommandProcess process(workingDirectory);
    process.arguments = command.arguments();
    co_return co_await process.run(std::move(follower));
}

#include "CommandProcess.moc"
