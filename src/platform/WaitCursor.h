#pragma once
// The hourglass over the program's windows while a handler works, restored on every way out. A
// program without windows (the command-line companion, a benchmark) has no cursor to change.

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace dw {

class WaitCursor {
public:
    WaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    const bool m_shown;
};

} // namespace dw
