/*
 * Holds a result's fields and rows in memory behind a forward cursor. The constructor opens it,
 * moveFirst() and moveNext() move m_position, and value() reads the row there after checking that
 * the set is open, not at EOF and that the field exists. close() empties it.
 */
#include "platform/RecordSet.h"

#include "platform/ErrorReport.h"

namespace dw {

RecordSet::RecordSet(QVector<RecordField> fields, QVector<QVector<QVariant>> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows)), m_open(true)
{
}

void RecordSet::close()
{
    m_open = false;
    m_fields.clear();
    m_rows.clear();
    m_position = 0;
}

int RecordSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool RecordSet::moveFirst()
{
    if (!m_open)
        throw Failure(ErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    m_position = 0;
    return !m_rows.isEmpty();
}

void RecordSet::moveNext()
{
    // Stops at the row count, so a call at EOF keeps eof() true instead of running past the rows.
    if (m_position < m_rows.size())
        ++m_position;
}

QVariant RecordSet::value(int i) const
{
    if (!m_open)
        throw Failure(ErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    if (eof())
        throw Failure(ErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    if (i < 0 || i >= m_fields.size())
        throw Failure(ErrItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    return m_rows[m_position].value(i);
}

QVariant RecordSet::value(const QString& name) const
{
    // An unknown name gives -1, which value(int) rejects with ErrItemNotFound.
    return value(fieldIndex(name));
}

} // namespace dw
