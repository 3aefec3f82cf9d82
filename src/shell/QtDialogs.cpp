/*
 * Draws the Dialogs interface with Qt Widgets. message maps the caller's button set onto a
 * QMessageBox and its answer back, and openFile rewrites a one-pair filter into Qt's form before
 * showing the file dialog. Both dialogs are parented on the widget given to the constructor or to
 * setParent.
 */
#include "shell/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace dw {

MsgAnswer QtDialogs::message(const QString& text, MsgButtons buttons, const QString& title)
{
    QMessageBox box(m_parent);
    // An empty title falls back to the program's name.
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Dredgewell") : title);
    box.setText(text);
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // A busy pointer set by long work must not hide the box's buttons.
    const bool busy = QApplication::overrideCursor() != nullptr;
    // The arrow is pushed only over an override that is already active, and popped after exec, so
    // the override stack ends as it began.
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    switch (answer) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    // A box without a Cancel button still maps any other result onto one of its own buttons: YesNo
    // gives No, Ok gives Ok.
    default: // Cancel, or the box closed by Escape
        return buttons == MsgButtons::YesNo ? MsgAnswer::No
             : buttons == MsgButtons::Ok    ? MsgAnswer::Ok
                                            : MsgAnswer::Cancel;
    }
}

QString QtDialogs::openFile(const OpenFileRequest& request)
{
    // "Name | *.ext" becomes Qt's "Name (*.ext)".
    QString filter = request.filter;
    // Only the first bar splits the filter: "Backups | *.bak" becomes "Backups (*.bak)"; a filter
    // without a bar passes unchanged.
    const int bar = filter.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        filter = filter.left(bar).trimmed() + QStringLiteral(" (") + filter.mid(bar + 1).trimmed() + QLatin1Char(')');
    return QFileDialog::getOpenFileName(m_parent, request.title, request.folder, filter);
}

} // namespace dw
