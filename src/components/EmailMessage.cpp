/*
 * Parses only the header block of a stored message with GMime and answers header values from it.
 * loadHeaders cuts the text at the first empty line and drops leading blanks. parserInput then
 * bounds each field and leaves out NULs, and unpadded base64 encoded words are padded. The message
 * is built with shared parser options that fall back to windows-1252 for bytes that are not UTF-8.
 * The sender is parsed once, at load time; the other getters read the parsed message, and all of
 * them answer empty after a failed load.
 */
#include "components/EmailMessage.h"

#include "components/MailDate.h"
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
    // Built once, on first call, after GMime is initialised; the static owner frees the options at
    // exit.
    static const std::unique_ptr<GMimeParserOptions, ParserOptionsFree> options = [] {
        ensureGMime();
        std::unique_ptr<GMimeParserOptions, ParserOptionsFree> made(g_mime_parser_options_new());
        const char* charsets[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(made.get(), charsets);
        return made;
    }();
    return options.get();
}

GMimeHeader* findHeader(GMimeMessage* message, const char* name)
{
    // A failed load leaves no message, so every getter that looks up a header answers empty.
    if (!message)
        return nullptr;
    return g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message)), name);
}

// The first header of that name as written, unfolded, surrounding whitespace removed.
QByteArray rawValue(GMimeMessage* message, const char* name)
{
    GMimeHeader* found = findHeader(message, name);
    const char* raw = found ? g_mime_header_get_raw_value(found) : nullptr;
    if (!raw)
        return QByteArray();
    // Removing only the line breaks keeps the blank that starts each continuation line, so a fold
    // of CRLF and a space becomes one space.
    QByteArray unfolded(raw);
    return unfolded.replace("\r\n", "").replace('\n', "").trimmed();
}

bool isBase64(char c)
{
    // This is the base64 alphabet without '=', so a payload that already carries padding counts as
    // not plain and is left alone.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

void padEncodedWords(QByteArray& block)
{
    qsizetype start = 0;
    while ((start = block.indexOf("=?", start)) >= 0) {
        const qsizetype charsetEnd = block.indexOf('?', start + 2);
        if (charsetEnd < 0)
            return;
        // Only B encoding is padded. For a Q word or a stray "=?", the scan resumes at the '?'
        // that ended the charset.
        if (charsetEnd + 2 >= block.size() || (block[charsetEnd + 1] != 'B' && block[charsetEnd + 1] != 'b')
            || block[charsetEnd + 2] != '?') {
            start = charsetEnd;
            continue;
        }
        const qsizetype payload = charsetEnd + 3;
        const qsizetype end = block.indexOf("?=", payload);
        if (end < 0)
            return;
        const qsizetype length = end - payload;
        bool plain = true;
        for (qsizetype i = payload; i < end && plain; ++i)
            plain = isBase64(block[i]);
        // A remainder of 2 or 3 gets 2 or 1 '=': a 10-character payload gets "==" and becomes 12.
        // A remainder of 1 cannot be completed by padding and is left as it is.
        if (plain && length % 4 >= 2)
            block.insert(end, 4 - length % 4, '=');
        // The insertion moved the terminator, so it is found again from the payload, and the scan
        // continues after it.
        start = block.indexOf("?=", payload) + 2;
    }
}

namespace {

// "MAILER DAEMON <>": a name with an empty address, which the address parser refuses as a whole.
QString nameBeforeEmptyAddress(const QByteArray& value)
{
    // Only a value that ends in an empty address qualifies; anything else yields no name.
    if (!value.endsWith("<>") && !value.endsWith("< >"))
        return QString();
    QByteArray phrase = value.left(value.lastIndexOf('<')).trimmed();
    // A quoted phrase loses its outer quotes and has its escaped quotes unescaped before the
    // encoded words in it are decoded.
    if (phrase.size() >= 2 && phrase.startsWith('"') && phrase.endsWith('"'))
        phrase = phrase.mid(1, phrase.size() - 2).replace("\\\"", "\"");
    char* decoded = g_mime_utils_header_decode_phrase(parserOptions(), phrase.constData());
    const QString name = QString::fromUtf8(decoded).trimmed();
    g_free(decoded);
    return name;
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
        // An empty line is a bare LF or a lone CR before it. The block ends before that line, so
        // "A: 1" CRLF CRLF "body" gives its first 6 bytes.
        if (length == 0 || (length == 1 && text[lineStart] == '\r'))
            return text.first(lineStart);
        lineStart = lineEnd + 1;
    }
    // When there is no empty line, or the last line has no LF, the whole text is the block.
    return text;
}

QString decodeHeaderBytes(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // One invalid byte sends the whole text to fromAnsi; the two decodings are never mixed.
    return fromAnsi(bytes.toByteArray());
}

QByteArray parserInput(QByteArrayView block)
{
    QByteArray input;
    input.reserve(block.size() + 4);
    qsizetype fieldBytes = 0; // of the header field being copied, continuation lines included
    qsizetype lineStart = 0;
    while (lineStart < block.size()) {
        qsizetype lineEnd = block.indexOf('\n', lineStart);
        lineEnd = lineEnd < 0 ? block.size() : lineEnd + 1;
        const bool continuation = block[lineStart] == ' ' || block[lineStart] == '\t';
        if (!continuation)
            fieldBytes = 0;
        // Each line is limited by what is left of its field's budget. Once a field has used
        // MaxHeaderFieldBytes, its later continuation lines are dropped whole. A 1500-byte From
        // line keeps 1024 bytes and gets a CRLF.
        const qsizetype keep = qMin(lineEnd - lineStart, MaxHeaderFieldBytes - fieldBytes);
        if (keep > 0) {
            for (const char c : block.sliced(lineStart, keep))
                if (c != '\0') // a NUL would end the value for the parser
                    input.append(c);
            fieldBytes += keep;
            if (keep < lineEnd - lineStart) // the line was cut: it still needs its end
                input.append("\r\n");
        }
        lineStart = lineEnd;
    }
    // The parser needs the empty line that ends the header block.
    if (!input.isEmpty() && !input.endsWith('\n'))
        input.append("\r\n");
    // An empty block yields only the closing empty line.
    input.append("\r\n");
    return input;
}

bool EmailMessage::loadHeaders(QByteArrayView text)
{
    // These are cleared first, so a failed load leaves no values from an earlier message.
    m_message.reset();
    m_fromAddress.clear();
    m_fromName.clear();
    QByteArrayView block = headerBlock(text);
    // A header block whose first line starts with a blank (a common defect) would be refused as a whole:
    // the blanks go, and the headers are read as they stand.
    while (!block.isEmpty() && (block.front() == ' ' || block.front() == '\t' || block.front() == '\r'
                                || block.front() == '\n'))
        block = block.sliced(1);
    QByteArray input = parserInput(block);
    // Padding is only needed where an encoded word ends.
    if (input.contains("?="))
        padEncodedWords(input);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(input.constData(), size_t(input.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    m_message.reset(g_mime_parser_construct_message(parser.get(), parserOptions()));
    if (!m_message)
        return false;
    // The first mailbox of the first From header.
    parseSender(rawValue(m_message.get(), "From"), m_fromName, m_fromAddress);
    return true;
}

void parseSender(const QByteArray& from, QString& name, QString& address)
{
    name.clear();
    address.clear();
    if (from.isEmpty())
        return;
    GObjectPtr<InternetAddressList> list(internet_address_list_parse(parserOptions(), from.constData()));
    InternetAddress* first =
        list && internet_address_list_length(list.get()) > 0 ? internet_address_list_get_address(list.get(), 0) : nullptr;
    // When the first address is missing or is a group rather than a mailbox, the address stays
    // empty, and only a name before "<>" can be recovered.
    if (!first || !INTERNET_ADDRESS_IS_MAILBOX(first)) {
        name = nameBeforeEmptyAddress(from);
        return;
    }
    const char* phrase = internet_address_get_name(first);
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first));
    name = phrase ? QString::fromUtf8(phrase) : QString();
    address = addr ? QString::fromUtf8(addr) : QString();
}

QString decodedHeaderValue(const QByteArray& raw)
{
    // The value is unfolded first and then its encoded words are decoded; both buffers come from
    // GMime and are freed with g_free.
    char* unfolded = g_mime_utils_header_unfold(raw.constData());
    char* decoded = g_mime_utils_header_decode_text(parserOptions(), unfolded);
    const QString value = QString::fromUtf8(decoded).trimmed();
    g_free(decoded);
    g_free(unfolded);
    return value;
}

QString EmailMessage::header(const char* name) const
{
    GMimeHeader* found = findHeader(m_message.get(), name);
    // GMime's decoded value of the first header of that name.
    const char* value = found ? g_mime_header_get_value(found) : nullptr;
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

QString EmailMessage::rawHeader(const char* name) const
{
    return decodeHeaderBytes(rawValue(m_message.get(), name));
}

QString EmailMessage::fromAddress() const
{
    return m_fromAddress;
}

QString EmailMessage::fromName() const
{
    return m_fromName;
}

// Repeated Subject and Date headers: the first counts, as for every other header.
QString EmailMessage::subject() const
{
    return header("Subject");
}

QDateTime EmailMessage::dateUtc() const
{
    return parseMailDate(rawValue(m_message.get(), "Date"));
}

} // namespace dw
