#include "support/TestSupport.h"

#include "model/Alert.h"
#include "model/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace testing {

ChangePtr makeChange(const QString &id, const QString &description)
{
    auto change = std::make_shared<Change>();
    change->setChangeId(id);
    change->setDescription(description);
    return change;
}

QStringList changeIds(const QList<ChangePtr> &changes)
{
    QStringList ids;
    for (const ChangePtr &change : changes)
        ids.append(change->changeId());
    return ids;
}

// Each change gets the description "about " followed by its id.
QList<ChangePtr> makeChanges(const QStringList &ids)
{
    QList<ChangePtr> changes;
    for (const QString &id : ids)
        changes.append(makeChange(id, QStringLiteral("about ") + id));
    return changes;
}

QStringList argv(std::initializer_list<const char *> arguments)
{
    QStringList out;
    for (const char *argument : arguments)
        out.append(QString::fromUtf8(argument));
    return out;
}

// Drops the read-only commands (log, show, diff, bookmark list and git remote list), so what
// remains are the runs that write. An empty run has an empty verb and is kept.
QList<QStringList> operationsOf(const QList<QStringList> &runs)
{
    QList<QStringList> found;
    for (const QStringList &run : runs) {
        const QString verb = run.value(0);
        const bool read = verb == u"log" || verb == u"show" || verb == u"diff" ||
                          run.mid(0, 2) == QStringList({"bookmark", "list"}) ||
                          run.mid(0, 3) == QStringList({"git", "remote", "list"});
        if (!read)
            found << run;
    }
    return found;
}

QString sample(const QString &name)
{
    QFile file(QStringLiteral(OSTREL_SAMPLES_DIR "/") + name);
    // A missing sample aborts the whole test run rather than returning an empty text.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

QStringList sampleNames(const QString &prefix)
{
    // Only files named prefix followed by anything and ".txt", sorted by name.
    return QDir(QStringLiteral(OSTREL_SAMPLES_DIR))
        .entryList({prefix + QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

// The shell snippet builds one record: the working directory, then each argument preceded by \037.
// The trailing x keeps command substitution from stripping trailing newlines of the last argument,
// and it is cut off before the record and a \036 are appended. logFileWord is inserted verbatim,
// so the caller must quote it.
QString logRunShellLine(const QString &logFileWord)
{
    return QStringLiteral(
               "record=$(printf '%s' \"$PWD\"; for a in \"$@\"; do printf '\\037%s' \"$a\"; "
               "done; printf x)\nprintf '%s\\036' \"${record%x}\" >> ") +
           logFileWord + u'\n';
}

// A missing log gives an empty list. For example "/w\037log\037-r\036" becomes folder "/w" with
// arguments "log" and "-r". Empty records from the trailing separator are skipped.
QList<LoggedRun> readRunLog(const QString &logPath)
{
    QFile file(logPath);
    QList<LoggedRun> runs;
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    const QStringList records =
        QString::fromUtf8(file.readAll()).split(u'\036', Qt::SkipEmptyParts);
    for (const QString &record : records) {
        QStringList fields = record.split(u'\037');
        const QString folder = fields.takeFirst();
        runs.append({folder, fields});
    }
    return runs;
}

AlertRecorder::AlertRecorder()
{
    // The presenter hook is global: a second recorder replaces the first, and either destructor
    // clears the hook for both.
    hooks::setAlertPresenter(
        [this](QString message, QString informative, const QObject *context) -> QCoro::Task<> {
            alerts.append({std::move(message), std::move(informative), context});
            co_return;
        });
}

AlertRecorder::~AlertRecorder()
{
    hooks::setAlertPresenter(nullptr);
}

namespace {
// Permissions are set after the file is closed, to owner read, write and execute only.
void writeExecutable(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(contents);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The log that the scripts write: the arguments of a run separated by NUL, then a record
// separator, so that arguments may hold line breaks.
} // namespace

ScriptedJj::ScriptedJj(const QString &scriptBody, Option option)
{
    const QByteArray strip =
        option == StripsConfigOption ? "if [ \"$1\" = --config-file ]; then shift 2; fi\n" : "";
    writeExecutable(jjPath(), "#!/bin/sh\n" + strip + scriptBody.toUtf8() + '\n');
    // The previous resource folder is kept so the destructor can put it back.
    m_previousFolder = resourceFolder();
    hooks::setResourceFolderForTesting(folder());
}

ScriptedJj::~ScriptedJj()
{
    hooks::setResourceFolderForTesting(m_previousFolder);
}

RecordingJj::RecordingJj()
{
    useTestJjEnvironment(m_workspace.filePath(QStringLiteral("home")));
    // The log holds the command's own arguments; the bundled jj gets the configuration
    // file too, which is the application's own copy.
    const QByteArray script =
        "#!/bin/sh\n"
        "config=\"$2\"; shift 2\n" +
        logRunShellLine(u'"' + m_dir.filePath(QStringLiteral("log")) + u'"').toUtf8() +
        "exec \"" OSTREL_BUNDLED_JJ "\" --config-file \"$config\" \"$@\"\n";
    writeExecutable(m_dir.filePath(QStringLiteral("jj")), script);
    QFile::copy(QStringLiteral(OSTREL_BUNDLED_JJ_CONFIG),
                m_dir.filePath(QStringLiteral("jj-config.toml")));
    hooks::setResourceFolderForTesting(m_dir.path());
}

RecordingJj::~RecordingJj()
{
    // This resets the resource folder to empty rather than to any folder set before.
    hooks::setResourceFolderForTesting(QString());
}

// Only the arguments are returned; the working directory in each record is dropped.
QList<QStringList> RecordingJj::commands() const
{
    QList<QStringList> commands;
    for (const LoggedRun &run : readRunLog(m_dir.filePath(QStringLiteral("log"))))
        commands.append(run.arguments);
    return commands;
}

void RecordingJj::clear()
{
    // The script appends with >>, so the next run creates the log again.
    QFile::remove(m_dir.filePath(QStringLiteral("log")));
}

QString hostileJjConfig()
{
    return QStringLiteral(OSTREL_HOSTILE_JJ_CONFIG);
}

void useUserJjConfig(const QString &path)
{
    qputenv("JJ_CONFIG", path.toUtf8());
}

// These variables are process-wide and stay set after the call. A fixed identity, timestamp and
// time zone keep jj output the same from run to run, and HOME points into the given folder.
void useTestJjEnvironment(const QString &home)
{
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    qputenv("JJ_USER", "Test User");
    qputenv("JJ_EMAIL", "test.user@example.com");
    qputenv("JJ_TIMESTAMP", "2001-02-03T04:05:06+07:00");
    qputenv("TZ", "UTC");
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    useUserJjConfig(hostileJjConfig());
}

// Counts processes whose parent is this process, by scanning the Linux /proc tree.
int runningChildProcesses()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    int count = 0;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after the last ')'.
        const QByteArray line = stat.readAll();
        // In "123 (a b) S 77 ..." the text after ") " splits into "S", "77" and so on, so field 1
        // is the parent pid.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self)
            ++count;
    }
    return count;
}

QString runJj(const QString &workingDirectory, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(
        QStringLiteral(OSTREL_BUNDLED_JJ),
        QStringList{QStringLiteral("--config-file"), QStringLiteral(OSTREL_BUNDLED_JJ_CONFIG)} +
            arguments);
    // Waits with no timeout. A crashed process reports exit code -1, and only standard output is
    // returned.
    process.waitForFinished(-1);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString runGit(const QString &workingDirectory, const QStringList &arguments,
               const QList<std::pair<QString, QString>> &environment, const QByteArray &input)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    // The given variables are laid over the current environment, replacing any of the same name.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : environment)
        variables.insert(name, value);
    process.setProcessEnvironment(variables);
    process.start(QStringLiteral("git"), arguments);
    process.write(input);
    // Closing stdin lets git see end of input instead of waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    // A failure only warns; the test goes on with whatever was printed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("git %s failed: %s", qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(contents);
}

// Builds a history in the given folder through the bundled jj. It covers added, removed, renamed,
// executable and symlinked files, odd whitespace and option-like descriptions, an empty change,
// other authors and a conflict.
void makeHistory(const QString &path)
{
    auto jj = [&path](const QStringList &arguments) {
        int exitCode = -1;
        const QString output = runJj(path, arguments, &exitCode);
        if (exitCode != 0)
            qWarning("jj %s failed", qPrintable(arguments.join(u' ')));
        return output;
    };
    auto write = [&path](const QString &name, const QByteArray &contents) {
        writeFile(path + u'/' + name, contents);
    };
    auto commit = [&jj](const QString &message) {
        jj({QStringLiteral("commit"), QStringLiteral("--message=") + message});
    };
    write(QStringLiteral("a.txt"), "one\n");
    write(QStringLiteral("gone.txt"), "bye\n");
    write(QStringLiteral("old name.txt"), "moved\n");
    commit(QStringLiteral("Add files\n\nThe body says why.\n  indented line\n- a dash\n"));
    write(QStringLiteral("a.txt"), "one\ntwo\n");
    QFile::remove(path + QStringLiteral("/gone.txt"));
    QFile::rename(path + QStringLiteral("/old name.txt"), path + QStringLiteral("/new.txt"));
    commit(QStringLiteral("Modify, remove and rename\n\nAdded regular file x:\n"
                          "Modified regular file y:\n\nStill the description."));
    write(QStringLiteral("run.sh"), "#!/bin/sh\n");
    QFile::setPermissions(path + QStringLiteral("/run.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::link(QStringLiteral("a.txt"), path + QStringLiteral("/link"));
    commit(QStringLiteral("\u00a0edge\u00a0 in\u00a0side, a\u2028separator, \u0085 NEL, "
                          "\v VT, \f FF\n\n\ttabbed\r\nCR LF\rCR\u2029PS\n   \nafter blanks"));
    commit(QStringLiteral("- starts like an option"));
    commit(QString()); // an empty change without a description
    // The author variables are read by each following jj run, so they are reset after the two
    // changes that need them.
    qputenv("JJ_USER", "Jane (JD) Doe");
    jj({QStringLiteral("new"), QStringLiteral("-m"), QStringLiteral("By Jane")});
    write(QStringLiteral("a.txt"), "one\ntwo\nthree\n");
    qputenv("JJ_EMAIL", "");
    jj({QStringLiteral("new"), QStringLiteral("-m"), QStringLiteral("No e-mail")});
    qputenv("JJ_USER", "Test User");
    qputenv("JJ_EMAIL", "test.user@example.com");
    // Two siblings that change the same line, one rebased onto the other: a conflict.
    jj({QStringLiteral("new"), QStringLiteral("-m"), QStringLiteral("Left")});
    write(QStringLiteral("a.txt"), "left\n");
    // Keeps the Left change's id for the rebase below.
    const QString left =
        jj({QStringLiteral("log"), QStringLiteral("--no-graph"), QStringLiteral("-r"),
            QStringLiteral("@"), QStringLiteral("-T"), QStringLiteral("change_id")});
    // @- is the Left change's parent, so Right becomes Left's sibling.
    jj({QStringLiteral("new"), QStringLiteral("@-"), QStringLiteral("-m"),
        QStringLiteral("Right")});
    write(QStringLiteral("a.txt"), "right\n");
    // The new empty change on top makes @- refer to Right for the rebase.
    jj({QStringLiteral("new")});
    jj({QStringLiteral("rebase"), QStringLiteral("-r"), QStringLiteral("@-"), QStringLiteral("-d"),
        left});
}

} // namespace testing
