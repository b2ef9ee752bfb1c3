#pragma once

#include "model/CommandResult.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class JujutsuCommand;

// Reads a child's standard output while the child still writes it.
class OutputFollower {
public:
    virtual ~OutputFollower() = default;
    // The output's next bytes, in order, on a worker thread; one call at a time.
    virtual void take(QByteArrayView bytes) = 0;
    // Back on the GUI thread after each take.
    virtual void taken() {}
};

// One jj invocation as a child process: the jj in the application's resources folder,
// never one looked up on the PATH. Every run reads the configuration file beside that jj
// (jj's global option --config-file, ahead of the arguments), which pins the display
// settings our readers rely on over whatever the user's own jj configuration says.
class CommandProcess {
public:
    explicit CommandProcess(const QUrl &workingDirectory);

    QStringList arguments;
    QString executableLocation;
    QString workingDirectory;

    // Awaits the child without blocking the event loop; never throws. The child gets the
    // application's environment unchanged and no standard input; there is no time limit.
    // A follower is handed the standard output as it is written, and a successful run
    // then gives no text of its own.
    QCoro::Task<CommandResult> run(std::shared_ptr<OutputFollower> follower = nullptr) const;

    // The configuration file that goes with the jj at this location.
    static QString configFileFor(const QString &executableLocation);

    // Standard error beyond this many bytes makes the run a failure.
    static constexpr qsizetype standardErrorLimit = 100000;
};

// Runs one command in a folder: the process is made for the folder, given the command's
// arguments as they are now, and awaited. A refused command runs nothing and fails with
// the reason.
QCoro::Task<CommandResult> runCommand(QUrl workingDirectory, JujutsuCommand command,
                                      std::shared_ptr<OutputFollower> follower = nullptr);
