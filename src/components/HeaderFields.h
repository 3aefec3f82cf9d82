#pragma once
// The header fields the import reads, taken from a message's header block without building a message
// object: the block is split into fields once, and a value is decoded only when it is asked for. The
// answers are EmailMessage's, which stays the reference: a block of a shape whose reading could
// differ in any detail (8-bit bytes, NUL bytes, a lone CR, a line that is no header field, a field
// longer than MaxHeaderFieldBytes, a folded field the import reads) is left to it.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <vector>

namespace dw {

class HeaderFields {
public:
    // Splits the header block of text (as EmailMessage::loadHeaders takes it); false when the block
    // has a shape only EmailMessage reads right. The fields are read from text itself, which must
    // outlive their use.
    bool load(QByteArrayView text);

    // The same answers as EmailMessage's getters of the same names.
    QString header(const char* name) const;
    QString rawHeader(const char* name) const;
    QString fromAddress() const { return m_fromAddress; }
    QString fromName() const { return m_fromName; }
    QString subject() const { return header("Subject"); }
    QDateTime dateUtc() const;

private:
    struct Field {
        QByteArrayView name;
        QByteArrayView value; // after the colon, up to the line end
        bool folded;
    };
    // The first field of that name (letter case ignored); null when there is none.
    const Field* find(const char* name) const;
    // Its raw value as EmailMessage reads it: surrounding whitespace removed.
    QByteArray raw(const char* name) const;

    QByteArray m_padded; // a block whose encoded words the parser would read padded, padded
    std::vector<Field> m_fields;
    QString m_fromAddress;
    QString m_fromName;
};

} // namespace dw
