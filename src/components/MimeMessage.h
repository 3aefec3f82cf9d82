#pragma once
// Building a MIME e-mail that carries voice audio (GMime): the SMTP submission of a restored message
// and the sample-backup generator use it.
//
//   MimeMessage m;
//   m.appendHeader("Importance", "High");       // headers are written in the order appended
//   m.setSubject("Voice message");               // non-ASCII text becomes RFC 2047 encoded words
//   m.addTo("Ann Smith", "ann@example.com");
//   m.setSender("bob@example.com");              // the From line
//   if (!m.addWavFile(path)) log(m.lastError());
//   QByteArray text = m.toBytes();                // CRLF line ends, ready for SMTP
//
// With audio the body is multipart/mixed, one audio/wav part per file (base64, with its file name);
// without audio the body is empty. No Date or Message-Id header is written unless appended. The same
// calls always give the same text (the part boundary is fixed).

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeMultipart GMimeMultipart;

namespace dw {

class MimeMessage {
public:
    MimeMessage();
    ~MimeMessage();
    MimeMessage(const MimeMessage&) = delete;
    MimeMessage& operator=(const MimeMessage&) = delete;

    // An ASCII value is written exactly as given, on one line (quotes, dates, addresses stay as they
    // are); other text becomes RFC 2047 encoded words.
    void appendHeader(const QString& name, const QString& value);
    // Gives the header this value in the place of its first occurrence (dropping any further ones);
    // appended when the message has none. Written as appendHeader writes it.
    void setHeader(const QString& name, const QString& value);

    void setSubject(const QString& subject);
    QString subject() const;
    // Adds a To recipient; the display name may be empty.
    void addTo(const QString& displayName, const QString& address);
    // Address of the To recipient at index; "" when there is none.
    QString toAddress(int index) const;
    // Replaces the From line.
    void setSender(const QString& address, const QString& displayName = {});
    QString sender() const;

    // Attaches the file as an audio/wav part named after the file. False when it cannot be read;
    // lastError() then says why and the message is unchanged.
    bool addWavFile(const QString& path);
    void addWav(const QByteArray& bytes, const QString& fileName);
    QString lastError() const { return m_lastError; }

    // The whole message with CRLF line ends, the last line ended too.
    QByteArray toBytes() const;

private:
    struct Unref {
        void operator()(void* object) const;
    };
    std::unique_ptr<GMimeMessage, Unref> m_message;
    GMimeMultipart* m_parts = nullptr; // owned by m_message once attached
    QString m_lastError;
};

} // namespace dw
