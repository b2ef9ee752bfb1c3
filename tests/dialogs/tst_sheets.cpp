/*
 * Exercises the dialogs that makeSheetView builds for each Sheet value, and the SheetPresenter
 * that shows one of them at a time over a main window. Each test builds a RepoController from a
 * small fixed repository and opens a dialog, either directly or through setSheet. It then drives
 * the dialog with simulated clicks and keys and checks the widgets and the controller's repository
 * afterwards. Tests that load or commit descriptions install a testing::FakeJj that answers exact
 * argument lists, so the order and number of commands are part of what they assert. Nested dialogs
 * opened from the push dialog's pickers are checked for parentage and modality.
 */
#include "support/FakeJj.h"

#include "dialogs/AddBookmarkView.h"
#include "dialogs/AddChangeView.h"
#include "dialogs/AddRemoteView.h"
#include "dialogs/BookmarkMenu.h"
#include "dialogs/CloneView.h"
#include "dialogs/EditDescriptionView.h"
#include "dialogs/PushView.h"
#include "dialogs/RemoteMenu.h"
#include "dialogs/SheetPresenter.h"
#include "dialogs/SheetView.h"
#include "model/RepoController.h"
#include "widgets/AsyncButton.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

// Registers Sheet with the meta-type system, which QTest::addColumn<Sheet> needs before it can
// store a Sheet as row data in sheetViewBuildsEachDialog_data.
Q_DECLARE_METATYPE(Sheet)

namespace {

// Shorthand over testing::makeChange; the description is empty unless given.
ChangePtr change(const QString &id, const QString &description = QString())
{
    return testing::makeChange(id, description);
}

// The second bookmark holds an ampersand, so the menus must escape it. The middle remote has no
// name, so the remote menu leaves it out, and pickerFollowsTheModel picks it by index 1. Tests
// compare controller.repo() with a fresh call to prove nothing was written, so each call must
// return an equal value.
Repo sampleRepo()
{
    Repo repo = Repo::empty(QUrl::fromLocalFile(QStringLiteral("/nowhere/repo")));
    repo.bookmarks = {Bookmark{QStringLiteral("main")}, Bookmark{QStringLiteral("fix&ship")}};
    repo.remotes = {Remote{QStringLiteral("origin"), QUrl(QStringLiteral("https://example.com/a"))},
                    Remote{QString(), QUrl(QStringLiteral("file:"))},
                    Remote{QStringLiteral("backup"), QUrl(QStringLiteral("file:///srv/b"))}};
    return repo;
}

// Takes the first QLabel found under the dialog as its prompt, or an empty string when there is
// none. Every prompt check depends on the prompt being the first label child.
QString promptOf(const QDialog *dialog)
{
    const auto labels = dialog->findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// Matches the action text exactly, so callers must pass the escaped form, such as a doubled
// ampersand. Returns nullptr when no action matches.
QAction *menuItem(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

// Each private slot is one Qt Test case; a slot with a _data twin runs once for each row that the
// twin adds.
class TestSheets : public QObject {
    Q_OBJECT

private slots:
    void sheetViewBuildsEachDialog_data();
    void sheetViewBuildsEachDialog();
    void frameLayout();
    void cancelClosesAndClearsThePresenter();
    void escapeIsCancel();
    void eachPresentationIsFresh();
    void sameSheetAgainKeepsTheDialog();
    void dismissAfterCloseDoesNothing();
    void editDialogOpensWithFirstSelectedDescription();
    void commitDialogOpensWithTheWorkingCopysDescription();
    void editorsKeepEveryCharacter();
    void pickerTitlesAndItems();
    void choosingAnEntryAlwaysNotifies();
    void pickerFollowsTheModel();
    void addItemsOpenOverThePushDialog();
};

void TestSheets::sheetViewBuildsEachDialog_data()
{
    QTest::addColumn<Sheet>("sheet");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("fields");
    // Each row gives the class the factory must return, the first label's text, the action
    // button's caption, and the line-edit placeholders in child order. An empty list means the
    // dialog has no QLineEdit at all.
    QTest::newRow("addBookmark") << Sheet::addBookmark << "AddBookmarkView"
                                 << "Enter a name for the new bookmark"
                                 << "Add Bookmark" << QStringList{"Bookmark Name: "};
    QTest::newRow("addChange") << Sheet::addChange << "AddChangeView"
                               << "Enter a description of what changed"
                               << "Commit Change" << QStringList();
    QTest::newRow("addRemote") << Sheet::addRemote << "AddRemoteView"
                               << "Enter new remote information"
                               << "Add Remote" << QStringList{"Remote Name:", "Remote Location:"};
    QTest::newRow("editChangeDescription") << Sheet::editChangeDescription << "EditDescriptionView"
                                           << "Enter the change description"
                                           << "Update Description" << QStringList();
    QTest::newRow("push") << Sheet::push << "PushView"
                          << "Choose a bookmark and remote to push your changes."
                          << "Push" << QStringList();
    QTest::newRow("clone") << Sheet::clone << "CloneView"
                           << "Clone Repository"
                           << "Clone" << QStringList{"Location of repository to clone"};
}

void TestSheets::sheetViewBuildsEachDialog()
{
    QFETCH(Sheet, sheet);
    QFETCH(QString, className);
    QFETCH(QString, prompt);
    QFETCH(QString, action);
    QFETCH(QStringList, fields);

    RepoController controller(sampleRepo());
    QWidget parent;
    // The dialog is declared after parent, so it is destroyed first. Deleting a QObject child
    // removes it from its parent, so parent's cleanup does not delete it a second time.
    std::unique_ptr<QDialog> dialog(makeSheetView(sheet, &controller, &parent));
    QCOMPARE(QString::fromLatin1(dialog->metaObject()->className()), className);
    QCOMPARE(dialog->parentWidget(), &parent);
    // Every factory result must be a DialogFrame; the checks below reach the prompt and both
    // buttons through that class.
    auto *frame = qobject_cast<DialogFrame *>(dialog.get());
    QVERIFY(frame);
    QCOMPARE(promptOf(frame), prompt);
    // With plain text format, markup-like characters in a prompt are shown literally.
    QCOMPARE(frame->findChildren<QLabel *>().first()->textFormat(), Qt::PlainText);
    QCOMPARE(frame->cancelButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(frame->actionButton()->button()->text(), action);

    QStringList placeholders;
    // Every input must start empty; the placeholders are collected in findChildren order and
    // compared with the row's list as a whole.
    for (const QLineEdit *field : frame->findChildren<QLineEdit *>()) {
        placeholders << field->placeholderText();
        QVERIFY(field->text().isEmpty());
    }
    QCOMPARE(placeholders, fields);
    // Multi-line editors start empty and must be at least 128 pixels tall.
    for (const QPlainTextEdit *editor : frame->findChildren<QPlainTextEdit *>()) {
        QVERIFY(editor->toPlainText().isEmpty());
        QCOMPARE(editor->minimumHeight(), 128);
    }
}

void TestSheets::frameLayout()
{
    RepoController controller(sampleRepo());
    QWidget window;
    AddRemoteView dialog(&controller, &window);
    // Geometry is read only after the window is exposed, once the layout has placed the children.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect prompt = dialog.findChildren<QLabel *>().first()->geometry();
    const QRect name = dialog.nameField()->geometry();
    const QRect location = dialog.locationField()->geometry();
    const QRect cancel = dialog.cancelButton()->geometry();
    const QRect action = dialog.actionButton()->geometry();
    // The prompt over the inputs in their order, then "Cancel" at one end of the row
    // and the action at the other.
    QVERIFY(prompt.bottom() < name.top());
    QVERIFY(name.bottom() < location.top());
    QVERIFY(location.bottom() < cancel.top());
    QCOMPARE(cancel.center().y(), action.center().y());
    QVERIFY(cancel.right() < action.left());
    // The quarter thresholds in a 400-pixel-wide dialog: Cancel must start left of 100, and the
    // action button must end right of 300.
    QVERIFY(cancel.left() < dialog.width() / 4);
    QVERIFY(action.right() > dialog.width() * 3 / 4);
    // The first input has the focus, and Return belongs to the action button.
    QCOMPARE(dialog.focusWidget(), dialog.nameField());
    auto *button = qobject_cast<QPushButton *>(dialog.actionButton()->button());
    QVERIFY(button->isDefault());
    // If Cancel were autoDefault, it would become the default button on taking focus, and Return
    // would then cancel instead of running the action.
    QVERIFY(!dialog.cancelButton()->autoDefault());
}

void TestSheets::cancelClosesAndClearsThePresenter()
{
    RepoController controller(sampleRepo());
    QMainWindow window;
    window.show();
    // The presenter takes the parent window and a function that yields the controller; each test's
    // lambda captures its local controller by reference.
    SheetPresenter presenter(&window, [&] { return &controller; });
    QSignalSpy changed(&presenter, &SheetPresenter::sheetChanged);

    presenter.setSheet(Sheet::addBookmark);
    QCOMPARE(presenter.sheet(), Sheet::addBookmark);
    QPointer<DialogFrame> dialog = qobject_cast<DialogFrame *>(presenter.dialog());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->parentWidget(), &window);
    // One sheetChanged for the open; the Cancel click must add a second for the close.
    QCOMPARE(changed.size(), 1);

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(presenter.sheet(), std::nullopt);
    QCOMPARE(changed.size(), 2);
    // The QPointer becomes null once the dialog object is deleted. QTRY_VERIFY keeps processing
    // events until then, so a deletion deferred to the event loop also passes.
    QTRY_VERIFY(!dialog);
}

void TestSheets::escapeIsCancel()
{
    RepoController controller(sampleRepo());
    QMainWindow window;
    window.show();
    SheetPresenter presenter(&window, [&] { return &controller; });
    presenter.setSheet(Sheet::addRemote);
    auto *dialog = qobject_cast<AddRemoteView *>(presenter.dialog());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Text is typed before Escape, and the repository must still equal a fresh sampleRepo, so
    // nothing typed was applied.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("origin"));
    QTest::keyClick(dialog->nameField(), Qt::Key_Escape);
    QCOMPARE(presenter.sheet(), std::nullopt);
    QCOMPARE(controller.repo(), sampleRepo());
}

void TestSheets::eachPresentationIsFresh()
{
    RepoController controller(sampleRepo());
    QMainWindow window;
    window.show();
    SheetPresenter presenter(&window, [&] { return &controller; });

    presenter.setSheet(Sheet::clone);
    auto *first = qobject_cast<CloneView *>(presenter.dialog());
    QTest::keyClicks(first->locationField(), QStringLiteral("https://example.com/repo"));
    // Cancelling through click() must also count as a close, so the next setSheet builds a new
    // dialog.
    first->cancelButton()->click();

    presenter.setSheet(Sheet::clone);
    auto *second = qobject_cast<CloneView *>(presenter.dialog());
    // A different object with an empty field shows that the typed location was not carried over.
    QVERIFY(second != first);
    QVERIFY(second->locationField()->text().isEmpty());

    // Another case replaces the shown dialog.
    presenter.setSheet(Sheet::addChange);
    QVERIFY(qobject_cast<AddChangeView *>(presenter.dialog()));
    QCOMPARE(presenter.sheet(), Sheet::addChange);
}

void TestSheets::sameSheetAgainKeepsTheDialog()
{
    RepoController controller(sampleRepo());
    QMainWindow window;
    // The window is never shown here, yet the presenter still creates a dialog whose editor can be
    // filled.
    SheetPresenter presenter(&window, [&] { return &controller; });
    presenter.setSheet(Sheet::addChange);
    auto *dialog = qobject_cast<AddChangeView *>(presenter.dialog());
    dialog->editor()->setPlainText(QStringLiteral("half a message"));
    // The spy starts after the first setSheet, so only later emissions count. Asking again for the
    // sheet already shown emits nothing and keeps the half-typed text.
    QSignalSpy changed(&presenter, &SheetPresenter::sheetChanged);
    presenter.setSheet(Sheet::addChange);
    QCOMPARE(presenter.dialog(), dialog);
    QCOMPARE(dialog->editor()->toPlainText(), QStringLiteral("half a message"));
    QCOMPARE(changed.size(), 0);

    // Setting nullopt drops the dialog and emits exactly one sheetChanged.
    presenter.setSheet(std::nullopt);
    QCOMPARE(presenter.dialog(), nullptr);
    QCOMPARE(changed.size(), 1);
}

void TestSheets::dismissAfterCloseDoesNothing()
{
    RepoController controller(sampleRepo());
    QWidget window;
    AddBookmarkView dialog(&controller, &window);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    // dismiss closes the open dialog and emits finished once. A second call on the closed dialog
    // must not emit again, so the count stays at 1.
    dialog.dismiss();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!dialog.isVisible());
    dialog.dismiss();
    QCOMPARE(finished.size(), 1);
}

void TestSheets::editDialogOpensWithFirstSelectedDescription()
{
    testing::FakeJj jj;
    // FakeJj answers only this exact argument list, whose -r argument names the first selected
    // change by its id.
    const QStringList read = testing::argv(
        {"log", "-r", "exactly(change_id(kkmpptxz), 1)", "--no-graph", "-T", "description"});
    jj.respond(read, QStringLiteral("First line\n\nbody  \n\n"));
    Repo repo = sampleRepo();
    repo.folder = Folder(QUrl::fromLocalFile(QDir::tempPath()));
    // The list knows only the first line; the editor gets the whole description, as jj
    // stores it.
    const ChangePtr first = change(QStringLiteral("kkmpptxz"), QStringLiteral("First line"));
    const ChangePtr second = change(QStringLiteral("rlvkpnrz"), QStringLiteral("other"));
    // The list holds second before first, while the selection holds first before second. The read
    // must therefore follow selection order, not list order.
    repo.changes = {second, first};
    repo.selectedChanges = {first, second};
    RepoController controller(repo);
    QWidget window;

    EditDescriptionView dialog(&controller, &window);
    // Filled when it comes on screen, not before.
    QVERIFY(editorText(dialog.editor()).isEmpty());
    dialog.open();
    // The editor receives the reply unchanged, trailing spaces and blank lines included, and
    // exactly one read was run.
    QTRY_COMPARE(editorText(dialog.editor()), QStringLiteral("First line\n\nbody  \n\n"));
    QCOMPARE(jj.calls(), QList<QStringList>{read});

    // Filled once: what the user typed stays when the dialog is shown again.
    setEditorText(dialog.editor(), QStringLiteral("typed"));
    dialog.hide();
    dialog.show();
    QCOMPARE(editorText(dialog.editor()), QStringLiteral("typed"));

    // With an empty selection, a new dialog opens enabled and empty and runs no command; the call
    // count stays at the single earlier read.
    controller.modifyRepo([](Repo &r) { r.selectedChanges = ChangeSet(); });
    EditDescriptionView empty(&controller, &window);
    empty.open();
    QVERIFY(empty.editor()->isEnabled());
    QVERIFY(editorText(empty.editor()).isEmpty());
    QCOMPARE(jj.calls().size(), 1);
}

void TestSheets::commitDialogOpensWithTheWorkingCopysDescription()
{
    testing::FakeJj jj;
    // Collects alerts so that the failure case can count them and read their informative text.
    testing::AlertRecorder alerts;
    const QStringList read = testing::argv({"log", "-r", "@", "--no-graph", "-T", "description"});
    const QString held = QStringLiteral("Work in progress\n\n  details \n");
    jj.respond(read, held);
    // The delay keeps the reply pending long enough to observe the disabled editor and action
    // button before the description arrives.
    jj.delay(read, 0.2);
    Repo repo = sampleRepo();
    repo.folder = Folder(QUrl::fromLocalFile(QDir::tempPath()));
    RepoController controller(repo);
    QWidget window;

    AddChangeView dialog(&controller, &window);
    dialog.open();
    // Nothing can be typed or committed before the description has arrived.
    QVERIFY(!dialog.editor()->isEnabled());
    QVERIFY(!dialog.actionButton()->button()->isEnabled());
    QTRY_VERIFY(dialog.editor()->isEnabled());
    QVERIFY(dialog.actionButton()->button()->isEnabled());
    QCOMPARE(editorText(dialog.editor()), held);
    // Committed as it stands, the description is kept.
    dialog.actionButton()->button()->click();
    QTRY_VERIFY(!dialog.isVisible());
    // Only the first two calls are compared. The commit passes the loaded text after -m exactly as
    // it was read.
    QCOMPARE(jj.calls().mid(0, 2),
             (QList<QStringList>{read, {QStringLiteral("commit"), QStringLiteral("-m"), held}}));

    // A description that cannot be had closes the dialog, and nothing is committed.
    jj.fail(read, QStringLiteral("Error: broken\n"));
    jj.clearCalls();
    AddChangeView failed(&controller, &window);
    failed.open();
    QTRY_VERIFY(!failed.isVisible());
    // After clearCalls only the failed read is recorded. Exactly one alert carries the command's
    // error output as its informative text.
    QCOMPARE(jj.calls(), QList<QStringList>{read});
    QCOMPARE(alerts.alerts.size(), 1);
    QCOMPARE(alerts.alerts[0].informative, QStringLiteral("Error: broken\n"));
}

void TestSheets::editorsKeepEveryCharacter()
{
    // The document would make line breaks of "\r", "\r\n", U+2029 and its frame marks,
    // and toPlainText blanks of no-break spaces and line feeds of U+2028.
    const QString text =
        QStringLiteral("a\rb\r\nc\u2029d\u2028e\u00a0f\tg\ufdd0h\ufdd1i\ufffcj\n   \n- k\n\n");
    // The unique_ptr owns the editor for the length of the test.
    QPlainTextEdit *editor = makeTextEditor();
    std::unique_ptr<QWidget> owner(editor);
    setEditorText(editor, text);
    QCOMPARE(editorText(editor), text);
    // Text set through setEditorText leaves no undo step, so the user cannot undo back to an empty
    // editor.
    QVERIFY(!editor->document()->isUndoAvailable());

    // What the user types beside a kept character is what was typed.
    editor->show();
    QTextCursor cursor(editor->document());
    // Position 2 lies after "a" and the kept "\r". Typing Return then X there gives "a\r\nX"
    // followed by the rest, so the typed Return becomes "\n" while the stored "\r" stays. The
    // three Backspaces then remove X, the typed line break and the kept "\r", leaving "a" plus the
    // text from index 2.
    cursor.setPosition(2);
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral("\rX"));
    QCOMPARE(editorText(editor), QStringLiteral("a\r\nX") + text.mid(2));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(editorText(editor), u'a' + text.mid(2));
}

void TestSheets::pickerTitlesAndItems()
{
    RepoController controller(sampleRepo());
    QWidget window;
    PushView push(&controller, &window);
    BookmarkMenu *bookmarks = push.bookmarkMenu();
    RemoteMenu *remotes = push.remoteMenu();

    // With no current bookmark or remote, the buttons show these placeholder titles.
    QCOMPARE(bookmarks->menuButton()->text(), QStringLiteral("No bookmark selected"));
    QCOMPARE(remotes->menuButton()->text(), QStringLiteral("No remote selected"));
    QCOMPARE(bookmarks->findChild<QLabel *>()->text(), QStringLiteral("Bookmark:"));
    QCOMPARE(remotes->findChild<QLabel *>()->text(), QStringLiteral("Remote:"));
    // Names are shown as they are: an ampersand is no mnemonic. Unnamed remotes are
    // left out.
    QCOMPARE(menuTexts(bookmarks->menu()),
             QStringList({QStringLiteral("Add Bookmark\u2026"), QStringLiteral("main"),
                          QStringLiteral("fix&&ship")}));
    QCOMPARE(menuTexts(remotes->menu()),
             QStringList({QStringLiteral("Add Remote\u2026"), QStringLiteral("origin"),
                          QStringLiteral("backup")}));

    // A repository with no bookmarks and only an unnamed remote leaves each menu with just its add
    // entry.
    Repo bare = Repo::empty(QUrl::fromLocalFile(QStringLiteral("/nowhere")));
    bare.remotes = {Remote{QString(), QUrl(QStringLiteral("file:"))}};
    RepoController empty(bare);
    PushView emptyPush(&empty, &window);
    QCOMPARE(menuTexts(emptyPush.bookmarkMenu()->menu()),
             QStringList({QStringLiteral("Add Bookmark\u2026")}));
    QCOMPARE(menuTexts(emptyPush.remoteMenu()->menu()),
             QStringList({QStringLiteral("Add Remote\u2026")}));
}

void TestSheets::choosingAnEntryAlwaysNotifies()
{
    RepoController controller(sampleRepo());
    QWidget window;
    PushView push(&controller, &window);
    QSignalSpy changed(&controller, &RepoController::repoChanged);

    // The action text is the escaped "fix&&ship". The model stores the plain name "fix&ship", and
    // the button shows the escaped form again.
    menuItem(push.bookmarkMenu()->menu(), QStringLiteral("fix&&ship"))->trigger();
    QCOMPARE(controller.repo().currentBookmark->name, QStringLiteral("fix&ship"));
    QCOMPARE(push.bookmarkMenu()->menuButton()->text(), QStringLiteral("fix&&ship"));
    QCOMPARE(changed.size(), 1);
    // Picking the bookmark that is already current still emits repoChanged, taking the count from
    // 1 to 2.
    menuItem(push.bookmarkMenu()->menu(), QStringLiteral("fix&&ship"))->trigger();
    QCOMPARE(changed.size(), 2);

    menuItem(push.remoteMenu()->menu(), QStringLiteral("backup"))->trigger();
    QCOMPARE(controller.repo().currentRemote->name, QStringLiteral("backup"));
    QCOMPARE(controller.repo().currentRemote->url, QUrl(QStringLiteral("file:///srv/b")));
    QCOMPARE(push.remoteMenu()->menuButton()->text(), QStringLiteral("backup"));
    // Picking a remote copies both its name and its URL into the current remote and makes the
    // third emission.
    QCOMPARE(changed.size(), 3);
}

void TestSheets::pickerFollowsTheModel()
{
    RepoController controller(sampleRepo());
    QWidget window;
    PushView push(&controller, &window);
    // The PushView follows these edits without any call on it: the new bookmark is appended at the
    // end of the menu and becomes the title.
    controller.modifyRepo([](Repo &repo) {
        repo.bookmarks.append(Bookmark{QStringLiteral("release")});
        repo.currentBookmark = repo.bookmarks.last();
        // A current remote without a name still counts: the title is then empty.
        repo.currentRemote = repo.remotes[1];
    });
    QCOMPARE(push.bookmarkMenu()->menuButton()->text(), QStringLiteral("release"));
    QCOMPARE(menuTexts(push.bookmarkMenu()->menu()).last(), QStringLiteral("release"));
    QCOMPARE(push.remoteMenu()->menuButton()->text(), QString());
}

void TestSheets::addItemsOpenOverThePushDialog()
{
    RepoController controller(sampleRepo());
    QMainWindow window;
    window.show();
    SheetPresenter presenter(&window, [&] { return &controller; });
    presenter.setSheet(Sheet::push);
    auto *push = qobject_cast<PushView *>(presenter.dialog());
    QVERIFY(push);

    BookmarkMenu *bookmarks = push->bookmarkMenu();
    // addingBookmark is false until the add entry is triggered, and false again once the nested
    // dialog is cancelled.
    QVERIFY(!bookmarks->addingBookmark());
    menuItem(bookmarks->menu(), QStringLiteral("Add Bookmark\u2026"))->trigger();
    QVERIFY(bookmarks->addingBookmark());
    auto *add = qobject_cast<AddBookmarkView *>(bookmarks->addSheet()->dialog());
    QVERIFY(add);
    // The nested dialog sits in the push dialog's window and is window modal, while the presenter
    // keeps showing the push sheet.
    QCOMPARE(add->parentWidget()->window(), push);
    QCOMPARE(add->windowModality(), Qt::WindowModal);
    add->cancelButton()->click();
    QVERIFY(!bookmarks->addingBookmark());
    QCOMPARE(presenter.sheet(), Sheet::push);
    QVERIFY(push->isVisible());
    // Cancelling leaves the bookmark unselected, so the placeholder title is still shown.
    QCOMPARE(bookmarks->menuButton()->text(), QStringLiteral("No bookmark selected"));

    RemoteMenu *remotes = push->remoteMenu();
    menuItem(remotes->menu(), QStringLiteral("Add Remote\u2026"))->trigger();
    QVERIFY(remotes->addingRemote());
    QVERIFY(qobject_cast<AddRemoteView *>(remotes->addSheet()->dialog()));
    // An empty location adds nothing and returns to the push dialog.
    qobject_cast<AddRemoteView *>(remotes->addSheet()->dialog())->actionButton()->button()->click();
    QTRY_VERIFY(!remotes->addingRemote());
    QCOMPARE(controller.repo(), sampleRepo());
    QCOMPARE(presenter.sheet(), Sheet::push);
}

// QTEST_MAIN creates a QApplication, which widget tests need. The included moc file supplies the
// meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
