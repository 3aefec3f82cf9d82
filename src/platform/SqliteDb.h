#pragma once
// The local stores (message stores, saved logins) are SQLite files. One owner of the handle; every
// value goes in as a bound parameter. Every connection knows the collation UNICODE_NOCASE and the
// folds of platform/TextFolding.h as SQL functions (dw_fold_case, dw_search_fields).

#include "platform/RecordSet.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dw {

class SqliteStatement;

// A list of texts bound as one parameter: the statement reads it as "(SELECT value FROM json_each(?))",
// so a list of any length stays one bound value.
QString jsonListParameter(const QStringList& values);
// The same for row ids (their "key" in json_each is their index in the list).
QString jsonListParameter(const std::vector<qint64>& rowIds);

class SqliteDb {
public:
    // Opens an existing file (read-write), for use by this thread. Throws Failure when it cannot be opened.
    // The path may also be an SQLite URI, "file:PATH?NAME=VALUE&...", whose parameters the connection's
    // set-up reads (sqlite3_auto_extension); the checks above apply to PATH (percent-encoded there).
    explicit SqliteDb(const QString& path);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Runs statements without results. Throws Failure on error.
    void exec(const QString& sql);
    // Runs one statement with "?" parameters and returns its rows as a record set.
    RecordSet query(const QString& sql, const QVariantList& params = {});
    // Runs one statement with "?" parameters and hands each row to `row` as it is read, so no more
    // than one row is held however many there are.
    void eachRow(const QString& sql, const QVariantList& params, const std::function<void(const SqliteStatement&)>& row);
    // Runs one statement with "?" parameters that returns no rows.
    void run(const QString& sql, const QVariantList& params = {});
    // A statement kept prepared for repeated use (the import's inserts).
    SqliteStatement prepare(const QString& sql);

    sqlite3* handle() const { return m_db.get(); }
    [[noreturn]] void fail(int rc) const;

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
};

class SqliteStatement {
public:
    SqliteStatement(const SqliteDb& db, sqlite3_stmt* statement);
    // Binds the values to parameters 1..n, runs to completion and resets for the next use.
    void run(const QVariantList& params);
    // Binds, and steps once; true when a row is there (read it with column()).
    bool first(const QVariantList& params);
    // Steps a read started by first() to its next row; false (and reset) after the last one.
    bool next();
    QVariant column(int i) const;
    int columnCount() const;
    // How the value of the current row is stored.
    enum class Stored { Null, Integer, Real, Text, Blob };
    Stored stored(int i) const;
    // The type code (AdoType) column() reads the column as, decided by its declared type.
    int columnType(int i) const;
    // An integer column (a row id) without the detour through QVariant.
    qint64 integer(int i) const;
    // The value as stored: text as text (dates too), integers as numbers, without the conversions
    // the declared type asks for.
    QVariant storedValue(int i) const;
    // A text column's UTF-8 bytes, without a copy: valid until the statement steps on.
    QByteArrayView utf8(int i) const;
    // Ends a read started by first(), so the statement holds no lock until its next use.
    void reset();

private:
    void bind(const QVariantList& params);
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    const SqliteDb* m_db;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    // Each column's type code, from its declared type (a column without one: from how the first
    // row read stores it, as query() does), kept for every later use of the statement.
    mutable QVector<int> m_types;
};

} // namespace dw
