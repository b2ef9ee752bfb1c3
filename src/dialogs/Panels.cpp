/*
 * Shows the save and folder file dialogs as awaitable coroutines, or answers them through a test
 * hook when one is installed. With no hook, each panel builds a window-modal QFileDialog for
 * modalParent(parent), opens it without a nested event loop and suspends until finished fires. The
 * dialog is held by a QPointer and deleted later, only after its answer is read. A dismissed
 * dialog or an empty selection gives no URL.
 */
#include "dialogs/Panels.h"

#include "dialogs/ModalParent.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace {
// Function-local statics, so each hook exists on first use, whatever order static objects are
// built in.
hooks::SavePanelHook &saveHook()
{
    static hooks::SavePanelHook hook;
    return hook;
}
hooks::FolderPanelHook &folderHook()
{
    static hooks::FolderPanelHook hook;
    return hook;
}
} // namespace

void hooks::setSavePanelHook(SavePanelHook hook)
{
    saveHook() = std::move(hook);
}
void hooks::setFolderPanelHook(FolderPanelHook hook)
{
    folderHook() = std::move(hook);
}

QCoro::Task<std::optional<QUrl>> runSavePanel(SavePanelOptions options, QWidget *parent)
{
    // An installed hook answers at once, and no dialog is shown.
    if (saveHook())
        co_return saveHook()(options);

    QPointer<QFileDialog> dialog = new QFileDialog(modalParent(parent), options.title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // When canCreateDirectories is false, ReadOnly is turned on, which keeps the dialog from
    // making folders.
    dialog->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    dialog->setLabelText(QFileDialog::Accept, options.prompt);
    dialog->setLabelText(QFileDialog::FileName, options.nameFieldLabel);
    dialog->open();
    // Deleted only after the answer is read: a dialog that deletes itself on closing
    // is gone before the queued resumption reaches it, and this never resumes.
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    // The dialog was deleted while this was suspended, so there is no selection to read; this
    // counts as a cancel.
    if (!dialog)
        co_return std::nullopt;
    dialog->deleteLater();
    if (result != QDialog::Accepted || dialog->selectedUrls().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedUrls().constFirst();
}

QCoro::Task<FolderChoice> runFolderPanel(QWidget *parent)
{
    if (folderHook())
        co_return folderHook()();

    QPointer<QFileDialog> dialog = new QFileDialog(modalParent(parent));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return FolderChoice{};
    dialog->deleteLater();
    if (result != QDialog::Accepted || dialog->selectedUrls().isEmpty())
        co_return FolderChoice{};
    co_return FolderChoice{dialog->selectedUrls().constFirst(), QString()};
}
