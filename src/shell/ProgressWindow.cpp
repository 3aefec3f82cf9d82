/*
 * Shows an always-on-top window with a label and a 0 to 1000 progress bar while an import runs.
 * The update methods call processEvents themselves so the window stays responsive. A record count
 * always lets events run. Byte progress and stillWorking let them run only once 100 ms have passed
 * since the last run, timed by m_sinceEvents.
 */
#include "shell/ProgressWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace dw {

namespace {
// A long record must not freeze the window: between the 40-record updates the bar lets events run
// at most this often.
constexpr qint64 EventIntervalMs = 100;
} // namespace

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Dredgewell"));
    lblProgress = new QLabel(QStringLiteral("Loading data, please wait..."), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProgress);
    layout->addWidget(progressBar);
    setMinimumWidth(320);
    m_sinceEvents.start();
}

void frmSplash::showTopmost()
{
    show();
    raise();
    // repaint draws the window at once instead of waiting for the event loop to get to it.
    repaint();
    letEventsRun();
}

void frmSplash::placeOver(const QWidget* mainWindow)
{
    adjustSize();
    const QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect place(QPoint(0, 0), frameGeometry().size());
    place.moveCenter(mainWindow ? mainWindow->frameGeometry().center() : available.center());
    // This keeps the window inside the screen's available area. std::max keeps clamp's upper bound
    // at or above its lower bound, so a window wider than the area is pinned to the left edge.
    place.moveLeft(std::clamp(place.left(), available.left(), std::max(available.left(), available.right() - place.width())));
    place.moveTop(std::clamp(place.top(), available.top(), std::max(available.top(), available.bottom() - place.height())));
    move(place.topLeft());
}

void frmSplash::recordsProcessed(int recordCount)
{
    lblProgress->setText(QStringLiteral("Loading data: ") + QString::number(recordCount)
                         + QStringLiteral(" records processed."));
    letEventsRun();
}

void frmSplash::bytesRead(qint64 done, qint64 total)
{
    if (total <= 0)
        return;
    // The bar's value is per mille of the bytes read: 3 MB done of 12 MB gives 250. Overshoot is
    // capped at 1000, and a total of 0 or less leaves the bar unchanged.
    progressBar->setValue(int(qMin<qint64>(1000, done * 1000 / total)));
    if (m_sinceEvents.hasExpired(EventIntervalMs))
        letEventsRun();
}

void frmSplash::stillWorking()
{
    if (m_sinceEvents.hasExpired(EventIntervalMs))
        letEventsRun();
}

void frmSplash::letEventsRun()
{
    QApplication::processEvents();
    // Restarting the timer makes the 100 ms interval count from this run of the events.
    m_sinceEvents.start();
}

} // namespace dw
