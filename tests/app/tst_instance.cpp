/*
 * Tests that a second start of the application hands activation to the process already holding the
 * single-instance claim and then exits, and that the lock and socket left by a killed instance do
 * not block a later claim. initTestCase points the runtime, home and data folders at temporary
 * directories through the environment, so this process and every program it starts resolve the
 * same paths. Each test claims in-process with a SingleInstance, launches the real program
 * offscreen, waits for it to exit with code 0 and counts the activationRequested emissions.
 */
#include "app/SingleInstance.h"
#include "app/WindowRestoration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

// Milliseconds given to each QTRY wait on a started program, whether it is waiting for files to
// appear or for the program to end.
constexpr int startTimeout = 20000;

// The application as a user starts it, for the same user as this test: the runtime and
// data folders come from the environment, which the test sets for both.
class Application {
public:
    Application()
    {
        m_process.setProgram(QStringLiteral(OSTREL_APPLICATION));
        // The child's output goes straight to this test's own output, so its messages appear in
        // the test log.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        // start() does not wait, so callers poll ended() or the runtime folder instead of blocking
        // here.
        m_process.start();
    }
    // Kills a program that is still running, so a check that fails and returns early leaves
    // nothing behind to hold the claim in the next test.
    ~Application()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess &process() { return m_process; }
    // Also true when the program never started, since that state is NotRunning as well.
    bool ended() const { return m_process.state() == QProcess::NotRunning; }

private:
    QProcess m_process;
};

QString runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString dataFolder()
{
    return QFileInfo(WindowRestoration::stateFilePath()).path();
}

// QDir::System is included because sockets are listed only as system entries, and Hidden catches
// dot-files.
QStringList leftInTheRuntimeFolder()
{
    return QDir(runtimeFolder())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestInstance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // Folders of the test's own, for this process and the applications it starts.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        // HOME and XDG_DATA_HOME move the window state file into the temporary home, which the
        // first test checks for.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        QCoreApplication::setApplicationName(QStringLiteral("Ostrel"));
        // Confirms that RuntimeLocation follows the XDG_RUNTIME_DIR set above before any test
        // relies on it.
        QCOMPARE(runtimeFolder(), m_runtime.path());
    }

    void aSecondStartHandsOverAndEnds()
    {
        SingleInstance running;
        QSignalSpy asked(&running, &SingleInstance::activationRequested);
        // This process now holds the claim, so the started program must be the second start.
        QCOMPARE(running.claim(runtimeFolder(), dataFolder()), SingleInstance::Start::first);

        Application second;
        QTRY_VERIFY_WITH_TIMEOUT(second.ended(), startTimeout);
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(asked.count(), 1);
        // It wrote no window state of its own.
        QVERIFY(!QFileInfo::exists(WindowRestoration::stateFilePath()));
    }

    void whatACrashedInstanceLeftDoesNotStopTheNextStart()
    {
        {
            Application crashing;
            // The wait ends once the lock and the socket both exist, meaning the program has
            // claimed. It also ends if the program exits early, so the next check can report that
            // case instead of waiting out the timeout.
            QTRY_VERIFY_WITH_TIMEOUT(leftInTheRuntimeFolder().size() == 2 || crashing.ended(),
                                     startTimeout);
            QVERIFY(!crashing.ended());
            ::kill(pid_t(crashing.process().processId()), SIGKILL);
            QVERIFY(crashing.process().waitForFinished());
        }
        // Its lock and its socket are still there.
        QCOMPARE(leftInTheRuntimeFolder().size(), 2);

        SingleInstance next;
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        // The leftovers from the killed program must not stop this claim from being the first.
        QCOMPARE(next.claim(runtimeFolder(), dataFolder()), SingleInstance::Start::first);
        Application later;
        QTRY_VERIFY_WITH_TIMEOUT(later.ended(), startTimeout);
        QCOMPARE(later.process().exitCode(), 0);
        QCOMPARE(asked.count(), 1);
    }
};

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
