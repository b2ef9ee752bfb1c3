// Pictures of a repository window, for looking at the layout by hand. With a folder
// argument it opens that repository with the bundled jj; without one it shows a
// scripted history. A second argument keeps the window open that many seconds before
// the last picture, for trying it by hand.
#include "support/FakeJj.h"

#include "model/RepoController.h"
#include "window/ChangeList.h"
#include "window/RepoView.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = QDir::tempPath();
    std::unique_ptr<FakeJj> jj;
    QTemporaryDir scratch;
    // The first argument, read in the local encoding, names the repository. Without it the empty
    // temporary folder is opened, and the fake jj answers every command for it.
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    if (argc <= 1) {
        jj = std::make_unique<FakeJj>();
        QString log;
        const QStringList descriptions = {
            QString(), QStringLiteral("Add the frobnicator & its <b>tests</b>"),
            QStringLiteral("Fix 100% CPU use in the *poller* when C:\\path has %s"),
            QStringLiteral("A long description that goes on and on, far past the width of the "
                           "column, so that it has to wrap onto a second and a third line"),
            QStringLiteral("Initial commit")};
        // Ids differ only in their first letter: i = 0 gives kmzpwxqv and i = 2 gives mmzpwxqv.
        const auto id = [](int i) -> QString {
            return QChar(u'k' + i) + QStringLiteral("mzpwxqv");
        };
        for (int i = 0; i < descriptions.size(); ++i)
            log += logEntry(id(i), QStringLiteral("%1abc1234").arg(i), descriptions[i]);
        // The same history answers both forms of the log, with and without the all-changes revset.
        jj->respond({"log", "--no-graph", "-r", "::"}, log);
        jj->respond({"log", "--no-graph"}, log);
        jj->respond({"bookmark", "list"}, QStringLiteral("main: ") + id(4) +
                                              QStringLiteral(" 4abc1234 Initial commit\n"
                                                             "feature: ") +
                                              id(1) + QStringLiteral(" 1abc1234 Add\n"));
        // The full id begins with id(2). Show is answered for the short id, and the diff for the
        // full id that show returns.
        const QString shown = id(2) + QStringLiteral("qnoowoytxnquwvuryrwnrmlp");
        jj->respond({"show", QStringLiteral("exactly(change_id(%1), 1)").arg(id(2))},
                    showOutput(shown, QStringLiteral("2abc1234e5b681937f5a9c47feaa33e6b4892c"),
                               QStringLiteral(
                                   "Fix 100% CPU use in the *poller* when C:\\path has %s\n\n"
                                   "The poller woke up every millisecond <b>even</b> when idle.")));
        jj->respond({"diff", "-r", QStringLiteral("exactly(change_id(%1), 1)").arg(shown), "--git"},
                    QStringLiteral(
                        "diff --git a/src/poller.c b/src/poller.c\nindex 1234567..89abcde 100644\n"
                        "--- a/src/poller.c\n+++ b/src/poller.c\n@@ -1,4 +1,4 @@\n"
                        " #include <poll.h>\n-\tint timeout = 1;\n+\tint timeout = -1;\n"
                        " \treturn poll(fds, n, timeout);\n"));
    }

    // Opens either the given repository or the scripted one; the fake jj stays alive until main
    // returns.
    RepoController controller(QUrl::fromLocalFile(folder));
    RepoView view(&controller);
    view.setWindowTitle(QDir(folder).dirName());
    view.resize(1100, 640);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    // A fixed wait gives the loads time to finish before each picture, and the pictures are saved
    // in the system's temporary folder.
    QTest::qWait(1500);
    view.grab().save(out + QStringLiteral("/ostrel-window-open.png"));

    ChangeList *list = view.changeList();
    // Selects the third row, or the last one when there are fewer; an empty list selects nothing.
    // With the scripted history in log order, row 2 is the change whose show and diff are
    // scripted.
    const int row = qMin(2, list->model()->rowCount() - 1);
    if (row >= 0)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect);
    QTest::qWait(1500);
    view.grab().save(out + QStringLiteral("/ostrel-window-selected.png"));
    if (argc > 2) {
        // The second argument counts seconds; text that is not a number gives 0 and therefore no
        // wait.
        QTest::qWait(QString::fromLocal8Bit(argv[2]).toInt() * 1000);
        view.grab().save(out + QStringLiteral("/ostrel-window-held.png"));
    }
    return 0;
}
