/*
 * Drives the window shown while backups are added to the library. addBackups passes each
 * AddProgress state to report, which updates the bar and the text and returns false once Cancel
 * has been pressed.
 */
#include "shell/AddBackupsProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include <cmath>

namespace dw {

namespace {

QString timeLeft(double seconds)
{
    // A negative estimate means no estimate exists yet.
    if (seconds < 0)
        return QStringLiteral("working it out");
    const qint64 whole = qint64(std::ceil(seconds));
    if (whole < 60)
        return QStringLiteral("%1 s").arg(whole);
    // Example: 125.2 seconds rounds up to 126 and reads "2 min 06 s"; 59.1 rounds up to 60 and
    // already takes the minute form.
    return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// The window's text for a state of the addition.
QString progressText(const AddProgress& progress)
{
    const QLocale locale;
    QString text = QStringLiteral("Backups done: %1 of %2\nRecords read: %3\nTime left: %4")
                       .arg(progress.backupsDone)
                       .arg(progress.backupsTotal)
                       .arg(locale.toString(progress.records), timeLeft(progress.secondsLeft));
    // The current path is left out once every backup is done.
    if (!progress.current.isEmpty() && progress.backupsDone < progress.backupsTotal)
        text = QStringLiteral("%1\n\n").arg(QDir::toNativeSeparators(progress.current)) + text;
    return text;
}

} // namespace

AddBackupsProgress::AddBackupsProgress(QWidget* parent) : m_window(parent)
{
    m_window.setObjectName(QStringLiteral("frmAddBackups"));
    m_window.setWindowTitle(QStringLiteral("Adding backups"));
    m_window.setCancelButtonText(QStringLiteral("&Cancel"));
    m_window.setWindowModality(Qt::WindowModal);
    m_window.setMinimumDuration(0);
    // With auto reset and auto close off, the window stays up when the value reaches the maximum.
    m_window.setAutoReset(false);
    m_window.setAutoClose(false);
    m_window.setMinimumWidth(460);
    // Cancel lets the backup in hand finish: its store is never left half made.
    QObject::connect(&m_window, &QProgressDialog::canceled, &m_window, [this] { m_cancelled = true; });
    m_window.show();
}

bool AddBackupsProgress::report(const AddProgress& progress)
{
    // A maximum of at least 1 keeps the range from being 0 to 0, which QProgressDialog shows as a
    // busy indicator instead of a bar.
    m_window.setRange(0, std::max(progress.backupsTotal, 1));
    m_window.setValue(progress.backupsDone);
    QString label = progressText(progress);
    if (m_cancelled)
        label += QStringLiteral("\n\nStopping after this backup...");
    m_window.setLabelText(label);
    // Lets the window repaint and deliver a Cancel click before the caller goes on.
    QCoreApplication::processEvents();
    return !m_cancelled;
}

} // namespace dw
