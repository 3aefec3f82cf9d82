/*
 * Reads a message saved by the test SMTP server. headerFields splits the header block into ordered
 * name/value pairs, expectedFields lists the headers a restored voice message should have, and
 * attachmentOf uses GMime to decode the message's first part. The three functions work
 * independently of each other.
 */
#include "ReceivedMessage.h"

#include "components/GMimeLibrary.h"

#include <gmime/gmime.h>

#include <memory>

namespace dw::test {

namespace {
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
} // namespace

QList<QPair<QString, QString>> headerFields(const QByteArray& data)
{
    // The header block ends at the first empty line, which is CR LF CR LF.
    const QByteArray block = data.left(data.indexOf("\r\n\r\n"));
    QList<QPair<QString, QString>> fields;
    for (const QByteArray& line : block.split('\n')) {
        const QString text = QString::fromUtf8(line).chopped(line.endsWith('\r') ? 1 : 0);
        // A line that starts with a space or a tab continues the field before it and is added with
        // one space. So "Subject: a" followed by " b" gives ("Subject", "a b"); a continuation
        // line that comes before any field becomes a field of its own.
        if ((text.startsWith(QLatin1Char(' ')) || text.startsWith(QLatin1Char('\t'))) && !fields.isEmpty())
            fields.last().second += QLatin1Char(' ') + text.trimmed();
        else
            fields.append({text.section(QLatin1Char(':'), 0, 0), text.section(QLatin1Char(':'), 1).trimmed()});
    }
    return fields;
}

QList<QPair<QString, QString>> expectedFields(const VoiceHeaders& h)
{
    return {{"X-VelvoxSonara-Status", "NEW"},     {"Importance", h.importance},
            {"Sensitivity", h.sensitivity},        {"X-VelvoxSonara-CallerANI", h.callerAni},
            {"X-VelvoxSonara-MessageType", "Voice"}, {"Date", h.date},
            {"Subject", h.subject},                {"To", h.to},
            {"From", h.from}};
}

Attachment attachmentOf(const QByteArray& data)
{
    // GMime must be set up before any of its calls; the unique_ptrs release the stream, the parser
    // and the message however the function returns.
    ensureGMime();
    std::unique_ptr<GMimeStream, GObjectUnref> stream(g_mime_stream_mem_new_with_buffer(data.constData(), data.size()));
    std::unique_ptr<GMimeParser, GObjectUnref> parser(g_mime_parser_new_with_stream(stream.get()));
    std::unique_ptr<GMimeMessage, GObjectUnref> message(g_mime_parser_construct_message(parser.get(), nullptr));
    Attachment result;
    // If the message cannot be parsed, or its first part is itself a multipart, the result is an
    // empty Attachment.
    if (!message)
        return result;
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    GMimeObject* part = GMIME_IS_MULTIPART(body) ? g_mime_multipart_get_part(GMIME_MULTIPART(body), 0) : body;
    if (!GMIME_IS_PART(part))
        return result;
    std::unique_ptr<char, decltype(&g_free)> type(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part)),
                                                  &g_free);
    result.contentType = QString::fromUtf8(type.get());
    result.fileName = QString::fromUtf8(g_mime_part_get_filename(GMIME_PART(part)));
    std::unique_ptr<GMimeStream, GObjectUnref> decoded(g_mime_stream_mem_new());
    // Writing the data wrapper into a memory stream undoes the content transfer encoding. The
    // bytes are copied out before the stream is released.
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), decoded.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
    result.bytes = QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
    return result;
}

} // namespace dw::test
