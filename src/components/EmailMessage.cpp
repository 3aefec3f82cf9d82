#include "components/EmailMessage.h"

#include "platform/AnsiCodePage.h"

#include <QStringDecoder>

#include <gmime/gmime.h>

namespace dw {

namespace {

struct ParserOptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

// Header bytes that are not UTF-8 were written in the server's ANSI code page.
GMimeParserOptions* parserOptions()
{
    static const std::unique_ptr<GMimeParserOptions, ParserOptionsFree> options = [] {
        ensureGMime();
        std::unique_ptr<GMimeParserOptions, ParserOptionsFree> made(g_mime_parser_options_new());
        const char* charsets[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(made.get(), charsets);
        return made;
    }();
    return options.get();
}

InternetAddressMailbox* firstSender(GMimeMessage* message)
{
    if (!message)
        return nullptr;
    InternetAddressList* from = g_mime_message_get_from(message);
    if (!from || internet_address_list_length(from) < 1)
        return nullptr;
    InternetAddress* address = internet_address_list_get_address(from, 0);
    return INTERNET_ADDRESS_IS_MAILBOX(address) ? INTERNET_ADDRESS_MAILBOX(address) : nullptr;
}

GMimeHeader* findHeader(GMimeMessage* message, const char* name)
{
    if (!message)
        return nullptr;
    return g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message)), name);
}

} // namespace

EmailMessage::EmailMessage() = default;
EmailMessage::~EmailMessage() = default;

QByteArrayView headerBlock(QByteArrayView text)
{
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        const qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0)
            break;
        const qsizetype length = lineEnd - lineStart;
        if (length == 0 || (length == 1 && text[lineStart] == '\r'))
            return text.first(lineStart);
        lineStart = lineEnd + 1;
    }
    return text;
}

QString decodeHeaderBytes(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromAnsi(bytes.toByteArray());
}

bool EmailMessage::loadHeaders(QByteArrayView text)
{
    m_message.reset();
    const QByteArrayView block = headerBlock(text);
    // The parser needs the empty line that ends the header block.
    QByteArray input;
    input.reserve(block.size() + 4);
    input.append(block);
    input.append("\r\n\r\n");
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(input.constData(), size_t(input.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    m_message.reset(g_mime_parser_construct_message(parser.get(), parserOptions()));
    return m_message != nullptr;
}

QString EmailMessage::header(const char* name) const
{
    GMimeHeader* found = findHeader(m_message.get(), name);
    const char* value = found ? g_mime_header_get_value(found) : nullptr;
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

QString EmailMessage::rawHeader(const char* name) const
{
    GMimeHeader* found = findHeader(m_message.get(), name);
    const char* raw = found ? g_mime_header_get_raw_value(found) : nullptr;
    if (!raw)
        return QString();
    QByteArray unfolded(raw);
    unfolded.replace("\r\n", "").replace('\n', "");
    return decodeHeaderBytes(unfolded.trimmed());
}

QString EmailMessage::fromAddress() const
{
    InternetAddressMailbox* sender = firstSender(m_message.get());
    const char* address = sender ? internet_address_mailbox_get_addr(sender) : nullptr;
    return address ? QString::fromUtf8(address) : QString();
}

QString EmailMessage::fromName() const
{
    InternetAddressMailbox* sender = firstSender(m_message.get());
    const char* name = sender ? internet_address_get_name(INTERNET_ADDRESS(sender)) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

QString EmailMessage::subject() const
{
    const char* subject = m_message ? g_mime_message_get_subject(m_message.get()) : nullptr;
    return subject ? QString::fromUtf8(subject) : QString();
}

QDateTime EmailMessage::dateUtc() const
{
    GDateTime* date = m_message ? g_mime_message_get_date(m_message.get()) : nullptr;
    if (!date)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date), Qt::UTC)
        .addMSecs(g_date_time_get_microsecond(date) / 1000);
}

} // namespace dw
