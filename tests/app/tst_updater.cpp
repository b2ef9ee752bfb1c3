/*
 * Tests the update check. readAppcast turns the bytes of an RSS feed with sparkle: elements into
 * the newest release or an error. Updater, driven through UpdaterView or the app's Help menu,
 * fetches the feed named in the resources folder and reports each outcome as one alert. appcast
 * and item build feed text, and FeedFolder writes that feed plus an "update-feed" location file
 * into a temporary resources folder for its lifetime. Alerts are caught by AlertRecorder or by a
 * presenter hook. A check is refused before start() and while another check, with its alert still
 * open, is running.
 */
#include "AppTestSupport.h"

#include "app/MenuBarWindow.h"
#include "app/OstrelApp.h"
#include "app/Updater.h"
#include "app/UpdaterView.h"
#include "app/WindowRestoration.h"
#include "dialogs/MessageBoxAlerts.h"
#include "model/Alert.h"
#include "model/Resources.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroSignal>

using namespace testing;

namespace {

QByteArray appcast(const QByteArray &items)
{
    // Wraps the items in an RSS 2.0 channel that declares the sparkle namespace. Empty items give
    // a channel with no release.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
           "<channel><title>Ostrel</title>\n" +
           items + "</channel></rss>\n";
}

// For example, item("1.2.0", "u", "1.2") gives the title "Ostrel 1.2.0", sparkle:version 1.2.0,
// shortVersionString 1.2 and an enclosure with URL u.
QByteArray item(const QByteArray &version, const QByteArray &url,
                const QByteArray &shortVersion = {})
{
    QByteArray text = "<item><title>Ostrel " + version + "</title><sparkle:version>" + version +
                      "</sparkle:version>";
    if (!shortVersion.isEmpty())
        text += "<sparkle:shortVersionString>" + shortVersion + "</sparkle:shortVersionString>";
    return text + "<enclosure url=\"" + url + "\" type=\"application/octet-stream\"/></item>\n";
}

// A resources folder whose update feed is a file of this test, or the given location.
class FeedFolder {
public:
    explicit FeedFolder(const QByteArray &feed, const QByteArray &location = {})
    {
        // A null feed writes no appcast.xml. With no location given, update-feed then names a file
        // that does not exist, which is how the "unreachable" row fails.
        if (!feed.isNull())
            writeFile(m_dir.filePath(QStringLiteral("appcast.xml")), feed);
        // When no location is given, it is the file URL of appcast.xml. Otherwise the location is
        // written exactly as given, such as "/dev/zero" or an http URL, and always ends with a
        // newline.
        writeFile(
            m_dir.filePath(QStringLiteral("update-feed")),
            (location.isEmpty()
                 ? QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("appcast.xml"))).toEncoded()
                 : location) +
                '\n');
        hooks::setResourceFolderForTesting(m_dir.path());
    }
    // Returns the resources folder to its default before m_dir, and so the folder, is deleted.
    ~FeedFolder() { hooks::setResourceFolderForTesting(QString()); }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void readsTheNewestRelease_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("url");

        QTest::newRow("version elements")
            << appcast(item("1.2.0", "https://example.org/1.2.tar.gz", "1.2")) << "1.2.0"
            << "1.2"
            << "https://example.org/1.2.tar.gz";
        // Versions compare by number: 1.10 is newer than 1.9 because 10 > 9 in the second part,
        // whereas text order would pick 1.9.
        QTest::newRow("numeric, not textual, order")
            << appcast(item("1.9", "u9") + item("1.10", "u10") + item("1.2", "u2")) << "1.10"
            << "1.10"
            << "u10";
        // The version and short version may also be attributes of the enclosure.
        QTest::newRow("versions on the enclosure")
            << appcast("<item><enclosure url=\"https://example.org/o.tgz\" sparkle:version=\"3.1\" "
                       "sparkle:shortVersionString=\"3.1 beta\"/></item>")
            << "3.1"
            << "3.1 beta"
            << "https://example.org/o.tgz";
        // "soon", "2.0-rc1" and the empty item do not win over 2.0. Without a short version, the
        // shown version is the version itself.
        QTest::newRow("unreadable versions are passed over")
            << appcast(item("soon", "u1") + item("2.0", "u2") + item("2.0-rc1", "u3") + "<item/>")
            << "2.0"
            << "2.0"
            << "u2";
        QTest::newRow("no release") << appcast("") << ""
                                    << ""
                                    << "";
    }

    void readsTheNewestRelease()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QString, version);
        QFETCH(QString, shown);
        QFETCH(QString, url);
        const AppcastReading reading = readAppcast(feed);
        // A feed without any release is still no error. newest is absent exactly when the version
        // column is empty.
        QCOMPARE(reading.error, QString());
        QCOMPARE(reading.newest.has_value(), !version.isEmpty());
        if (reading.newest) {
            QCOMPARE(reading.newest->version.toString(), version);
            QCOMPARE(reading.newest->displayVersion, shown);
            QCOMPARE(reading.newest->downloadUrl.toString(), url);
        }
    }

    void rejectsWhatIsNoAppcast_data()
    {
        QTest::addColumn<QByteArray>("feed");
        // The first 120 bytes of a valid feed, which cuts the XML off in the middle.
        QTest::newRow("broken XML") << appcast(item("2.0", "u")).left(120);
        QTest::newRow("an HTML page") << QByteArray("<html><body>Not found</body></html>");
        QTest::newRow("empty") << QByteArray();
    }

    void rejectsWhatIsNoAppcast()
    {
        QFETCH(QByteArray, feed);
        const AppcastReading reading = readAppcast(feed);
        QVERIFY(!reading.error.isEmpty());
        QVERIFY(!reading.newest);
    }

    void checkingIsPossibleOnlyAfterStartAndBetweenChecks()
    {
        FeedFolder folder(appcast(item("0.1", "u")));
        // The outcome alert stays up until the user dismisses it.
        QAction dismiss;
        int shown = 0;
        // The presenter awaits dismiss, so the check started by the menu item stays running until
        // the test triggers that action.
        hooks::setAlertPresenter([&](QString, QString, const QObject *) -> QCoro::Task<> {
            ++shown;
            co_await qCoro(&dismiss, &QAction::triggered);
        });
        // The feed's 0.1 equals this version, so the alert shown is the up-to-date one.
        Updater updater(QVersionNumber(0, 1));
        UpdaterView view(&updater);
        QVERIFY(!updater.canCheckForUpdates());
        QVERIFY(!view.item()->isEnabled());

        updater.start();
        QVERIFY(view.item()->isEnabled());
        view.item()->trigger();
        QTRY_COMPARE(shown, 1);
        QVERIFY(!view.item()->isEnabled());
        // The second trigger comes while the first check is still waiting on its alert, so shown
        // must stay at 1.
        view.item()->trigger(); // ignored while the first check lasts
        dismiss.trigger();
        QTRY_VERIFY(view.item()->isEnabled());
        QCOMPARE(shown, 1);
        // Clears the hook, because the presenter refers to locals of this test.
        hooks::setAlertPresenter({});
    }

    void outcomeOfTheMenuCommand_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");

        // The rows are built from the running version, so "up to date" holds whatever that version
        // is.
        const QString current = Updater::applicationVersion().toString();
        QTest::newRow("up to date")
            << appcast(item(current.toUtf8(), "https://example.org/same.tgz"))
            << QStringLiteral("You’re up to date!")
            << QStringLiteral("Ostrel %1 is currently the newest version available.").arg(current);
        // Appending ".0" to the current version still counts as the same version. An empty
        // informative column means the detail text is not checked.
        QTest::newRow("up to date, trailing zeros")
            << appcast(item(current.toUtf8() + ".0", "u")) << QStringLiteral("You’re up to date!")
            << QString();
        // The older 0.0.9 entry is ignored. The alert names the short version 99.1 and the
        // enclosure URL.
        QTest::newRow("newer version")
            << appcast(item("0.0.9", "old") +
                       item("99.1.0", "https://example.org/ostrel-99.1.tar.gz", "99.1"))
            << QStringLiteral("A new version of Ostrel is available!")
            << QStringLiteral("Ostrel 99.1 is now available; you have %1.\n\nDownload it from:\n"
                              "https://example.org/ostrel-99.1.tar.gz")
                   .arg(current);
        // A null feed writes no appcast.xml, so the configured file is missing.
        QTest::newRow("unreachable")
            << QByteArray() << QStringLiteral("Update Error!") << QString();
        QTest::newRow("not a feed")
            << QByteArray("<html/>") << QStringLiteral("Update Error!") << QString();
    }

    void outcomeOfTheMenuCommand()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QString, message);
        QFETCH(QString, informative);
        FeedFolder folder(feed);
        AlertRecorder alerts;
        // With no state file, no windows are restored and the menu bar window, whose Help menu is
        // used, is the one present.
        QFile::remove(WindowRestoration::stateFilePath());
        OstrelApp app;
        app.launch();

        QAction *check = nullptr;
        for (QAction *action : menuTitled(app.menuBarWindow()->menuBar(), "Help")->actions())
            if (action->text() == QStringLiteral("Check for Updates…"))
                check = action;
        QVERIFY(check);
        QVERIFY(check->isEnabled());
        check->trigger();
        QTRY_COMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts[0].message, message);
        if (!informative.isEmpty())
            QCOMPARE(alerts.alerts[0].informative, informative);
        // Every error alert opens with the same fixed sentence and a blank line before the
        // details.
        if (message == QStringLiteral("Update Error!"))
            QVERIFY(alerts.alerts[0].informative.startsWith(
                QStringLiteral("An error occurred in retrieving update information. Please try "
                               "again later.\n\n")));
        QTRY_VERIFY(check->isEnabled());
    }

    void newerVersionShowsItsLinkInTheAlert()
    {
        FeedFolder folder(appcast(item("99.0", "https://example.org/ostrel-99.0.tar.gz")));
        // Shows real message boxes, so the test can find one, read its text and press OK.
        installMessageBoxAlerts();
        Updater updater;
        updater.start();
        updater.checkForUpdates();
        QMessageBox *box = nullptr;
        // Looks for a visible QMessageBox among the top-level widgets until one appears.
        QTRY_VERIFY((box = [] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<QMessageBox *>(widget); found && found->isVisible())
                    return found;
            return static_cast<QMessageBox *>(nullptr);
        }()));
        QCOMPARE(box->text(), QStringLiteral("A new version of Ostrel is available!"));
        QVERIFY(box->informativeText().endsWith(
            QStringLiteral("https://example.org/ostrel-99.0.tar.gz")));
        // The check counts as running until the box is closed.
        QVERIFY(!updater.canCheckForUpdates());
        saveScreenshot(box, QStringLiteral("update-newer-version"));
        QPointer<QMessageBox> guard(box);
        box->button(QMessageBox::Ok)->click();
        // QPointer becomes null once the box is deleted.
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(updater.canCheckForUpdates());
        hooks::setAlertPresenter({});
    }

    void aFeedTooLargeOrEndlessIsAnError_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QByteArray>("location");
        // A valid feed, but far larger than any feed is.
        QTest::newRow("larger than the limit")
            << appcast(item("0.1", "u") + "<!--" + QByteArray(2 * 1024 * 1024, 'x') + "-->")
            << QByteArray();
        // No feed file is written. The location points at a source that never ends, and it must be
        // reported as too large instead of being read forever.
        QTest::newRow("endless") << QByteArray() << QByteArray("/dev/zero");
    }

    void aFeedTooLargeOrEndlessIsAnError()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QByteArray, location);
        FeedFolder folder(feed, location);
        AlertRecorder alerts;
        Updater updater;
        updater.start();
        updater.checkForUpdates();
        QTRY_COMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts[0].message, QStringLiteral("Update Error!"));
        QVERIFY(alerts.alerts[0].informative.contains(QStringLiteral("larger than")));
        QTRY_VERIFY(updater.canCheckForUpdates());
    }

    void aFeedThatTricklesInTimesOut()
    {
        // A server that sends a byte now and then, never silent for long.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTimer trickle;
        QList<QPointer<QTcpSocket>> clients;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket *client = server.nextPendingConnection();
            // Promises 100000 bytes but sends only "<", so the body is never complete.
            client->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\n"
                          "Content-Length: 100000\r\n\r\n<");
            clients.append(client);
        });
        connect(&trickle, &QTimer::timeout, &server, [&] {
            // QPointer skips sockets that were already deleted.
            for (const QPointer<QTcpSocket> &client : std::as_const(clients))
                if (client)
                    client->write(" ");
        });
        trickle.start(50);
        FeedFolder folder({}, "http://127.0.0.1:" + QByteArray::number(server.serverPort()) +
                                  "/appcast.xml");
        AlertRecorder alerts;
        Updater updater;
        // Allows 1 MiB and 600 ms. A blank arrives every 50 ms, so the connection is never silent
        // for 600 ms, and the error is still expected.
        updater.setFeedLimits({1024 * 1024, std::chrono::milliseconds(600)});
        updater.start();
        updater.checkForUpdates();
        // Waits up to 5000 ms, which leaves room beyond the 600 ms limit.
        QTRY_COMPARE_WITH_TIMEOUT(alerts.alerts.size(), 1, 5000);
        QCOMPARE(alerts.alerts[0].message, QStringLiteral("Update Error!"));
        QVERIFY(alerts.alerts[0].informative.contains(QStringLiteral("did not arrive")));
        QTRY_VERIFY(updater.canCheckForUpdates());
    }

    void missingFeedConfigurationIsReportedWhenChecking()
    {
        QTemporaryDir empty;
        hooks::setResourceFolderForTesting(empty.path());
        AlertRecorder alerts;
        Updater updater;
        updater.start();
        // A missing feed configuration does not stop start(). It is reported only when a check
        // runs.
        QVERIFY(updater.canCheckForUpdates());
        updater.checkForUpdates();
        QTRY_COMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts[0].message, QStringLiteral("Update Error!"));
        QVERIFY(
            alerts.alerts[0].informative.contains(QStringLiteral("No update feed is configured")));
        hooks::setResourceFolderForTesting(QString());
    }

    void theBuildInstallsAFeedLocation()
    {
        // The default resources folder beside the test executables.
        Updater updater;
        updater.start();
        // Reads the location installed with the build from the default resources folder, and that
        // location must use https.
        QVERIFY(updater.feedUrl().isValid());
        QCOMPARE(updater.feedUrl().scheme(), QStringLiteral("https"));
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
