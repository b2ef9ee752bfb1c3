#pragma once

#include "dialogs/DialogFrame.h"

#include <QPointer>

class QPlainTextEdit;
class RepoController;

// Edits the description of the first selected change of the window's repository and
// saves it with jj.
class EditDescriptionView : public DialogFrame {
    Q_OBJECT

public:
    explicit EditDescriptionView(QPointer<RepoController> controller, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }

protected:
    QCoro::Task<> action() override;

private:
    // Reads the repository only; it writes the change record, which the model shares.
    QPointer<RepoController> m_controller;
    QPlainTextEdit *m_editor;
};
