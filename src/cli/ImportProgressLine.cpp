/*
 * Reports an import's progress on stderr. importProgressFor picks one of two reporters. If the
 * stream's file handle is a terminal, a single line is rewritten in place with a carriage return.
 * Otherwise each records report gets a line of its own and byte counts are ignored. The in-place
 * line shows extraction of the backup until a record count arrives or the byte count falls back. A
 * redraw comes at most every RedrawIntervalMs. The destructor forces a last redraw and ends the
 * line, so the reporter must be destroyed before anything else is written to the stream.
 */
#include "cli/ImportProgressLine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

#include <unistd.h>

namespace dw {

namespace {

// Below an hour the result is m:ss, from an hour on h:mm:ss: 125 gives "2:05", and 3725 gives
// "1:02:05".
QString duration(qint64 seconds)
{
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds >= 3600)
        return QString::number(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':')
             + two(seconds % 60);
    return QString::number(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}

// Where stderr is not a terminal (a pipe, a log file), every 40 records are a line of their own.
class ConsoleProgress : public DumpProgress {
public:
    explicit ConsoleProgress(QTextStream& err) : m_err(err) {}
    void recordsProcessed(int recordCount) override
    {
        m_err << "Loading data: " << recordCount << " records processed." << Qt::endl;
    }
    void bytesRead(qint64, qint64) override {}

private:
    QTextStream& m_err;
};

} // namespace

// Only a stream on a QFile with an open handle can count as a terminal; a string or other device
// never does.
bool isTerminal(const QTextStream& stream)
{
    const auto* file = qobject_cast<const QFile*>(stream.device());
    return file && file->handle() >= 0 && isatty(file->handle());
}

std::unique_ptr<DumpProgress> importProgressFor(QTextStream& err)
{
    if (isTerminal(err))
        return std::make_unique<ImportProgressLine>(err);
    return std::make_unique<ConsoleProgress>(err);
}

// A clock can be injected for tests. Without one, a timer started here is shared into the lambda,
// which keeps it alive.
ImportProgressLine::ImportProgressLine(QTextStream& err, Clock clock) : m_err(err), m_clock(std::move(clock))
{
    if (!m_clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return timer->elapsed(); };
    }
}

// If nothing was ever drawn, nothing is written; otherwise the final state is drawn whatever the
// interval, then a newline.
ImportProgressLine::~ImportProgressLine()
{
    if (m_lastDrawn < 0)
        return;
    redraw(true);
    m_err << Qt::endl;
}

void ImportProgressLine::recordsProcessed(int recordCount)
{
    m_records = recordCount;
    m_reading = true;
    redraw(false);
}

// The first call starts the extraction stage. A later fall in `done` means a new byte count has
// begun, the dump after the backup, so reading starts and the speed clock restarts. `m_reading` is
// set before `m_stageStart` changes.
void ImportProgressLine::bytesRead(qint64 done, qint64 total)
{
    const qint64 now = m_clock();
    if (m_stageStart < 0 || done < m_done) {
        m_reading = m_stageStart >= 0;
        m_stageStart = now;
    }
    m_done = done;
    m_total = total;
    redraw(false);
}

void ImportProgressLine::redraw(bool always)
{
    const qint64 now = m_clock();
    if (!always && m_lastDrawn >= 0 && now - m_lastDrawn < RedrawIntervalMs)
        return;
    m_lastDrawn = now;
    const QString line = text(now);
    // Spaces wipe what a longer line before it left on the screen.
    m_err << '\r' << line << QString(qMax(0, m_shownLength - int(line.size())), QLatin1Char(' '));
    m_err.flush();
    // Kept so the next, possibly shorter, line knows how many spaces it needs.
    m_shownLength = int(line.size());
}

QString ImportProgressLine::text(qint64 now) const
{
    QStringList parts;
    if (m_reading)
        parts << QStringLiteral("Loading data: %1 records").arg(m_records);
    else
        parts << QStringLiteral("Extracting the dump");
    // An unknown total of 0 gives no percentage and avoids dividing by zero.
    if (m_total > 0)
        parts << QStringLiteral("%1% of the %2").arg(qMin<qint64>(100, m_done * 100 / m_total))
                     .arg(m_reading ? QStringLiteral("dump") : QStringLiteral("backup"));
    const qint64 elapsed = m_stageStart < 0 ? 0 : now - m_stageStart;
    // Example: 50,000,000 of 200,000,000 bytes after 10,000 ms gives 5000 bytes per ms, "5.0 MB/s"
    // and "0:30 left".
    if (elapsed > 0 && m_done > 0) {
        const double bytesPerMs = double(m_done) / double(elapsed);
        parts << QStringLiteral("%1 MB/s").arg(bytesPerMs / 1000.0, 0, 'f', 1);
        if (m_total > 0)
            parts << duration(qint64(double(qMax<qint64>(0, m_total - m_done)) / bytesPerMs / 1000.0))
                         + QStringLiteral(" left");
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace dw
