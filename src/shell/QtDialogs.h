#pragma once
// The dialog interface drawn by Qt Widgets: message boxes and the file dialog.

#include "platform/Dialogs.h"

class QWidget;

namespace dw {

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    MsgAnswer message(const QString& text, MsgButtons buttons, const QString& title) override;
    QString openFile(const OpenFileRequest& request) override;

private:
    QWidget* m_parent;
};

} // namespace dw
