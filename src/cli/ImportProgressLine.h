#pragma once
// The import's progress on a terminal: one line on standard error, rewritten in place, with the
// records read, how far through the dump the import is, the speed and the time left. Redrawn at most
// every RedrawIntervalMs so that a fast import spends its time importing.

#include "import/DumpReader.h"

#include <QTextStream>

#include <functional>
#include <memory>

namespace dw {

class ImportProgressLine : public DumpProgress {
public:
    static constexpr qint64 RedrawIntervalMs = 100;
    // Milliseconds since any fixed point; tests pass their own.
    using Clock = std::function<qint64()>;

    explicit ImportProgressLine(QTextStream& err, Clock clock = {});
    // Shows the last state and ends the line, so that what follows starts on a line of its own.
    ~ImportProgressLine() override;
    ImportProgressLine(const ImportProgressLine&) = delete;
    ImportProgressLine& operator=(const ImportProgressLine&) = delete;

    void recordsProcessed(int recordCount) override;
    void bytesRead(qint64 done, qint64 total) override;

private:
    void redraw(bool always);
    QString text(qint64 now) const;

    QTextStream& m_err;
    Clock m_clock;
    // The dump is first taken out of the backup, then read: the bytes start again from 0 when the
    // reading begins, and so do the speed and the time left.
    bool m_reading = false;
    int m_records = 0;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_stageStart = -1;
    qint64 m_lastDrawn = -1;
    int m_shownLength = 0;
};

// The import's progress on err: an ImportProgressLine on a terminal, else a plain line every 40
// records ("Loading data: N records processed."), so that a pipe or a log file gets whole lines.
std::unique_ptr<DumpProgress> importProgressFor(QTextStream& err);

// Whether the stream writes to a terminal.
bool isTerminal(const QTextStream& stream);

} // namespace dw
