/*
 * Tests the menu-bar window's File menu: New Repository, Open Repository, and how repository
 * windows are titled. init() removes the saved state and launches a fresh OstrelApp with an
 * AlertRecorder, and cleanup() destroys both and clears the panel hooks. The save and folder
 * panels are answered through hooks that also record or count each call, so tests check both what
 * the panel was asked and how often. Each test sets up a LoggingJj whose answers decide whether jj
 * runs succeed, fail or hold, and it reads the windows from WindowGroup.
 */
#include "AppTestSupport.h"

#include "app/MenuBarWindow.h"
#include "app/OstrelApp.h"
#include "app/WindowGroup.h"
#include "app/WindowRestoration.h"
#include "dialogs/Panels.h"
#include "model/RepoController.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

using namespace testing;

namespace {

// `jj git init --colocate NAME` makes NAME/.jj in the folder it runs in.
const QString initAnswers = QStringLiteral(
    "case \"$1 $2\" in 'git init') mkdir -p \"$4/.jj\" ;; esac\n"
    "case \"$4\" in *broken*) echo \"Error: cannot create $4\" >&2; exit 1 ;; esac\n");

// Works for windows opened without a value too, which give "/".
QString folderOf(QMainWindow *window)
{
    return WindowGroup::instance().valueOf(window)->repo().folder.url.toLocalFile();
}

} // namespace

class TestFileMenu : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<OstrelApp> m_app;
    std::unique_ptr<AlertRecorder> m_alerts;
    QList<SavePanelOptions> m_savePanels;
    int m_folderPanels = 0;

    // nullptr when the File menu lacks the item.
    QAction *fileItem(const QString &text) const
    {
        return menuItem(m_app->menuBarWindow(), QStringLiteral("File"), text);
    }
    // Records each panel's options in order. A nullopt answer acts as a cancelled panel.
    void answerSavePanel(std::optional<QUrl> answer)
    {
        hooks::setSavePanelHook([this, answer](const SavePanelOptions &options) {
            m_savePanels.append(options);
            return answer;
        });
    }
    // Counts every time the panel is asked, including cancelled or failed answers.
    void answerFolderPanel(FolderChoice answer)
    {
        hooks::setFolderPanelHook([this, answer] {
            ++m_folderPanels;
            return answer;
        });
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QFile::remove(WindowRestoration::stateFilePath());
        // The recorder is made before launch, so alerts raised during launch are captured.
        m_alerts = std::make_unique<AlertRecorder>();
        m_app = std::make_unique<OstrelApp>();
        m_app->launch();
        m_savePanels.clear();
        m_folderPanels = 0;
    }

    void cleanup()
    {
        // The app goes first, so its windows close while the recorder still exists.
        m_app.reset();
        m_alerts.reset();
        hooks::setSavePanelHook({});
        hooks::setFolderPanelHook({});
    }

    void newRepositoryCancelledRunsNothing()
    {
        LoggingJj jj(initAnswers);
        answerSavePanel(std::nullopt);
        QAction *item = fileItem("New Repository");
        item->trigger();
        // The item becomes enabled again after a cancel, with no jj run and no window.
        QTRY_VERIFY(item->isEnabled());
        QCOMPARE(m_savePanels.size(), 1);
        QCOMPARE(m_savePanels[0].title, QStringLiteral("Create Jujutsu Repository"));
        QCOMPARE(m_savePanels[0].prompt, QStringLiteral("Create Repository"));
        QCOMPARE(m_savePanels[0].nameFieldLabel, QStringLiteral("Repository Name:"));
        QVERIFY(m_savePanels[0].canCreateDirectories);
        QVERIFY(jj.runs().isEmpty());
        QVERIFY(repositoryWindows().isEmpty());
        QVERIFY(m_app->menuBarWindow()->isVisible());
    }

    void newRepositoryOpensAWindowTitledByTheFolder()
    {
        // Runs whose first argument is "new" wait for the gate, which opens only at the end of the
        // test.
        LoggingJj jj(initAnswers + QStringLiteral("case \"$1\" in new) holdUntilOpen ;; esac\n"));
        QTemporaryDir parent;
        const QString location = parent.filePath(QStringLiteral("demo"));
        answerSavePanel(QUrl::fromLocalFile(location));

        // Shift-Ctrl-N is New Repository; Ctrl-N belongs to the Change menu.
        QVERIFY(activate(m_app->menuBarWindow()));
        QTest::keyClick(m_app->menuBarWindow(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(repositoryWindows().size(), 1);
        // init runs in the parent folder with the folder's name as its last argument, e.g.
        // ".../demo" gives "demo".
        QCOMPARE(jj.runs()[0].folder, parent.path());
        QCOMPARE(jj.runs()[0].arguments, (QStringList{"git", "init", "--colocate", "demo"}));
        QVERIFY(QFileInfo(location + QStringLiteral("/.jj")).isDir());
        QCOMPARE(repositoryWindows()[0]->windowTitle(), QStringLiteral("demo"));
        QCOMPARE(folderOf(repositoryWindows()[0]), location);
        QVERIFY(m_alerts->alerts.isEmpty());
        // The menus move to the repository window.
        QTRY_VERIFY(!m_app->menuBarWindow()->isVisible());
        QCOMPARE(menuTitles(repositoryWindows()[0]->menuBar()),
                 menuTitles(m_app->menuBarWindow()->menuBar()));
        jj.openGate();
    }

    void newRepositoryOpensAWindowAfterAFailedCreation()
    {
        LoggingJj jj(initAnswers);
        QTemporaryDir parent;
        const QString location = parent.filePath(QStringLiteral("broken"));
        answerSavePanel(QUrl::fromLocalFile(location));
        int alertsWhenTheWindowOpened = -1;
        // The context object ends the connection when the test returns, so later tests do not
        // write to this local.
        QObject context;
        connect(&WindowGroup::instance(), &WindowGroup::windowOpened, &context,
                [&] { alertsWhenTheWindowOpened = int(m_alerts->alerts.size()); });

        fileItem("New Repository")->trigger();
        QTRY_COMPARE(repositoryWindows().size(), 1);
        // One alert already shown when the window opened means the failure was reported before the
        // window appeared.
        QCOMPARE(alertsWhenTheWindowOpened, 1);
        QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("Error running command"));
        // "broken" in the path takes the answers' *broken* case, which exits with status 1 and
        // that error text.
        QCOMPARE(m_alerts->alerts[0].informative, QStringLiteral("Error: cannot create broken\n"));
        QCOMPARE(repositoryWindows()[0]->windowTitle(), QStringLiteral("broken"));
        QCOMPARE(folderOf(repositoryWindows()[0]), location);
    }

    void newRepositoryIsDisabledWhileItRuns()
    {
        // Runs whose first argument is "git" hold, so init stays running while the test checks the
        // items.
        LoggingJj jj(initAnswers + QStringLiteral("case \"$1\" in git) holdUntilOpen ;; esac\n"));
        QTemporaryDir parent;
        answerSavePanel(QUrl::fromLocalFile(parent.filePath(QStringLiteral("slow"))));
        QAction *item = fileItem("New Repository");
        item->trigger();
        QVERIFY(!item->isEnabled());
        QVERIFY(fileItem("Open Repository")->isEnabled());
        // A second trigger while disabled asks no panel, so the count below stays at 1.
        item->trigger();
        jj.openGate();
        QTRY_VERIFY(item->isEnabled());
        QCOMPARE(m_savePanels.size(), 1);
        QTRY_COMPARE(repositoryWindows().size(), 1);
    }

    void openRepositoryOpensAWindow()
    {
        LoggingJj jj;
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("photos"));
        // A .jj folder alone is enough for the folder to open as a repository.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/.jj")));
        answerFolderPanel({QUrl::fromLocalFile(folder), QString()});

        QVERIFY(activate(m_app->menuBarWindow()));
        QTest::keyClick(m_app->menuBarWindow(), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(repositoryWindows().size(), 1);
        QCOMPARE(m_folderPanels, 1);
        QCOMPARE(repositoryWindows()[0]->windowTitle(), QStringLiteral("photos"));
        QCOMPARE(folderOf(repositoryWindows()[0]), folder);
        QVERIFY(m_alerts->alerts.isEmpty());

        // An equal value brings its window forward instead of opening another.
        fileItem("Open Repository")->trigger();
        QCOMPARE(m_folderPanels, 2);
        QCOMPARE(repositoryWindows().size(), 1);
    }

    void openFolderWithoutRepositoryShowsTheAlert_data()
    {
        QTest::addColumn<QString>("jjEntry"); // "", "file" or "missing folder"
        QTest::newRow("plain folder") << "";
        QTest::newRow(".jj is a file") << "file";
        QTest::newRow("folder that does not exist") << "missing folder";
    }

    void openFolderWithoutRepositoryShowsTheAlert()
    {
        QFETCH(QString, jjEntry);
        LoggingJj jj;
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("photos"));
        // A .git folder makes it a git folder without Jujutsu; the missing-folder case creates
        // nothing at all.
        if (jjEntry != QStringLiteral("missing folder"))
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/.git")));
        if (jjEntry == QStringLiteral("file"))
            writeFile(folder + QStringLiteral("/.jj"), "not a folder");
        // A trailing slash still gives "photos" in the alert's text.
        answerFolderPanel({QUrl::fromLocalFile(folder + u'/'), QString()});

        fileItem("Open Repository")->trigger();
        QTRY_COMPARE(m_alerts->alerts.size(), 1);
        QCOMPARE(m_alerts->alerts[0].message, QStringLiteral("No Jujutsu repo found"));
        QCOMPARE(m_alerts->alerts[0].informative,
                 QStringLiteral(
                     "The app could not find a Jujutsu repo in the following folder: photos"));
        QVERIFY(repositoryWindows().isEmpty());
        QVERIFY(jj.runs().isEmpty());
    }

    void openPanelCancelledOrFailedOpensNothing()
    {
        // Neither a panel that reports an error nor a cancelled one opens a window or raises an
        // alert.
        answerFolderPanel({std::nullopt, QStringLiteral("The folder could not be read")});
        fileItem("Open Repository")->trigger();
        answerFolderPanel({std::nullopt, QString()});
        fileItem("Open Repository")->trigger();
        // Lets queued work run before the counts are checked.
        QCoreApplication::processEvents();
        QCOMPARE(m_folderPanels, 2);
        QVERIFY(repositoryWindows().isEmpty());
        QVERIFY(m_alerts->alerts.isEmpty());
    }

    void windowWithoutValueShowsTheRootFolder()
    {
        // A window with no value is titled "Repo", shows the root folder and stays without a
        // value.
        QMainWindow *window = WindowGroup::instance().openWindow(nullptr);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Repo"));
        QCOMPARE(folderOf(window), QStringLiteral("/"));
        QVERIFY(!WindowGroup::instance().hasValue(window));
    }

    void titlesFollowTheFolderName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // A trailing slash is dropped, while accents, markup, "%" and Qt's "[*]" placeholder all
        // stay as plain text.
        QTest::newRow("trailing slash") << "/tmp/work/demo/"
                                        << "demo";
        QTest::newRow("blanks and accents") << "/tmp/my repos/café"
                                            << "café";
        QTest::newRow("markup and marks stay text") << "/tmp/<b>50% [*]"
                                                    << "<b>50% [*]";
    }

    void titlesFollowTheFolderName()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        LoggingJj jj;
        QMainWindow *window = WindowGroup::instance().openWindow(
            std::make_unique<RepoController>(QUrl::fromLocalFile(path)));
        // The window handle's title is what the platform shows, after Qt's handling of "[*]", so
        // the check proves the marker is kept as text.
        QCOMPARE(window->windowHandle()->title(), title);
    }
};

QTEST_MAIN(TestFileMenu)
#include "tst_filemenu.moc"
