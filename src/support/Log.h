#pragma once
// The program's log: one file under the app folder, one line per call. The server-side procedures
// write their progress ("[debug]"), problems ("(warning)") and failures ("(error)") here. A line never
// holds a password or a connect string.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

namespace dw {

class Log {
public:
    // Opens (appends to) the log file, creating its folder. False when it cannot be opened.
    bool open(const QString& path);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    // Writes the time (see logTimeStamp), a blank, the text and a line end; each line of a text of
    // several lines gets the time. Other control characters are written escaped (printableLines), and a
    // caller puts a stored value into a line through printable(), so that its line breaks are too.
    // Never fails towards the caller: with no open file it does nothing
    // (but a capturing log still records the text).
    void WriteLogLine(const QString& text);

    // Tests keep the lines in memory as well.
    void setCapture(bool on) { m_capture = on; }
    const QStringList& captured() const { return m_lines; }
    void clearCaptured() { m_lines.clear(); }

private:
    QFile m_file;
    bool m_capture = false;
    QStringList m_lines;
};

// The time a log line starts with: ISO 8601 local time with milliseconds and the offset from UTC
// (2026-03-29T03:00:00.000+02:00), so lines of runs in other zones or seasons still compare.
QString logTimeStamp(const QDateTime& when);

// The start-up check: a test file in the folder the program writes to can be
// created, written, closed and deleted.
bool bCanCreateFiles(const QString& folder);

} // namespace dw
