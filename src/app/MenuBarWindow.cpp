/*
 * Sets up the placeholder window with a greyed, centred plain-text hint, and emits closed() only
 * for a close that was accepted.
 */
#include "app/MenuBarWindow.h"

#include <QCloseEvent>
#include <QLabel>

MenuBarWindow::MenuBarWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Ostrel"));
    auto *hint = new QLabel(tr("Create or open a repository from the File menu."));
    hint->setTextFormat(Qt::PlainText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setMargin(24);
    hint->setEnabled(false);
    setCentralWidget(hint);
}

void MenuBarWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // A refused close emits nothing, so it cannot end the application.
    if (event->isAccepted())
        emit closed();
}
