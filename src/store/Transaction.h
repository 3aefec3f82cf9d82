#pragma once
// One transaction on a store: begun when made, rolled back when left without commit() (an exception
// on the way), so a store never keeps half of a change.

namespace dw {

class SqliteDb;

class Transaction {
public:
    // Immediate takes the write lock at once, so a writer never fails half-way on a busy store.
    enum class Kind { Deferred, Immediate };
    // Throws Failure when the transaction cannot begin.
    explicit Transaction(SqliteDb& db, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False once SQLite has rolled the transaction back by itself (an error such as a full disk).
    bool active() const;
    // Throws Failure when the commit fails; the transaction is rolled back then (by the destructor).
    void commit();

private:
    SqliteDb& m_db;
    bool m_open = true;
};

} // namespace dw
