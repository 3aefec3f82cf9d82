/*
 * Fakes a directory connection. Every query is logged in sent, and it is answered by the first
 * rule added with answer or fail whose text occurs in the statement, compared without regard to
 * case.
 */
#include "FakeDirectoryConnection.h"

namespace dw::test {

RecordSet FakeDirectoryConnection::query(const QString& statement, const QVariantList& params)
{
    // The statement is logged before the open check, so a query made on a closed connection still
    // appears in sent.
    sent.append({statement, params});
    if (!open)
        throw Failure(3709, QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context."));
    // Rules are tried in the order they were added. A rule holds either rows or a failure, and a
    // statement that no rule matches gets an empty record set.
    for (const Rule& rule : m_rules) {
        if (!statement.contains(rule.contains, Qt::CaseInsensitive))
            continue;
        if (rule.failure)
            throw *rule.failure;
        return *rule.rows;
    }
    return RecordSet({}, {});
}

void FakeDirectoryConnection::answer(const QString& contains, const QStringList& fieldNames,
                                     const QList<QVariantList>& rows, int fieldType)
{
    // Every column is given the same field type.
    QVector<RecordField> fields;
    for (const QString& name : fieldNames)
        fields.append({name, fieldType});
    QVector<QVector<QVariant>> data;
    for (const QVariantList& row : rows)
        data.append(QVector<QVariant>(row.begin(), row.end()));
    m_rules.append({contains, RecordSet(fields, data), std::nullopt});
}

void FakeDirectoryConnection::fail(const QString& contains, int number, const QString& description)
{
    m_rules.append({contains, std::nullopt, Failure(number, description)});
}

} // namespace dw::test
