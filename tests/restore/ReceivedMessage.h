#pragma once
// Looking into a message as the test SMTP server received it.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace dw::test {

// The header block as (name, value) pairs in order, folded lines joined.
QList<QPair<QString, QString>> headerFields(const QByteArray& data);

struct Attachment {
    QString contentType;
    QString fileName;
    QByteArray bytes; // decoded
};
// The message's first (only) part.
Attachment attachmentOf(const QByteArray& data);

} // namespace dw::test
