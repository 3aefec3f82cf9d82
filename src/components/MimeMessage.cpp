/*
 * Wraps a GMime message for building voice-mail e-mails. Headers, subject, To and From mailboxes
 * are set on the owned message, and WAV data is added as base64 audio/wav parts under one
 * multipart/mixed body made when first needed. toBytes serialises the whole with CRLF line ends.
 * Header values that are plain ASCII are written raw, so their text survives unchanged.
 */
#include "components/MimeMessage.h"

#include "components/GMimeLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <gmime/gmime.h>

namespace dw {

namespace {

// Deleter that lets a unique_ptr free the format options when toBytes returns.
struct FormatOptionsFree {
    void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};

InternetAddressMailbox* mailboxAt(InternetAddressList* list, int index)
{
    // Null for a missing list, an index outside 0..length-1, or an entry that is a group rather
    // than a single mailbox.
    if (!list || index < 0 || index >= internet_address_list_length(list))
        return nullptr;
    InternetAddress* address = internet_address_list_get_address(list, index);
    return INTERNET_ADDRESS_IS_MAILBOX(address) ? INTERNET_ADDRESS_MAILBOX(address) : nullptr;
}

QString addressAt(InternetAddressList* list, int index)
{
    InternetAddressMailbox* mailbox = mailboxAt(list, index);
    return mailbox ? QString::fromUtf8(internet_address_mailbox_get_addr(mailbox)) : QString();
}

} // namespace

// Drops the reference m_message holds when the message is destroyed.
void MimeMessage::Unref::operator()(void* object) const
{
    g_object_unref(object);
}

MimeMessage::MimeMessage()
{
    ensureGMime();
    // FALSE: no headers made up front, so they are written in the order they are appended.
    m_message.reset(g_mime_message_new(FALSE));
}

MimeMessage::~MimeMessage() = default;

namespace {

// GMime would write address headers in its own form ("Ann Smith" <a@b> loses its quotes); the reader
// of these messages relies on the exact text, so ASCII values go out as given.
void writeAsciiAsGiven(GMimeHeader* header, const QByteArray& utf8)
{
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && uchar(c) < 0x80 && c != '\r' && c != '\n';
    // Any byte of 0x80 or more, CR or LF keeps GMime's encoded form. The raw value carries its own
    // leading space and ending newline, e.g. the value Ann <a@b> is stored as a space, Ann <a@b>
    // and a newline.
    if (ascii && header)
        g_mime_header_set_raw_value(header, (" " + utf8 + "\n").constData());
}

} // namespace

void MimeMessage::appendHeader(const QString& name, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    GMimeObject* object = GMIME_OBJECT(m_message.get());
    g_mime_object_append_header(object, name.toUtf8().constData(), utf8.constData(), "utf-8");
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    // The header just appended is the last one, at count - 1, which is at least 0 after the
    // append.
    writeAsciiAsGiven(g_mime_header_list_get_header_at(headers, g_mime_header_list_get_count(headers) - 1), utf8);
}

void MimeMessage::setHeader(const QString& name, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    const QByteArray key = name.toUtf8();
    GMimeObject* object = GMIME_OBJECT(m_message.get());
    g_mime_object_set_header(object, key.constData(), utf8.constData(), "utf-8");
    // Lookup by name finds the header set_header left in place, so the raw text goes to that one.
    writeAsciiAsGiven(g_mime_header_list_get_header(g_mime_object_get_header_list(object), key.constData()), utf8);
}

void MimeMessage::setSubject(const QString& subject)
{
    g_mime_message_set_subject(m_message.get(), subject.toUtf8().constData(), "utf-8");
}

QString MimeMessage::subject() const
{
    return QString::fromUtf8(g_mime_message_get_subject(m_message.get()));
}

void MimeMessage::addTo(const QString& displayName, const QString& address)
{
    g_mime_message_add_mailbox(m_message.get(), GMIME_ADDRESS_TYPE_TO, displayName.toUtf8().constData(),
                               address.toUtf8().constData());
}

QString MimeMessage::toAddress(int index) const
{
    return addressAt(g_mime_message_get_to(m_message.get()), index);
}

void MimeMessage::setSender(const QString& address, const QString& displayName)
{
    // Cleared first so the new mailbox replaces every earlier From entry instead of joining them.
    internet_address_list_clear(g_mime_message_get_from(m_message.get()));
    g_mime_message_add_mailbox(m_message.get(), GMIME_ADDRESS_TYPE_FROM, displayName.toUtf8().constData(),
                               address.toUtf8().constData());
}

QString MimeMessage::sender() const
{
    return addressAt(g_mime_message_get_from(m_message.get()), 0);
}

bool MimeMessage::addWavFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll can fail after a successful open; checking here keeps a partial file from being
    // attached.
    if (file.error() != QFileDevice::NoError) {
        m_lastError = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    addWav(bytes, QFileInfo(path).fileName());
    return true;
}

void MimeMessage::addWav(const QByteArray& bytes, const QString& fileName)
{
    // The multipart body is made on the first audio part only, so a message without audio keeps an
    // empty body.
    if (!m_parts) {
        const GObjectPtr<GMimeMultipart> parts(g_mime_multipart_new_with_subtype("mixed"));
        m_parts = parts.get();
        // Fixed, so that the same message always gives the same text; base64 lines never hold "=-",
        // so the boundary cannot occur inside a part.
        g_mime_multipart_set_boundary(m_parts, "=-dredgewell-voice-message-part");
        g_mime_message_set_mime_part(m_message.get(), GMIME_OBJECT(m_parts)); // the message holds it now
    }
    const GObjectPtr<GMimePart> part(g_mime_part_new_with_type("audio", "wav"));
    const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    const GObjectPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), content.get());
    // Set explicitly so the WAV is always base64 rather than whatever encoding GMime would pick
    // for the data.
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_filename(part.get(), fileName.toUtf8().constData());
    g_mime_multipart_add(m_parts, GMIME_OBJECT(part.get()));
}

QByteArray MimeMessage::toBytes() const
{
    const std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> options(g_mime_format_options_new());
    g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
    char* text = g_mime_object_to_string(GMIME_OBJECT(m_message.get()), options.get());
    QByteArray bytes(text);
    g_free(text);
    // A message whose last line lacks an ending, such as one with an empty body, gets a final
    // CRLF.
    if (!bytes.endsWith("\r\n"))
        bytes += "\r\n";
    return bytes;
}

} // namespace dw
