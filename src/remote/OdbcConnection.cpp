/*
 * Implements the directory connection on the ODBC 3 API, through its wide-character calls. The
 * constructor sets up the environment and connection handles and connects without prompting. query
 * prepares a statement, binds each parameter and executes it, then copies every row into a
 * RecordSet before the statement handle is freed. Each column's SQL type is mapped once, from
 * SQLDescribeColW, to an AdoType number, and every value of that column is read with SQLGetData in
 * the matching C type. Any failing ODBC call becomes a Failure carrying the driver's native error
 * number and the message of the handle's first diagnostic record.
 */
#include "remote/OdbcConnection.h"

#include "platform/AnsiCodePage.h"

#include "platform/ErrorReport.h"

#include <QDateTime>

#include <sql.h>
#include <sqlext.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace dw {

namespace odbc {

// The handle type travels in the deleter because SQLFreeHandle needs it alongside the handle.
void HandleFree::operator()(void* handle) const
{
    SQLFreeHandle(type, handle);
}

// Ends the session on a connection handle without freeing it; the handle itself is freed by its
// own HandleFree.
void Disconnect::operator()(void* connection) const
{
    SQLDisconnect(connection);
}

} // namespace odbc

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's wide characters are UTF-16 code units");

// The pointer is valid only while `text` lives unchanged. QString keeps its data null-terminated,
// which the SQL_NTS lengths at the call sites rely on.
const SQLWCHAR* wide(const QString& text)
{
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

// The first diagnostic record of the handle: the driver's native error number and its text.
[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle)
{
    // An SQLSTATE is five characters plus a terminator.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::vector<SQLWCHAR> text(1024);
    SQLRETURN rc = SQLGetDiagRecW(handleType, handle, 1, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
    // When the message was cut short, `length` reports its full size in characters. The buffer
    // grows to fit it and the record is read again.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
        text.resize(size_t(length) + 1);
        rc = SQLGetDiagRecW(handleType, handle, 1, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
    }
    // When no diagnostic record can be read, the Failure carries a generic text instead.
    if (!SQL_SUCCEEDED(rc))
        throw Failure(ErrInvalidCall, QStringLiteral("The ODBC driver reported an error without a description."));
    throw Failure(int(native), QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), length));
}

// SQL_SUCCESS, SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass; any other code throws from the handle's
// diagnostics.
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        fail(handleType, handle);
}

// With no parent (the environment itself) there are no diagnostics to read, so a generic Failure
// is thrown. Otherwise the parent's diagnostic record gives the reason.
odbc::Handle allocate(SQLSMALLINT type, SQLHANDLE parent, SQLSMALLINT parentType)
{
    SQLHANDLE handle = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle))) {
        if (parent != SQL_NULL_HANDLE)
            fail(parentType, parent);
        throw Failure(ErrInvalidCall, QStringLiteral("The ODBC driver manager could not be started."));
    }
    // Owned from here on, and freed with its own handle type when the Handle goes.
    return odbc::Handle(handle, odbc::HandleFree{type});
}

// ODBC SQL types as the program's record sets number them.
int adoTypeOf(SQLSMALLINT sqlType)
{
    // Unlisted SQL types fall to VarWChar and are read as wide text.
    switch (sqlType) {
    case SQL_CHAR: return AdoType::Char;
    case SQL_VARCHAR: return AdoType::VarChar;
    case SQL_LONGVARCHAR: return AdoType::LongVarChar;
    case SQL_WCHAR: return AdoType::WChar;
    case SQL_WVARCHAR: return AdoType::VarWChar;
    case SQL_WLONGVARCHAR: return AdoType::LongVarWChar;
    case SQL_BIT: return AdoType::Boolean;
    case SQL_TINYINT: return AdoType::TinyInt;
    case SQL_SMALLINT: return AdoType::SmallInt;
    case SQL_INTEGER: return AdoType::Integer;
    case SQL_BIGINT: return AdoType::BigInt;
    case SQL_REAL: return AdoType::Single;
    case SQL_FLOAT:
    case SQL_DOUBLE: return AdoType::Double;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return AdoType::Numeric;
    case SQL_TYPE_DATE: return AdoType::DBDate;
    case SQL_TYPE_TIME: return AdoType::DBTime;
    case SQL_DATETIME:
    case SQL_TYPE_TIMESTAMP: return AdoType::DBTimeStamp;
    case SQL_BINARY: return AdoType::Binary;
    case SQL_VARBINARY: return AdoType::VarBinary;
    case SQL_LONGVARBINARY: return AdoType::LongVarBinary;
    case SQL_GUID: return AdoType::Guid;
    default: return AdoType::VarWChar;
    }
}

// The C type that readPieces asks the driver for.
enum class Piece { Binary, NarrowText, WideText };

// Reads a text or binary column in pieces, so values of any length arrive whole. Null for NULL.
// Narrow text keeps its bytes and is seen through the ANSI code page, as the stores' readers always
// saw it: the grid fill turns UTF-8 seen that way back into its characters.
QVariant readPieces(SQLHSTMT statement, SQLUSMALLINT column, Piece kind)
{
    char buffer[8192];
    const SQLSMALLINT cType = kind == Piece::Binary ? SQL_C_BINARY : kind == Piece::NarrowText ? SQL_C_CHAR : SQL_C_WCHAR;
    // SQLGetData null-terminates text pieces, so a full piece holds 8192 bytes less the
    // terminator: 8191 for narrow text, 8190 for UTF-16 and 8192 for binary.
    const SQLLEN terminator = kind == Piece::Binary ? 0 : kind == Piece::NarrowText ? 1 : SQLLEN(sizeof(SQLWCHAR));
    const SQLLEN room = SQLLEN(sizeof buffer) - terminator;
    QByteArray bytes;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, cType, buffer, sizeof buffer, &indicator);
        // SQL_NO_DATA on a later call means the value has already been read whole.
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, statement);
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // A piece cut short fills `room`, and its indicator gives the total still to come or
        // SQL_NO_TOTAL. The last piece is as long as its indicator says: a 20000-byte binary value
        // arrives as 8192, 8192 and 3616 bytes, the last with SQL_SUCCESS.
        const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
        bytes.append(buffer, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    switch (kind) {
    case Piece::Binary:
        return bytes;
    case Piece::NarrowText:
        return fromAnsi(bytes);
    default:
        // The byte count is halved to UTF-16 units; an odd trailing byte would be dropped.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }
}

// Reads one fixed-size value into `value` and returns false when the column is NULL.
template <typename T>
bool readFixed(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, T& value)
{
    SQLLEN indicator = 0;
    check(SQLGetData(statement, column, cType, &value, sizeof value, &indicator), SQL_HANDLE_STMT, statement);
    return indicator != SQL_NULL_DATA;
}

QVariant readColumn(SQLHSTMT statement, SQLUSMALLINT column, int adoType)
{
    switch (adoType) {
    case AdoType::Boolean: {
        unsigned char bit = 0;
        return readFixed(statement, column, SQL_C_BIT, bit) ? QVariant(bit != 0) : QVariant();
    }
    case AdoType::TinyInt:
    case AdoType::SmallInt:
    case AdoType::Integer:
    case AdoType::BigInt: {
        // Read wide: a driver may declare a column narrower than the values it holds.
        SQLBIGINT number = 0;
        if (!readFixed(statement, column, SQL_C_SBIGINT, number))
            return QVariant();
        // Columns narrower than BigInt give an int when the value fits and a qlonglong otherwise,
        // so a SmallInt column holding 3000000000 yields a qlonglong.
        if (adoType != AdoType::BigInt && number >= INT_MIN && number <= INT_MAX)
            return int(number);
        return qlonglong(number);
    }
    case AdoType::Single:
    case AdoType::Double:
    case AdoType::Numeric: {
        double number = 0;
        // Decimal and numeric values arrive as double, so digits beyond double precision are lost.
        return readFixed(statement, column, SQL_C_DOUBLE, number) ? QVariant(number) : QVariant();
    }
    case AdoType::DBDate: {
        SQL_DATE_STRUCT d{};
        return readFixed(statement, column, SQL_C_TYPE_DATE, d) ? QVariant(QDate(d.year, d.month, d.day)) : QVariant();
    }
    case AdoType::DBTime: {
        SQL_TIME_STRUCT t{};
        return readFixed(statement, column, SQL_C_TYPE_TIME, t) ? QVariant(QTime(t.hour, t.minute, t.second))
                                                                : QVariant();
    }
    case AdoType::DBTimeStamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        if (!readFixed(statement, column, SQL_C_TYPE_TIMESTAMP, ts))
            return QVariant();
        // ODBC gives the fraction in nanoseconds; dividing by 1000000 keeps the milliseconds,
        // QTime's finest unit.
        return QDateTime(QDate(ts.year, ts.month, ts.day),
                         QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000)));
    }
    case AdoType::Binary:
    case AdoType::VarBinary:
    case AdoType::LongVarBinary:
        return readPieces(statement, column, Piece::Binary);
    case AdoType::Char:
    case AdoType::VarChar:
    case AdoType::LongVarChar:
        return readPieces(statement, column, Piece::NarrowText);
    default:
        return readPieces(statement, column, Piece::WideText);
    }
}

// One bound value; the driver reads it at execution, so it stays put until then.
struct BoundValue {
    // Text (UTF-16 bytes) or binary bytes; the driver is given a pointer into this array.
    QByteArray data;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQLBIGINT integer = 0;
    double real = 0;
    // The byte length of `data`, or SQL_NULL_DATA. The driver reads it through a pointer at
    // execution, so it lives here and not on the stack.
    SQLLEN indicator = 0;
};

void bindParameter(SQLHSTMT statement, SQLUSMALLINT index, const QVariant& value, BoundValue& bound)
{
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    // These defaults serve NULL: a one-character wide varchar with no buffer, and an indicator of
    // SQL_NULL_DATA.
    SQLULEN columnSize = 1;
    SQLPOINTER buffer = nullptr;
    SQLLEN bufferLength = 0;
    const auto describe = [&](SQLSMALLINT c, SQLSMALLINT sql, SQLULEN size, SQLPOINTER data) {
        cType = c;
        sqlType = sql;
        columnSize = size;
        buffer = data;
    };
    // Text and bytes travel from bound.data; `units` is the value's length in characters or bytes.
    const auto variable = [&](SQLSMALLINT c, SQLSMALLINT sql, qsizetype units) {
        // An empty value is still declared with a column size of 1, while its indicator says 0
        // bytes.
        describe(c, sql, SQLULEN(std::max<qsizetype>(1, units)), bound.data.data());
        // columnSize counts characters but the buffer length counts bytes: "abc" gives a column
        // size of 3 and 6 bytes.
        bufferLength = bound.indicator = SQLLEN(bound.data.size());
    };
    if (value.isNull()) {
        bound.indicator = SQL_NULL_DATA;
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            bound.integer = value.toLongLong();
            // Booleans and every integer kind are sent as a 64-bit BIGINT.
            describe(SQL_C_SBIGINT, SQL_BIGINT, 19, &bound.integer);
            break;
        case QMetaType::Double:
            bound.real = value.toDouble();
            describe(SQL_C_DOUBLE, SQL_DOUBLE, 15, &bound.real);
            break;
        case QMetaType::QDateTime: {
            const QDate d = value.toDateTime().date();
            const QTime t = value.toDateTime().time();
            bound.timestamp = {SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day()),
                               SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second()), 0};
            describe(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, &bound.timestamp);
            break;
        }
        case QMetaType::QByteArray:
            bound.data = value.toByteArray();
            variable(SQL_C_BINARY, SQL_VARBINARY, bound.data.size());
            break;
        default: {
            const QString text = value.toString();
            // The UTF-16 bytes are copied into bound.data, so the pointer handed to the driver
            // outlives the local `text`.
            bound.data = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            variable(SQL_C_WCHAR, SQL_WVARCHAR, text.size());
            break;
        }
        }
    }
    check(SQLBindParameter(statement, index, SQL_PARAM_INPUT, cType, sqlType, columnSize, 0, buffer, bufferLength,
                           &bound.indicator),
          SQL_HANDLE_STMT, statement);
}

} // namespace

OdbcConnection::OdbcConnection(const QString& connectString, int timeoutSeconds)
    : m_timeoutSeconds(timeoutSeconds),
      m_env(allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE, SQL_HANDLE_ENV))
{
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it.
    check(SQLSetEnvAttr(m_env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, m_env.get());
    m_dbc = allocate(SQL_HANDLE_DBC, m_env.get(), SQL_HANDLE_ENV);
    // The same number of seconds serves as the login timeout and the connection timeout, and later
    // as each statement's query timeout.
    const auto timeout = reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(timeoutSeconds));
    check(SQLSetConnectAttr(m_dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, timeout, 0), SQL_HANDLE_DBC, m_dbc.get());
    check(SQLSetConnectAttr(m_dbc.get(), SQL_ATTR_CONNECTION_TIMEOUT, timeout, 0), SQL_HANDLE_DBC, m_dbc.get());
    // With SQL_DRIVER_NOPROMPT, an incomplete connect string fails with a Failure instead of
    // opening a driver dialog.
    check(SQLDriverConnectW(m_dbc.get(), nullptr, const_cast<SQLWCHAR*>(wide(connectString)), SQL_NTS, nullptr, 0,
                            nullptr, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, m_dbc.get());
    // m_connected takes the handle only after a successful connect, so SQLDisconnect runs only for
    // a connection that was made.
    m_connected.reset(m_dbc.get());
}

OdbcConnection::~OdbcConnection() = default;

RecordSet OdbcConnection::query(const QString& statement, const QVariantList& params)
{
    if (!isOpen())
        throw Failure(3709, QStringLiteral("The connection cannot be used to perform this operation. It is either "
                                           "closed or invalid in this context."));
    // Each query gets a fresh statement handle, freed when `stmt` goes out of scope after the rows
    // are copied.
    const odbc::Handle stmt = allocate(SQL_HANDLE_STMT, m_dbc.get(), SQL_HANDLE_DBC);
    SQLHSTMT h = stmt.get();
    check(SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(m_timeoutSeconds)), 0),
          SQL_HANDLE_STMT, h);
    check(SQLPrepareW(h, const_cast<SQLWCHAR*>(wide(statement)), SQL_NTS), SQL_HANDLE_STMT, h);
    // Sized once and never resized before SQLExecute, so the addresses bound into the driver stay
    // valid until the driver reads them.
    std::vector<BoundValue> bound(size_t(params.size()));
    for (qsizetype i = 0; i < params.size(); ++i)
        bindParameter(h, SQLUSMALLINT(i + 1), params[i], bound[size_t(i)]);
    check(SQLExecute(h), SQL_HANDLE_STMT, h);

    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(h, &columns), SQL_HANDLE_STMT, h);
    // A statement without a result set, such as an UPDATE, gives an empty RecordSet.
    if (columns == 0)
        return RecordSet();

    QVector<RecordField> fields;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        check(SQLDescribeColW(h, c, name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType, &size, &digits,
                              &nullable),
              SQL_HANDLE_STMT, h);
        // nameLength reports the full name even when it was cut to 255 characters; clamping it
        // keeps only the characters actually read.
        nameLength = std::min<SQLSMALLINT>(nameLength, SQLSMALLINT(std::size(name) - 1));
        fields.append({QString::fromUtf16(reinterpret_cast<const char16_t*>(name), nameLength), adoTypeOf(sqlType)});
    }
    QVector<QVector<QVariant>> rows;
    for (;;) {
        // Every row is fetched before returning, so the whole result is held in memory.
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, h);
        QVector<QVariant> row;
        row.reserve(columns);
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c)
            row.append(readColumn(h, c, fields[c - 1].type));
        rows.append(std::move(row));
    }
    return RecordSet(std::move(fields), std::move(rows));
}

} // namespace dw
