#include "components/HeaderFields.h"

#include "components/EmailMessage.h"
#include "components/MailDate.h"

#include <array>
#include <cstring>

namespace dw {

namespace {

// A field name as the header format has it: printable ASCII without blanks and colons.
bool isNameChar(char c)
{
    return c > ' ' && c < 127 && c != ':';
}

// The bytes that every reading takes alike: printable ASCII, blanks and the line ends.
constexpr std::array<bool, 256> PlainByte = [] {
    std::array<bool, 256> plain{};
    for (int c = ' '; c < 127; ++c)
        plain[size_t(c)] = true;
    plain['\t'] = plain['\n'] = plain['\r'] = true;
    return plain;
}();

// Whether the block holds plain bytes only, every CR ending a line.
bool plainBytes(QByteArrayView block)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const qsizetype size = block.size();
    bool plain = true;
    for (qsizetype i = 0; i < size; ++i)
        plain &= PlainByte[bytes[i]];
    if (!plain)
        return false;
    for (qsizetype i = block.indexOf('\r'); i >= 0; i = block.indexOf('\r', i + 1))
        if (i + 1 >= size || block[i + 1] != '\n')
            return false; // a CR that ends no line
    return true;
}

// Whether the block has the start of a base64 encoded word ("?B?", "?b?"), the only kind
// padEncodedWords changes.
bool hasBase64Word(QByteArrayView block)
{
    for (qsizetype i = block.indexOf('?'); i >= 0 && i + 2 < block.size(); i = block.indexOf('?', i + 1))
        if ((block[i + 1] == 'B' || block[i + 1] == 'b') && block[i + 2] == '?')
            return true;
    return false;
}

// A value without line ends and encoded words: header() gives it as written, trimmed.
bool literalValue(QByteArrayView value)
{
    for (const char c : value)
        if (c < ' ')
            return false;
    return !value.contains("=?");
}

bool isAddressChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_' || c == '+';
}

// "local@domain" of letters, digits and ".-_+", no dot at either end of a part and none doubled.
bool plainAddress(QByteArrayView address)
{
    const qsizetype at = address.indexOf('@');
    if (at <= 0 || at + 1 >= address.size() || address.indexOf('@', at + 1) >= 0)
        return false;
    for (const QByteArrayView part : {address.first(at), address.sliced(at + 1)}) {
        if (part.front() == '.' || part.back() == '.' || part.contains(".."))
            return false;
        for (const char c : part)
            if (!isAddressChar(c))
                return false;
    }
    return true;
}

// A quoted name of words of letters, digits and ".-_'", one blank between them.
bool plainName(QByteArrayView name)
{
    if (name.isEmpty() || name.front() == ' ' || name.back() == ' ' || name.contains("  "))
        return false;
    for (const char c : name)
        if (!isAddressChar(c) && c != ' ' && c != '\'')
            return false;
    return !name.contains("=?");
}

int hexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A quoted name of one encoded word "=?UTF-8?Q?...?=", as the server writes a name beyond ASCII:
// letters, digits, "_" and "=XX" bytes (upper-case hex), whose UTF-8 text is words of letters, digits
// and ".-'" with one blank between them.
bool encodedWordName(QByteArrayView quoted, QString& name)
{
    const QByteArrayView start("=?UTF-8?Q?");
    if (!quoted.startsWith(start) || !quoted.endsWith("?=") || quoted.size() <= start.size() + 2)
        return false;
    const QByteArrayView payload = quoted.sliced(start.size(), quoted.size() - start.size() - 2);
    QByteArray bytes;
    bytes.reserve(payload.size());
    for (qsizetype i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        if (c == '_') {
            bytes.append(' ');
        } else if (c == '=') {
            const int high = i + 2 < payload.size() ? hexValue(payload[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(payload[i + 2]) : -1;
            if (low < 0)
                return false;
            bytes.append(char(high * 16 + low));
            i += 2;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            bytes.append(c);
        } else {
            return false;
        }
    }
    const QString decoded = QString::fromUtf8(bytes);
    if (decoded.front() == u' ' || decoded.back() == u' ' || decoded.contains(QLatin1String("  ")))
        return false;
    for (const QChar c : decoded)
        if (!c.isLetterOrNumber() && c != u' ' && c != u'.' && c != u'-' && c != u'\'')
            return false;
    name = decoded;
    return true;
}

// The server's own From values, "Name" <address> and a bare address, read as the address parser
// reads them; false for every other shape.
bool plainSender(QByteArrayView from, QString& name, QString& address)
{
    if (plainAddress(from)) {
        name.clear();
        address = QString::fromLatin1(from);
        return true;
    }
    const qsizetype close = from.indexOf("\" <");
    if (!from.startsWith('"') || close < 1 || !from.endsWith('>'))
        return false;
    const QByteArrayView quoted = from.sliced(1, close - 1);
    const QByteArrayView angled = from.sliced(close + 3, from.size() - close - 4);
    if (!plainAddress(angled))
        return false;
    if (plainName(quoted))
        name = QString::fromLatin1(quoted);
    else if (!encodedWordName(quoted, name))
        return false;
    address = QString::fromLatin1(angled);
    return true;
}

} // namespace

bool HeaderFields::load(QByteArrayView text)
{
    m_fields.clear();
    const QByteArrayView block = headerBlock(text);
    if (block.isEmpty() || block.front() == ' ' || block.front() == '\t' || !plainBytes(block))
        return false;
    QByteArrayView fields = block;
    if (hasBase64Word(block)) {
        m_padded = block.toByteArray();
        padEncodedWords(m_padded);
        fields = m_padded;
    }
    const char* data = fields.data();
    const qsizetype size = fields.size();
    qsizetype lineStart = 0;
    while (lineStart < size) {
        const char* feed = static_cast<const char*>(std::memchr(data + lineStart, '\n', size_t(size - lineStart)));
        const qsizetype lineEnd = feed ? feed - data + 1 : size;
        qsizetype contentEnd = lineEnd;
        while (contentEnd > lineStart && (data[contentEnd - 1] == '\n' || data[contentEnd - 1] == '\r'))
            --contentEnd;
        if (data[lineStart] == ' ' || data[lineStart] == '\t') {
            // A continuation line: blank alone, it is read differently by different parsers.
            qsizetype c = lineStart;
            while (c < contentEnd && (data[c] == ' ' || data[c] == '\t'))
                ++c;
            if (c == contentEnd)
                return false;
            Field& field = m_fields.back();
            field.value = QByteArrayView(field.value.data(), data + contentEnd - field.value.data());
            field.folded = true;
        } else {
            qsizetype colon = lineStart;
            while (colon < contentEnd && isNameChar(data[colon]))
                ++colon;
            if (colon == lineStart || colon >= contentEnd || data[colon] != ':')
                return false;
            m_fields.push_back({QByteArrayView(data + lineStart, colon - lineStart),
                                QByteArrayView(data + colon + 1, contentEnd - colon - 1), false});
        }
        // The parser is given each field cut to MaxHeaderFieldBytes: a longer one is left to it.
        const Field& field = m_fields.back();
        if (data + contentEnd - field.name.data() + 2 > MaxHeaderFieldBytes)
            return false;
        lineStart = lineEnd;
    }
    const QByteArray from = raw("From");
    if (!plainSender(from, m_fromName, m_fromAddress))
        parseSender(from, m_fromName, m_fromAddress);
    return true;
}

const HeaderFields::Field* HeaderFields::find(const char* name) const
{
    const QByteArrayView wanted(name);
    for (const Field& field : m_fields)
        if (field.name.size() == wanted.size() && field.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

QByteArray HeaderFields::raw(const char* name) const
{
    const Field* field = find(name);
    if (!field)
        return QByteArray();
    QByteArray value = field->value.toByteArray();
    if (field->folded)
        value.replace("\r\n", "").replace('\n', "");
    return value.trimmed();
}

QString HeaderFields::header(const char* name) const
{
    const Field* field = find(name);
    if (!field)
        return QString();
    if (!field->folded && literalValue(field->value))
        return QString::fromLatin1(field->value).trimmed();
    return decodedHeaderValue(field->value.toByteArray());
}

QString HeaderFields::rawHeader(const char* name) const
{
    return QString::fromLatin1(raw(name));
}

QDateTime HeaderFields::dateUtc() const
{
    return parseMailDate(raw("Date"));
}

} // namespace dw
