/*
 * Tests AsyncButton, AsyncRunner and AsyncMenuAction. A press runs a coroutine action, at most one
 * run at a time. While it runs the control is disabled and a busy indicator shows, and a thrown
 * exception becomes an "Error" alert plus a stored error message. A Gate holds an action part-way
 * until the test opens it, so the running state can be inspected. AlertRecorder takes the alerts
 * instead of showing them, except in one test that installs its own presenter through
 * hooks::setAlertPresenter to keep an alert open. An action that never suspends has finished by
 * the time the click call returns.
 */
#include "support/TestSupport.h"

#include "model/Alert.h"
#include "widgets/AsyncButton.h"
#include "widgets/BusyIndicator.h"

#include <QAction>
#include <QCoro/QCoroSignal>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

// Holds an action until the test lets it go; the action resumes from the event loop.
class Gate : public QObject {
    Q_OBJECT

public:
    // Each call waits for the next emission of opened after the await starts, so the gate must be
    // opened after the action has reached this point.
    QCoro::Task<> wait() { co_await qCoro(this, &Gate::opened); }
    void open() { emit opened(); }

signals:
    void opened();
};

// One reading of the runner's running flag, error message and alert flag, taken at each
// stateChanged so the order of the writes can be checked afterwards.
struct Snapshot {
    bool running;
    std::optional<QString> error;
    bool alert;
};

} // namespace

class TestAsyncButton : public QObject {
    Q_OBJECT

private slots:
    void runningStateIgnoresPresses();
    void thrownErrorShowsAlert();
    void successAfterFailureClearsError();
    void stateWritesInOrder();
    void immediateActionPassesThroughRunning();
    void alertUpLeavesButtonEnabled();
    void actionOutlivesButton();
    void menuActionSharesTheLogic();
};

// The gate keeps the action suspended right after started is counted, so the button stays in its
// running state for the presses that follow.
void TestAsyncButton::runningStateIgnoresPresses()
{
    testing::AlertRecorder alerts;
    Gate gate;
    int started = 0;
    int finished = 0;
    AsyncButton button(QStringLiteral("Add Bookmark"), [&]() -> QCoro::Task<> {
        ++started;
        co_await gate.wait();
        ++finished;
    });
    button.show();
    auto *indicator = button.findChild<BusyIndicator *>();
    QVERIFY(indicator);
    QVERIFY(!indicator->isVisible());
    QCOMPARE(button.button()->text(), QStringLiteral("Add Bookmark"));

    // The action starts within the click: started is already 1 when the click returns.
    QTest::mouseClick(button.button(), Qt::LeftButton);
    QCOMPARE(started, 1);
    QVERIFY(button.runner()->isPerformingTask());
    QVERIFY(!button.button()->isEnabled());
    QVERIFY(indicator->isVisible());
    // The indicator stands before the label.
    QVERIFY(indicator->geometry().right() < button.button()->geometry().left());

    // A mouse press, a programmatic click and a direct perform() on the runner are all ignored
    // while running; the last reaches the runner without the disabled button in the way.
    QTest::mouseClick(button.button(), Qt::LeftButton);
    button.button()->click();
    button.runner()->perform();
    QCOMPARE(started, 1);

    // Opening the gate resumes the action; QTRY_COMPARE runs the event loop until it has finished
    // and the runner is idle again.
    gate.open();
    QTRY_COMPARE(finished, 1);
    QVERIFY(!button.runner()->isPerformingTask());
    QVERIFY(button.button()->isEnabled());
    QVERIFY(!indicator->isVisible());
    QVERIFY(alerts.alerts.isEmpty());
    QCOMPARE(button.runner()->errorMessage(), std::nullopt);
}

// The action throws before its first suspension, so the whole failure, alert included, is handled
// inside click(). The exception text is passed on as given, markup and all, both as the alert's
// informative text and as errorMessage.
void TestAsyncButton::thrownErrorShowsAlert()
{
    testing::AlertRecorder alerts;
    int runs = 0;
    AsyncButton button(QStringLiteral("Clone"), [&]() -> QCoro::Task<> {
        ++runs;
        throw std::runtime_error("the remote hung up <b>early</b>");
        co_return;
    });
    button.button()->click();
    QCOMPARE(alerts.alerts.size(), 1);
    QCOMPARE(alerts.alerts[0].message, QStringLiteral("Error"));
    QCOMPARE(alerts.alerts[0].informative, QStringLiteral("the remote hung up <b>early</b>"));
    QCOMPARE(button.runner()->errorMessage(), QStringLiteral("the remote hung up <b>early</b>"));
    // The recorder answers at once: the alert is gone and the button idle again.
    QVERIFY(!button.runner()->showAlert());
    QVERIFY(!button.runner()->isPerformingTask());
    QVERIFY(button.button()->isEnabled());

    // A failed run does not block the runner: a second click runs the action again and raises a
    // second alert.
    button.button()->click();
    QCOMPARE(runs, 2);
    QCOMPARE(alerts.alerts.size(), 2);
}

// The error message of a failed run stays until a later run succeeds and clears it; the successful
// run adds no alert, so one stays recorded.
void TestAsyncButton::successAfterFailureClearsError()
{
    testing::AlertRecorder alerts;
    bool fail = true;
    AsyncButton button(QStringLiteral("Push"), [&]() -> QCoro::Task<> {
        if (fail)
            throw std::runtime_error("no such remote");
        co_return;
    });
    button.button()->click();
    QCOMPARE(button.runner()->errorMessage(), QStringLiteral("no such remote"));
    fail = false;
    button.button()->click();
    QCOMPARE(button.runner()->errorMessage(), std::nullopt);
    QCOMPARE(alerts.alerts.size(), 1);
}

void TestAsyncButton::stateWritesInOrder()
{
    testing::AlertRecorder alerts;
    AsyncRunner runner([]() -> QCoro::Task<> {
        throw std::runtime_error("failed");
        co_return;
    });
    QList<Snapshot> seen;
    connect(&runner, &AsyncRunner::stateChanged, this, [&] {
        seen.append({runner.isPerformingTask(), runner.errorMessage(), runner.showAlert()});
    });
    runner.perform();
    // At least three emissions are expected, and the last must show the alert down again, because
    // the recorder answers at once.
    QVERIFY(seen.size() >= 3);
    // Running first; then the message is written before the running flag drops, and
    // the alert comes up only after that.
    QCOMPARE(seen[0].running, true);
    QCOMPARE(seen[0].error, std::nullopt);
    QCOMPARE(seen[1].running, false);
    QCOMPARE(seen[1].error, QStringLiteral("failed"));
    QCOMPARE(seen[1].alert, false);
    QCOMPARE(seen[2].alert, true);
    QCOMPARE(seen.last().alert, false);
}

// Even an action that never suspends passes through the running state, so a listener sees running
// true first and false last.
void TestAsyncButton::immediateActionPassesThroughRunning()
{
    int runs = 0;
    AsyncButton button(QStringLiteral("Pull"), [&]() -> QCoro::Task<> {
        ++runs;
        co_return;
    });
    QList<bool> running;
    connect(button.runner(), &AsyncRunner::stateChanged, this,
            [&] { running.append(button.runner()->isPerformingTask()); });
    button.button()->click();
    QCOMPARE(runs, 1);
    QCOMPARE(running.first(), true);
    QCOMPARE(running.last(), false);
    QVERIFY(button.button()->isEnabled());
}

// The presenter installed here records the alert and keeps it up until the dismissed gate opens.
// While it is up, showAlert is true, but the run is over and the button can be pressed again.
void TestAsyncButton::alertUpLeavesButtonEnabled()
{
    Gate dismissed;
    QStringList shown;
    const QObject *about = nullptr;
    hooks::setAlertPresenter(
        [&](QString message, QString informative, const QObject *context) -> QCoro::Task<> {
            shown << message << informative;
            about = context;
            co_await dismissed.wait();
        });
    AsyncButton button(QStringLiteral("Clone"), []() -> QCoro::Task<> {
        throw std::runtime_error("boom");
        co_return;
    });
    button.button()->click();
    QCOMPARE(shown, QStringList({QStringLiteral("Error"), QStringLiteral("boom")}));
    // The alert is about the button, so it is modal to the button's window.
    QCOMPARE(about, button.runner());
    QVERIFY(button.runner()->showAlert());
    QVERIFY(!button.runner()->isPerformingTask());
    QVERIFY(button.button()->isEnabled());
    dismissed.open();
    // Dismissing the alert clears showAlert but keeps the error message.
    QTRY_VERIFY(!button.runner()->showAlert());
    QCOMPARE(button.runner()->errorMessage(), QStringLiteral("boom"));
    // Removes the presenter again, since it captures this test's locals by reference.
    hooks::setAlertPresenter(nullptr);
}

// The button is deleted while its action is suspended; the action still runs to its end once the
// gate opens. Its captures refer to locals of this test, which outlive it.
void TestAsyncButton::actionOutlivesButton()
{
    Gate gate;
    bool finished = false;
    auto *button = new AsyncButton(QStringLiteral("Commit Change"), [&]() -> QCoro::Task<> {
        co_await gate.wait();
        finished = true;
    });
    button->button()->click();
    delete button;
    gate.open();
    QTRY_VERIFY(finished);
}

// AsyncMenuAction gives a QAction the same running logic: disabled while running, a second trigger
// ignored, an exception alerted. setAvailable turns the action off and on while no run is going.
void TestAsyncButton::menuActionSharesTheLogic()
{
    testing::AlertRecorder alerts;
    Gate gate;
    int runs = 0;
    QAction action(QStringLiteral("Merge Changes"));
    AsyncMenuAction item(&action, [&]() -> QCoro::Task<> {
        ++runs;
        co_await gate.wait();
        throw std::runtime_error("conflict");
    });
    action.trigger();
    QVERIFY(!action.isEnabled());
    action.trigger();
    QCOMPARE(runs, 1);
    gate.open();
    QTRY_VERIFY(action.isEnabled());
    QCOMPARE(alerts.alerts.size(), 1);
    QCOMPARE(alerts.alerts[0].informative, QStringLiteral("conflict"));

    item.setAvailable(false);
    QVERIFY(!action.isEnabled());
    item.setAvailable(true);
    QVERIFY(action.isEnabled());
}

QTEST_MAIN(TestAsyncButton)
#include "tst_asyncbutton.moc"
