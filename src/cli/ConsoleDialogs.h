#pragma once
// dredgewell-cli's message boxes: each one becomes a line on a stream, and a question is answered No
// (or Cancel), never Yes; there is no file dialog.

#include "platform/Dialogs.h"

#include <QTextStream>

namespace dw {

class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(QTextStream& err) : m_err(err) {}
    MsgAnswer message(const QString& text, MsgButtons buttons, const QString& title) override;
    QString openFile(const OpenFileRequest&) override { return QString(); }

private:
    QTextStream& m_err;
};

} // namespace dw
