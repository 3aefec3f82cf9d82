#pragma once
// frmSplash: the small topmost window shown while a backup is imported. Its label counts the records
// every 40 records; its bar follows the bytes of the dump read so far.

#include "import/DumpReader.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace dw {

class frmSplash : public QWidget, public DumpProgress {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // Shows the window without making it modal, on top of the others, and paints it at once.
    void showTopmost();
    // Centres the window over the main window (null: over the screen), wholly within the screen.
    void placeOver(const QWidget* mainWindow);

    void recordsProcessed(int recordCount) override;
    void bytesRead(qint64 done, qint64 total) override;
    void stillWorking() override;

    QLabel* lblProgress;
    QProgressBar* progressBar;

private:
    void letEventsRun();
    QElapsedTimer m_sinceEvents;
};

} // namespace dw
