/*
 * Runs CommandProcess against shell scripts set up by ScriptedJj and checks the CommandResult each
 * run gives back. runIn builds a process for a folder, sets its arguments and blocks on the run()
 * coroutine. The tests cover how exit status, stdout, stderr and signals become text and an error
 * flag, the stderr size limit and UTF-8 decoding. They also check that arguments arrive exactly,
 * that the working directory and environment are used, what happens when the process cannot start,
 * and that two runs overlap without blocking the event loop. Two tests change process-wide state
 * (the resource-folder hook and environment variables) and put it back before they return.
 */
#include "model/CommandProcess.h"
#include "model/Resources.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using testing::ScriptedJj;

namespace {
// The arguments default to none. QCoro::waitFor turns the event loop until the task ends, so the
// local process outlives its whole run.
CommandResult runIn(const QString &directory, const QStringList &arguments = {})
{
    CommandProcess process(QUrl::fromLocalFile(directory));
    process.arguments = arguments;
    return QCoro::waitFor(process.run());
}
} // namespace

class TestCommandProcess : public QObject {
    Q_OBJECT

private slots:
    void executableComesFromTheResourcesFolder()
    {
        // The override is set before the process is built, because the path is checked on the
        // constructed object.
        hooks::setResourceFolderForTesting(QStringLiteral("/opt/app/share/ostrel"));
        const CommandProcess process(QUrl::fromLocalFile(QStringLiteral("/tmp/my repo")));
        QCOMPARE(process.executableLocation, QStringLiteral("/opt/app/share/ostrel/jj"));
        QCOMPARE(process.workingDirectory, QStringLiteral("/tmp/my repo"));
        QVERIFY(process.arguments.isEmpty());
        // An empty folder clears the override, so the next check and later tests see the default
        // location.
        hooks::setResourceFolderForTesting(QString());

        // Without an override the folder sits beside the executable's folder.
        const CommandProcess bundled(QUrl::fromLocalFile(QStringLiteral("/")));
        // Only the suffix is checked, because the executable's own folder depends on where the
        // test binary runs.
        QVERIFY(bundled.executableLocation.endsWith(QStringLiteral("/share/ostrel/jj")));
    }

    // Each row gives a script, the exact text expected and whether the result counts as an error.
    void outcomeMapping_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");

        // On success only stdout is kept, so the warning on stderr must not appear.
        QTest::newRow("success drops warnings on stderr")
            << "echo 'Warning: target is empty' >&2; printf 'out\\n'"
            << "out\n"
            << false;
        QTest::newRow("success with no output") << "exit 0"
                                                << "" << false;
        // On failure stderr takes the place of stdout: "partial" is dropped.
        QTest::newRow("failure gives stderr, drops stdout")
            << "echo partial; printf 'Error: no such revision\\n' >&2; exit 1"
            << "Error: no such revision\n"
            << true;
        QTest::newRow("failure with empty stderr") << "exit 3"
                                                   << "" << true;
        // Said whatever jj wrote before it ended.
        QTest::newRow("killed by a signal") << "echo dying >&2; kill -KILL $$"
                                            << "dying\njj was ended by signal 9 (SIGKILL)." << true;
        // With nothing on stderr the text is only the signal line. The stdout "partial" is still
        // dropped.
        QTest::newRow("ended by a signal, silent and with output")
            << "echo partial; kill -TERM $$"
            << "jj was ended by signal 15 (SIGTERM)." << true;
        // 100000 bytes on stderr is still accepted. The next test uses one byte more and must
        // fail.
        QTest::newRow("stderr at the limit still succeeds")
            << "head -c 100000 /dev/zero | tr '\\0' x >&2; printf ok"
            << "ok" << false;
        // The octal escapes are the UTF-8 bytes of "é" and "…", which must decode to those two
        // characters.
        QTest::newRow("utf-8 output") << "printf 'caf\\303\\251 \\342\\200\\246'"
                                      << "café …" << false;
        // Read as QString::fromUtf8 reads: a leading byte-order mark dropped, bytes that
        // are no UTF-8 replaced, a sequence cut short at the end too.
        QTest::newRow("byte-order mark and invalid bytes") << "printf '\\357\\273\\277a\\377b\\303'"
                                                           << QString::fromUtf8("\xef\xbb\xbf"
                                                                                "a\xff"
                                                                                "b\xc3")
                                                           << false;
    }

    // Runs each script with no arguments, in its own folder.
    void outcomeMapping()
    {
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(bool, isError);
        ScriptedJj jj(script);
        const CommandResult result = runIn(jj.folder());
        QCOMPARE(result.text, text);
        QCOMPARE(result.isError, isError);
    }

    // 100001 bytes, one over the limit accepted above, turn an exit status of 0 into an error. The
    // text is non-empty yet holds no run of the x's, so the oversized stderr is not passed
    // through.
    void standardErrorOverTheLimitFailsEvenOnSuccess()
    {
        ScriptedJj jj(QStringLiteral("head -c 100001 /dev/zero | tr '\\0' x >&2; printf ok"));
        const CommandResult result = runIn(jj.folder());
        QVERIFY(result.isError);
        QVERIFY(!result.text.isEmpty());
        QVERIFY(!result.text.contains(QStringLiteral("xxxx")));
    }

    void largeStandardOutputArrivesWhole()
    {
        // Larger than any pipe buffer, so it must be read while the child runs.
        ScriptedJj jj(QStringLiteral("head -c 6000000 /dev/zero | tr '\\0' d"));
        const CommandResult result = runIn(jj.folder());
        QVERIFY(!result.isError);
        // Every byte is an ASCII 'd', so 6000000 bytes decode to exactly 6000000 characters.
        QCOMPARE(result.text.size(), 6000000);
    }

    void childGetsNoStandardInput()
    {
        // cat reads until stdin ends. Output of only "end\n" means the child's stdin was empty.
        ScriptedJj jj(QStringLiteral("cat; echo end"));
        const CommandResult result = runIn(jj.folder());
        QCOMPARE(result.text, QStringLiteral("end\n"));
    }

    void argumentsArriveAsSingleArgumentsAfterTheConfigFile()
    {
        // printf ends each argument with a NUL, so splitting on NUL recovers each one exactly,
        // including the newline, quotes, `$HOME`, `*` and the empty string.
        ScriptedJj jj(QStringLiteral("printf '%s\\0' \"$@\""), ScriptedJj::SeesConfigOption);
        const QStringList arguments{QStringLiteral("describe"),
                                    QStringLiteral("-m"),
                                    QStringLiteral("two words\nand a line \"quoted\" $HOME *"),
                                    QStringLiteral("Grüße ✓"),
                                    QString(),
                                    QStringLiteral("-r")};
        const CommandResult result = runIn(jj.folder(), arguments);
        QVERIFY(!result.isError);
        // The last argument's NUL leaves an empty element at the end, which takeLast removes and
        // checks.
        QStringList received = result.text.split(QChar(u'\0'));
        QCOMPARE(received.takeLast(), QString());
        // The pinned display settings come first, from the file beside the jj that runs.
        QCOMPARE(received.mid(0, 2),
                 (QStringList{QStringLiteral("--config-file"), jj.folder() + "/jj-config.toml"}));
        QCOMPARE(received.mid(2), arguments);
    }

    void runsInTheWorkingDirectory()
    {
        ScriptedJj jj(QStringLiteral("pwd"));
        QTemporaryDir dir;
        // The run happens in the temporary folder, not in the folder of the script.
        const CommandResult result = runIn(dir.path());
        // The temporary path may pass through symlinks, so the script's output is compared with
        // the canonical path.
        QCOMPARE(result.text.trimmed(), QFileInfo(dir.path()).canonicalFilePath());
    }

    void inheritsTheEnvironment()
    {
        // Set before the run so the child inherits it, and removed at once afterwards.
        qputenv("OSTREL_TEST_MARKER", "inherited value");
        ScriptedJj jj(QStringLiteral("printf '%s' \"$OSTREL_TEST_MARKER\""));
        QCOMPARE(runIn(jj.folder()).text, QStringLiteral("inherited value"));
        qunsetenv("OSTREL_TEST_MARKER");

        // jj is told a width, which it would otherwise ask `tput` for on every log, show
        // and diff; a width the user set stays.
        const QByteArray userWidth = qgetenv("COLUMNS");
        qunsetenv("COLUMNS");
        ScriptedJj width(QStringLiteral("printf '%s' \"$COLUMNS\""));
        // With COLUMNS unset, the child is given 80.
        QCOMPARE(runIn(width.folder()).text, QStringLiteral("80"));
        qputenv("COLUMNS", "132");
        // A value already set is passed through unchanged.
        QCOMPARE(runIn(width.folder()).text, QStringLiteral("132"));
        // isNull tells an unset variable from one set to an empty value, so each case is restored
        // as it was.
        if (userWidth.isNull())
            qunsetenv("COLUMNS");
        else
            qputenv("COLUMNS", userWidth);
    }

    void startFailures_data()
    {
        // The kind picks which condition for starting is broken: 0 removes jj, 1 removes its
        // execute bit, 2 points at a missing folder.
        QTest::addColumn<int>("kind");
        QTest::newRow("no jj in the resources folder") << 0;
        QTest::newRow("jj not executable") << 1;
        QTest::newRow("working directory missing") << 2;
    }

    void startFailures()
    {
        QFETCH(int, kind);
        ScriptedJj jj(QStringLiteral("echo should not run"));
        QString directory = jj.folder();
        if (kind == 0)
            QFile::remove(jj.jjPath());
        if (kind == 1)
            QFile::setPermissions(jj.jjPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (kind == 2)
            directory = jj.folder() + QStringLiteral("/does-not-exist");
        const CommandResult result = runIn(directory);
        QVERIFY(result.isError);
        QVERIFY(!result.text.isEmpty());
        // The script's own output must never appear, which shows it did not run.
        QVERIFY(!result.text.contains(QStringLiteral("should not run")));
    }

    void runsDoNotBlockTheEventLoopAndProceedIndependently()
    {
        // Each run sleeps for its first argument in seconds, then prints that argument.
        ScriptedJj jj(QStringLiteral("sleep \"$1\"; printf '%s' \"$1\""));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        // The ticker fires every 20 ms while the runs wait, counting turns of the event loop.
        ticker.start(20);

        QElapsedTimer clock;
        clock.start();
        auto both = [&]() -> QCoro::Task<QStringList> {
            CommandProcess slow(QUrl::fromLocalFile(jj.folder()));
            slow.arguments = {QStringLiteral("0.6")};
            CommandProcess fast(QUrl::fromLocalFile(jj.folder()));
            fast.arguments = {QStringLiteral("0.5")};
            // Both runs start before either is awaited, so their sleeps overlap.
            auto slowRun = slow.run();
            auto fastRun = fast.run();
            // Awaited in start order, so the texts come back as slow then fast, whichever finished
            // first.
            const CommandResult a = co_await slowRun;
            const CommandResult b = co_await fastRun;
            co_return QStringList{a.text, b.text};
        };
        const QStringList texts = QCoro::waitFor(both());
        QCOMPARE(texts, (QStringList{QStringLiteral("0.6"), QStringLiteral("0.5")}));
        // Run together, not one after the other.
        QVERIFY2(clock.elapsed() < 1050, qPrintable(QString::number(clock.elapsed())));
        // 10 ticks of 20 ms need 200 ms of a turning event loop, so it kept running during the
        // waits.
        QVERIFY(ticks >= 10);
    }
};

QTEST_GUILESS_MAIN(TestCommandProcess)
#include "tst_commandprocess.moc"
