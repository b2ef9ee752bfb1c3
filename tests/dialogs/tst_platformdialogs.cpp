/*
 * Tests the message-box alert presenter and the file panels by driving real Qt dialogs. Each test
 * starts a coroutine or call that opens a dialog, polls the top-level widgets until it appears,
 * and checks its texts, parent and modality. It then clicks, accepts or rejects the dialog and
 * waits for the awaiting code to record the result. The alert tests install the presenter first
 * and clear it with hooks::setAlertPresenter({}) afterwards, so later tests start without it.
 */
#include "dialogs/MessageBoxAlerts.h"
#include "dialogs/Panels.h"
#include "model/Alert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// The real dialogs behind the alert and panel hooks: the awaiting code must resume
// once the user has answered.
class TestPlatformDialogs : public QObject {
    Q_OBJECT

private:
    // Returns the first visible top-level widget of type Dialog, or nullptr; the visibility check
    // lets a closed but not yet deleted dialog count as gone.
    template<typename Dialog> static Dialog *shown()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

private slots:
    void alertResumesItsCallerWhenDismissed()
    {
        installMessageBoxAlerts();
        bool resumed = false;
        auto alert = [&]() -> QCoro::Task<> {
            co_await showErrorAlert(QStringLiteral("<b>Error:</b> no such revision"));
            resumed = true;
        };
        // The coroutine runs until its co_await suspends on the open box; the returned task is
        // dropped.
        alert();
        QMessageBox *box = nullptr;
        // QTRY_VERIFY keeps processing events and retrying until the box appears or it times out.
        QTRY_VERIFY((box = shown<QMessageBox>()));
        QCOMPARE(box->text(), QStringLiteral("Error running command"));
        QCOMPARE(box->informativeText(), QStringLiteral("<b>Error:</b> no such revision"));
        // Every label must use plain text, so the markup in the message is shown literally rather
        // than rendered.
        for (const QLabel *label : box->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // While the box is open, the caller must still be suspended.
        QVERIFY(!resumed);
        // The QPointer turns null when the box is deleted, so the later check proves that
        // dismissing it also destroys it.
        QPointer<QMessageBox> guard(box);
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(resumed);
        QTRY_VERIFY(!guard);
        hooks::setAlertPresenter({});
    }

    void alertsAndPanelsAreModalToTheirWindow()
    {
        installMessageBoxAlerts();
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QObject about(&window); // a window's controller, say
        // Only a plain child object of the window is passed, yet the box must end up parented to
        // the window itself.
        showErrorAlert(QStringLiteral("Error: refused"), &about);
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = shown<QMessageBox>()));
        // In front of the window until answered: a click on the window cannot hide it.
        QCOMPARE(box->parentWidget(), &window);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->windowHandle()->transientParent(), window.windowHandle());
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!shown<QMessageBox>());
        hooks::setAlertPresenter({});

        // A panel asked for without a window: the active one.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // No window is given here, so the panel must attach to the window that was just made
        // active.
        runFolderPanel();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown<QFileDialog>()));
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->reject();
        QTRY_VERIFY(!shown<QFileDialog>());
    }

    void savePanelGivesTheChosenLocation()
    {
        QTemporaryDir parent;
        // The outer optional stays empty until the coroutine finishes; the inner one holds the
        // chosen URL or nothing.
        std::optional<std::optional<QUrl>> answer;
        auto ask = [&]() -> QCoro::Task<> {
            SavePanelOptions options;
            options.title = QStringLiteral("Create Jujutsu Repository");
            options.prompt = QStringLiteral("Create Repository");
            options.nameFieldLabel = QStringLiteral("Repository Name:");
            options.canCreateDirectories = true;
            answer = co_await runSavePanel(options);
        };
        ask();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown<QFileDialog>()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Create Jujutsu Repository"));
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Create Repository"));
        QCOMPARE(dialog->labelText(QFileDialog::FileName), QStringLiteral("Repository Name:"));
        dialog->setDirectory(parent.path());
        dialog->selectFile(parent.filePath(QStringLiteral("demo")));
        // QFileDialog declares accept as protected, so the call goes through QDialog; being
        // virtual, it still runs the file dialog's own accept.
        static_cast<QDialog *>(dialog)->accept();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer,
                 std::optional<QUrl>(QUrl::fromLocalFile(parent.filePath(QStringLiteral("demo")))));
    }

    void folderPanelGivesTheFolderOrNothing()
    {
        QTemporaryDir folder;
        // The loop runs twice: accepting must give the folder's URL, and rejecting must give a
        // choice whose url is empty.
        for (const bool accept : {true, false}) {
            std::optional<FolderChoice> choice;
            auto ask = [&]() -> QCoro::Task<> { choice = co_await runFolderPanel(); };
            ask();
            QFileDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = shown<QFileDialog>()));
            if (accept) {
                dialog->setDirectory(folder.path());
                dialog->selectFile(folder.path());
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
            QTRY_VERIFY(choice.has_value());
            QCOMPARE(choice->url.has_value(), accept);
            if (accept)
                QCOMPARE(choice->url->toLocalFile(), folder.path());
            // The loop waits until the dialog has closed, so the next pass cannot find the old
            // one.
            QTRY_VERIFY(!shown<QFileDialog>());
        }
    }
};

// Creates the QApplication that the widgets need and runs each private slot as a test.
QTEST_MAIN(TestPlatformDialogs)
#include "tst_platformdialogs.moc"
