/*
 * Wraps the SQLite C API: SqliteDb owns one connection and registers a collation and two SQL
 * functions on it. It either reads a whole result into a RecordSet or hands out SqliteStatement
 * objects that own a prepared statement. Values go in through bindValue(), which lets storedForm()
 * choose the SQLite type, and come out through readColumn(). Every error ends in SqliteDb::fail(),
 * which throws Failure with SQLite's message.
 */
#include "platform/SqliteDb.h"

#include "platform/ErrorReport.h"
#include "platform/StoredValue.h"
#include "platform/TextFolding.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringEncoder>
#include <QUrl>

#include <sqlite3.h>

#include <cstdio>

namespace dw {

namespace {

// The column's declared type decides the type code a reader sees; our text columns are wide text.
int typeOfColumn(sqlite3_stmt* statement, int i)
{
    // A table column has the type text of its CREATE TABLE; an expression column has none, and
    // then the current row's stored class decides.
    const char* declared = sqlite3_column_decltype(statement, i);
    const QByteArray type = declared ? QByteArray(declared).toUpper() : QByteArray();
    // The first substring match on the upper-cased type wins: "BOOLEAN" gives Boolean, "DATETIME"
    // Date, "BIGINT" Integer, "DOUBLE PRECISION" Double, and "VARCHAR(40)" VarWChar.
    if (type.contains("BOOL"))
        return AdoType::Boolean;
    if (type.contains("DATE") || type.contains("TIME"))
        return AdoType::Date;
    if (type.contains("INT"))
        return AdoType::Integer;
    if (type.contains("REAL") || type.contains("DOUB") || type.contains("FLOA"))
        return AdoType::Double;
    if (type.contains("BLOB"))
        return AdoType::LongVarBinary;
    if (!type.isEmpty())
        return AdoType::VarWChar;
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_INTEGER:
        return AdoType::Integer;
    case SQLITE_FLOAT:
        return AdoType::Double;
    case SQLITE_BLOB:
        return AdoType::LongVarBinary;
    default:
        return AdoType::VarWChar;
    }
}

QVariant readColumn(sqlite3_stmt* statement, int i, int type)
{
    // The value's storage class leads and the type code only refines it. NULL is a null QVariant
    // whatever the type, and an integer in a Boolean column becomes true for any non-zero value.
    // Text in a Date column becomes a QDateTime only when it parses as ISO 8601; otherwise it
    // stays text.
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        if (type == AdoType::Boolean)
            return sqlite3_column_int64(statement, i) != 0;
        return QVariant(qlonglong(sqlite3_column_int64(statement, i)));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                          sqlite3_column_bytes(statement, i));
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                               sqlite3_column_bytes(statement, i));
        if (type == AdoType::Date) {
            const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
            if (when.isValid())
                return when;
        }
        return text;
    }
    }
}

// Binds each value as storedForm maps it.
struct Binding {
    const SqliteDb& db;
    sqlite3_stmt* statement;
    int index;
    // Result of the bind call made through this object; bindValue() throws unless it is SQLITE_OK.
    int rc = SQLITE_OK;

    void null() { rc = sqlite3_bind_null(statement, index); }
    void integer(qint64 number) { rc = sqlite3_bind_int64(statement, index, number); }
    void real(double number) { rc = sqlite3_bind_double(statement, index, number); }
    // Empty, never NULL: SQLite binds a null pointer as NULL.
    void blob(QByteArrayView bytes)
    {
        rc = sqlite3_bind_blob64(statement, index, bytes.data() ? bytes.data() : "", sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    void text(QByteArrayView utf8)
    {
        rc = sqlite3_bind_text64(statement, index, utf8.data() ? utf8.data() : "", sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    void text(QStringView text)
    {
        // Converted straight into a buffer that SQLite takes over, without a copy on the way.
        QStringEncoder utf8(QStringEncoder::Utf8);
        // requiredSpace() is the most bytes the encoder may write for this many UTF-16 units; the
        // +1 keeps an empty text from asking for zero bytes, which sqlite3_malloc64 answers with
        // null.
        char* bytes = static_cast<char*>(sqlite3_malloc64(sqlite3_uint64(utf8.requiredSpace(text.size())) + 1));
        if (!bytes)
            db.fail(SQLITE_NOMEM);
        const char* end = utf8.appendToBuffer(bytes, text);
        // With sqlite3_free as the destructor, SQLite owns the buffer and frees it when the
        // binding goes; the length counts only the bytes actually written.
        rc = sqlite3_bind_text64(statement, index, bytes, sqlite3_uint64(end - bytes), sqlite3_free, SQLITE_UTF8);
    }
};

void bindValue(const SqliteDb& db, sqlite3_stmt* statement, int index, const QVariant& value)
{
    Binding binding{db, statement, index};
    storedForm(value, binding);
    if (binding.rc != SQLITE_OK)
        db.fail(binding.rc);
}

// UNICODE_NOCASE: text compared after Unicode case folding, so "zoë@x.org" and "ZOË@X.ORG" are one
// address. ASCII text takes the short road, one pass over both; it orders exactly as its folded form
// would.
int compareFolded(void*, int size1, const void* text1, int size2, const void* text2)
{
    const auto* a = static_cast<const unsigned char*>(text1);
    const auto* b = static_cast<const unsigned char*>(text2);
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
    const int common = std::min(size1, size2);
    int i = 0;
    // Compares the common prefix while both bytes are ASCII, with letters lower-cased: "Bob" and
    // "bOB" agree on all three bytes, and "abc" against "abd" gives 'c' - 'd' = -1.
    for (; i < common && (a[i] | b[i]) < 0x80; ++i)
        if (lower(a[i]) != lower(b[i]))
            return lower(a[i]) - lower(b[i]); // folding what follows cannot change an ASCII difference
    // Here the prefix was all ASCII and equal; when the rest of both texts is ASCII too, the
    // shorter sorts first: "ab" against "abc" gives 2 - 3 = -1.
    bool ascii = i == common;
    for (int j = i; ascii && j < size1; ++j)
        ascii = a[j] < 0x80;
    for (int j = i; ascii && j < size2; ++j)
        ascii = b[j] < 0x80;
    if (ascii)
        return size1 - size2;
    // Any byte of 0x80 or above, such as the 0xC3 that starts "ë" in UTF-8, sends both whole texts
    // through foldCase().
    const QString left = foldCase(QString::fromUtf8(static_cast<const char*>(text1), size1));
    const QString right = foldCase(QString::fromUtf8(static_cast<const char*>(text2), size2));
    return left.compare(right);
}

// dw_fold_case(text): an address as owners are told apart (NULL stays NULL), so that the store's own
// tables and triggers fold exactly as the program does.
void foldCaseFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // fromRawData wraps SQLite's bytes without a copy, and they are valid only during this call;
    // SQLITE_TRANSIENT copies the result before `folded` goes.
    const QByteArray folded = foldCaseUtf8(QByteArray::fromRawData(text, sqlite3_value_bytes(argv[0])));
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// dw_search_fields(CallerANI, FromAddress, FromDisplayName, Subject): a message's searched text (NULL
// values count as empty).
void searchFieldsFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto text = [&](int i) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])), sqlite3_value_bytes(argv[i]));
    };
    const QByteArray fields = searchFieldsUtf8(text(0), text(1), text(2), text(3));
    sqlite3_result_text(context, fields.constData(), int(fields.size()), SQLITE_TRANSIENT);
}

// SQLite counts every allocation under one lock by default: with an import and the backup library's
// take running side by side, the two threads would wait on each other at every allocation. Set before
// SQLite starts, that is before the program's first connection.
const int AllocationsUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

void registerFunctions(sqlite3* db)
{
    // Registration is per connection, so each opened file gets it; SQLITE_DETERMINISTIC lets
    // SQLite use the two functions in indexes, CHECK constraints and generated columns.
    sqlite3_create_collation(db, "UNICODE_NOCASE", SQLITE_UTF8, nullptr, &compareFolded);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "dw_fold_case", 1, flags, nullptr, &foldCaseFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "dw_search_fields", 4, flags, nullptr, &searchFieldsFunction, nullptr, nullptr, nullptr);
}

} // namespace

void SqliteDb::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

QString jsonListParameter(const QStringList& values)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

QString jsonListParameter(const std::vector<qint64>& rowIds)
{
    QString list = QStringLiteral("[");
    list.reserve(int(rowIds.size()) * 8 + 2);
    for (const qint64 id : rowIds) {
        // Anything after the bracket means an id is in already: {3, 17} gives "[3,17]", and no ids
        // give "[]".
        if (list.size() > 1)
            list += QLatin1Char(',');
        list += QString::number(id);
    }
    return list + QLatin1Char(']');
}

SqliteDb::SqliteDb(const QString& path)
{
    const bool uri = path.startsWith(QLatin1String("file:"));
    // A URI's file is what lies between "file:" and "?", percent-decoded:
    // "file:/d/my%20s.db?mode=rw" checks "/d/my s.db".
    const QString file = uri ? QUrl::fromPercentEncoding(path.mid(5).section(QLatin1Char('?'), 0, 0).toUtf8()) : path;
    // A link planted in a store's place would lead the writes elsewhere.
    if (QFileInfo(file).isSymLink())
        throw Failure(ErrFileAccess, QStringLiteral("'%1' is a symbolic link, not a store file; it is not opened.").arg(file));
    if (!QFile::exists(file))
        throw Failure(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(file));
    sqlite3* db = nullptr;
    // A connection is used by the thread that opened it alone: no lock around every call.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW
                                       | (uri ? SQLITE_OPEN_URI : 0),
                                   nullptr);
    // The handle is kept before rc is checked because SQLite usually returns one even when the
    // open fails. That lets fail() read its message and lets m_db close it as the exception leaves
    // the constructor.
    m_db.reset(db);
    if (rc != SQLITE_OK)
        fail(rc);
    // A store locked by another connection is waited for up to 5000 ms before a call fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    registerFunctions(db);
}

SqliteDb::~SqliteDb() = default;

void SqliteDb::fail(int rc) const
{
    const char* message = m_db ? sqlite3_errmsg(m_db.get()) : sqlite3_errstr(rc);
    throw Failure(ErrFileAccess, QString::fromUtf8(message));
}

void SqliteDb::exec(const QString& sql)
{
    char* error = nullptr;
    // Runs each statement of the text in turn and stops at the first error; SQLite allocates the
    // message, so it is released with sqlite3_free.
    const int rc = sqlite3_exec(m_db.get(), sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw Failure(ErrFileAccess, message);
    }
}

SqliteStatement SqliteDb::prepare(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db.get(), sql.toUtf8().constData(), -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return SqliteStatement(*this, statement);
}

RecordSet SqliteDb::query(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(m_db.get(), sql.toUtf8().constData(), -1, &raw, nullptr); rc != SQLITE_OK)
        fail(rc);
    // Finalizes the statement on every way out, including a Failure thrown by a bind or a step.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    for (int i = 0; i < params.size(); ++i)
        bindValue(*this, raw, i + 1, params[i]);

    const int columns = sqlite3_column_count(raw);
    QVector<RecordField> fields;
    QVector<int> types;
    for (int i = 0; i < columns; ++i) {
        fields.append({QString::fromUtf8(sqlite3_column_name(raw, i)), 0});
        types.append(-1);
    }
    QVector<QVector<QVariant>> rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i) {
            // The type is decided at the first row, where typeOfColumn() can see the stored class
            // of a column without a declared type; later rows reuse that code.
            if (types[i] < 0)
                types[i] = typeOfColumn(raw, i);
            row[i] = readColumn(raw, i, types[i]);
        }
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    for (int i = 0; i < columns; ++i)
        fields[i].type = types[i] >= 0 ? types[i] : typeOfColumn(raw, i);
    return RecordSet(std::move(fields), std::move(rows));
}

void SqliteDb::eachRow(const QString& sql, const QVariantList& params,
                       const std::function<void(const SqliteStatement&)>& row)
{
    // The statement is finalized when this returns, also when `row` throws; what `row` reads is
    // valid only for the current row.
    SqliteStatement statement = prepare(sql);
    for (bool more = statement.first(params); more; more = statement.next())
        row(statement);
}

void SqliteDb::run(const QString& sql, const QVariantList& params)
{
    prepare(sql).run(params);
}

SqliteStatement::SqliteStatement(const SqliteDb& db, sqlite3_stmt* statement) : m_db(&db), m_statement(statement) {}

void SqliteStatement::bind(const QVariantList& params)
{
    // Resetting lets a statement stopped mid-read be bound again; clearing makes every parameter
    // NULL, so one beyond `params` keeps no value from the last use.
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
    for (int i = 0; i < params.size(); ++i)
        bindValue(*m_db, m_statement.get(), i + 1, params[i]);
}

void SqliteStatement::run(const QVariantList& params)
{
    bind(params);
    const int rc = sqlite3_step(m_statement.get());
    // Reset at once so no lock is held; for a statement that returns rows, only its first row is
    // stepped.
    sqlite3_reset(m_statement.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        m_db->fail(rc);
}

bool SqliteStatement::first(const QVariantList& params)
{
    bind(params);
    return next();
}

bool SqliteStatement::next()
{
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW)
        return true;
    // Reset after the last row or an error, so the statement can be bound again and holds no lock;
    // a caller that stops earlier must call reset().
    sqlite3_reset(m_statement.get());
    if (rc != SQLITE_DONE)
        m_db->fail(rc);
    return false;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement.get());
}

qint64 SqliteStatement::integer(int i) const
{
    return sqlite3_column_int64(m_statement.get(), i);
}

QByteArrayView SqliteStatement::utf8(int i) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), i));
    return QByteArrayView(text, sqlite3_column_bytes(m_statement.get(), i));
}

QVariant SqliteStatement::storedValue(int i) const
{
    // VarWChar asks readColumn() for no Boolean or Date conversion, so the stored class alone
    // decides.
    return readColumn(m_statement.get(), i, AdoType::VarWChar);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement.get());
}

SqliteStatement::Stored SqliteStatement::stored(int i) const
{
    switch (sqlite3_column_type(m_statement.get(), i)) {
    case SQLITE_NULL:
        return Stored::Null;
    case SQLITE_INTEGER:
        return Stored::Integer;
    case SQLITE_FLOAT:
        return Stored::Real;
    case SQLITE_BLOB:
        return Stored::Blob;
    default:
        return Stored::Text;
    }
}

int SqliteStatement::columnType(int i) const
{
    // Filled on the first call and kept through resets and rebinding; for a column without a
    // declared type, the row current at that call decides.
    if (m_types.isEmpty())
        for (int c = 0; c < columnCount(); ++c)
            m_types.append(typeOfColumn(m_statement.get(), c));
    return m_types.value(i, AdoType::VarWChar);
}

QVariant SqliteStatement::column(int i) const
{
    return readColumn(m_statement.get(), i, columnType(i));
}

} // namespace dw
