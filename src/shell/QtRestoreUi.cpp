/*
 * Implements RestoreUi with Qt: the login goes through LogIntoServer, the subscriber search runs
 * as a modal dialog, and one progress dialog is made on the first progress call and reused until
 * progressDone deletes it, which the destructor also does.
 */
#include "shell/QtRestoreUi.h"

#include "shell/RemoteLogin.h"
#include "shell/frmSearchForSubscriber.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace dw {

QtRestoreUi::~QtRestoreUi()
{
    progressDone();
}

void QtRestoreUi::showLogin()
{
    LogIntoServer(m_ctx, m_parent);
}

SubscriberChoice QtRestoreUi::searchForSubscriber(const QString& caption)
{
    frmSearchForSubscriber search(m_ctx, m_parent);
    search.setWindowTitle(caption);
    search.exec();
    // The cancel flag and the chosen owner's fields are read once the dialog has closed.
    return {search.bCancelHit, search.strObjectID, search.strSMTPAddress, search.strDisplayName};
}

void QtRestoreUi::progress(const QString& text, int step, int steps)
{
    if (!m_progress) {
        m_progress = new QProgressDialog(m_parent);
        m_progress->setWindowTitle(QStringLiteral("Dredgewell"));
        // No cancel button, so a step cannot be stopped; with auto reset and close off the dialog
        // stays up when the value reaches the maximum.
        m_progress->setCancelButton(nullptr);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(0);
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
    }
    m_progress->setLabelText(text);
    // Without a count the bar just shows that work goes on.
    m_progress->setRange(0, steps);
    m_progress->setValue(steps > 0 ? step : 0);
    m_progress->show();
    // Lets the dialog repaint while user input stays queued, so no click acts in the middle of a
    // step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtRestoreUi::progressDone()
{
    // m_progress is a QPointer, so it becomes null here and the next progress call makes a new
    // dialog; a second call deletes null.
    delete m_progress;
}

} // namespace dw
