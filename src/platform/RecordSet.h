#pragma once
// A record set as the program reads it: named, typed fields and rows held in memory (the stores and the
// directory database are both read with client-side cursors, which fetch every row at open).

#include <QString>
#include <QVariant>
#include <QVector>

namespace dw {

// Field type codes in the ADO numbering, which the grid fill's per-type rules are written in.
namespace AdoType {
enum : int {
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Date = 7,
    BSTR = 8,
    Boolean = 11,
    TinyInt = 16,
    BigInt = 20,
    Guid = 72,
    Binary = 128,
    Char = 129,
    WChar = 130,
    Numeric = 131,
    DBDate = 133,
    DBTime = 134,
    DBTimeStamp = 135,
    VarChar = 200,
    LongVarChar = 201,
    VarWChar = 202,
    LongVarWChar = 203,
    VarBinary = 204,
    LongVarBinary = 205,
};
}

struct RecordField {
    QString name;
    int type = AdoType::VarWChar;
};

class RecordSet {
public:
    RecordSet() = default;
    RecordSet(QVector<RecordField> fields, QVector<QVector<QVariant>> rows);

    bool isOpen() const { return m_open; } // State == 1
    void close();

    int fieldCount() const { return int(m_fields.size()); }
    const RecordField& field(int i) const { return m_fields.at(i); }
    // Index of a field by name, without regard to letter case; -1 when there is none.
    int fieldIndex(const QString& name) const;

    int recordCount() const { return int(m_rows.size()); }
    // False (and EOF) when there are no records.
    bool moveFirst();
    void moveNext();
    bool eof() const { return m_position >= m_rows.size(); }

    // Value of a field of the current record; a null QVariant for NULL. Throws Failure at EOF or for
    // an unknown field.
    QVariant value(int i) const;
    QVariant value(const QString& name) const;

    void appendRow(QVector<QVariant> row) { m_rows.append(std::move(row)); }

private:
    QVector<RecordField> m_fields;
    QVector<QVector<QVariant>> m_rows;
    qsizetype m_position = 0;
    bool m_open = false;
};

} // namespace dw
