#pragma once
// Looking into a message as the test SMTP server received it.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace dw::test {

// The header block as (name, value) pairs in order, folded lines joined.
QList<QPair<QString, QString>> headerFields(const QByteArray& data);

// The first fields a restored voice message must carry, in this order: the server's six headers
// (status always NEW), then Subject, To and From.
struct VoiceHeaders {
    QString importance;
    QString sensitivity;
    QString callerAni;
    QString date;
    QString subject;
    QString to;
    QString from;
};
QList<QPair<QString, QString>> expectedFields(const VoiceHeaders& headers);

struct Attachment {
    QString contentType;
    QString fileName;
    QByteArray bytes; // decoded
};
// The message's first (only) part.
Attachment attachmentOf(const QByteArray& data);

} // namespace dw::test
