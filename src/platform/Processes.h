#pragma once
// Starting other programs and handing folders, pages and addresses to the desktop. Tests replace it
// and look at the command lines.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace dw {

class Processes {
public:
    virtual ~Processes() = default;
    // Opens a folder, a page or a web address with the desktop's default handler.
    virtual bool openWithDesktop(const QUrl& url) = 0;
    // Starts a program (no shell; arguments as a list) and waits until it ends or timeoutMs passes,
    // keeping the window painted meanwhile. A program still running after the time-out is stopped.
    // True when the program ran and ended by itself within the time.
    virtual bool runAndWait(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
};

class QtProcesses : public Processes {
public:
    bool openWithDesktop(const QUrl& url) override;
    bool runAndWait(const QString& program, const QStringList& arguments, int timeoutMs) override;
};

} // namespace dw
