/*
 * Reports a window's closing once, whichever way it closes.
 */
#include "ui/FunctionWindow.h"

#include <QCloseEvent>

FunctionWindow::FunctionWindow(QWidget* parent) : QDialog(parent)
{
    setModal(false);
}

void FunctionWindow::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        notifyClosed();
}

void FunctionWindow::done(int result)
{
    QDialog::done(result);
    notifyClosed();
}

void FunctionWindow::notifyClosed()
{
    // QDialog::closeEvent() rejects a visible dialog through done(), so one closing can arrive
    // here twice.
    if (m_closed)
        return;
    m_closed = true;
    onClosing();
    Q_EMIT functionWindowClosed(this);
}
