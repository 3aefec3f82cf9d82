#include "store/Transaction.h"

#include "platform/SqliteDb.h"

#include <sqlite3.h>

namespace dw {

Transaction::Transaction(SqliteDb& db, Kind kind) : m_db(db)
{
    m_db.exec(kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    if (m_open && !sqlite3_get_autocommit(m_db.handle()))
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::active() const
{
    return m_open && !sqlite3_get_autocommit(m_db.handle());
}

void Transaction::commit()
{
    // An error such as a full disk can make SQLite roll the whole transaction back itself; there is
    // nothing left to commit then.
    if (sqlite3_get_autocommit(m_db.handle())) {
        m_open = false;
        return;
    }
    // A refused commit leaves the transaction open: the destructor ends it, so the store keeps only
    // whole transactions.
    m_db.exec(QStringLiteral("COMMIT"));
    m_open = false;
}

} // namespace dw
