/*
 * A small always-on-top tool window shows an import's progress: a label with the record count and
 * a bar scaled from 0 to 1000 by bytes read. Updates let pending events run through
 * QApplication::processEvents, so the window repaints and responds during the import. showTopmost
 * and recordsProcessed always do so, and bytesRead only once 100 ms have passed since the last
 * run.
 */
#include "import/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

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
    // repaint draws at once instead of waiting for the event loop.
    repaint();
    letEventsRun();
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
    // In tenths of a percent: 3 MB of 8 MB gives 375, and a done past total is capped at 1000.
    progressBar->setValue(int(qMin<qint64>(1000, done * 1000 / total)));
    if (m_sinceEvents.hasExpired(EventIntervalMs))
        letEventsRun();
}

void frmSplash::letEventsRun()
{
    QApplication::processEvents();
    // The interval restarts from each event run, whichever method caused it.
    m_sinceEvents.start();
}

} // namespace dw
