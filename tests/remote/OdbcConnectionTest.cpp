// The directory connection against a real ODBC driver: SQLite behind the SQLite ODBC driver.
#include "SqliteOdbc.h"
#include "TestContext.h"

#include "platform/CodePageText.h"
#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"
#include "remote/OdbcConnection.h"
#include "remote/RemoteDB.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// Gives each test a new SQLite file with one Subscribers row, and points the context's remote
// database at it through an OdbcConnection.
class OdbcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dbFile = tc.dir.filePath(QStringLiteral("directory.db"));
        QFile(dbFile).open(QIODevice::WriteOnly);
        // Each column has a different declared type, so the test below can check one mapping per
        // column.
        SqliteDb(dbFile).exec(QStringLiteral(
            "CREATE TABLE Subscribers (Alias TEXT, DisplayName VARCHAR(64), Extension INTEGER, Quota DOUBLE, "
            "Created DATETIME, Greeting BLOB);"
            "INSERT INTO Subscribers VALUES ('jsmith', 'John Smith', 1234, 2.5, '2026-03-04 05:06:07', x'00ff10');"));
        // Set before any test body runs, because bOpenRecordset reaches the database only through
        // tc.ctx.cnRemoteDB.
        tc.ctx.cnRemoteDB = std::make_shared<OdbcConnection>(sqliteOdbcConnectString(dbFile));
    }

    // The log lines bOpenRecordset wrote during the test, in order.
    QStringList logged() const { return tc.log.captured(); }

    TestContext tc;
    QString dbFile;
};

TEST_F(OdbcTest, OpensRecordSetWithNamesTypesAndValues)
{
    RecordSet rs;
    QString error;
    ASSERT_TRUE(bOpenRecordset(tc.ctx, &rs, QStringLiteral("SELECT * FROM Subscribers"), error));
    EXPECT_EQ(error, QString());
    // On success, the only log line is the one debug line with the statement.
    EXPECT_EQ(logged(), QStringList{QStringLiteral("[debug] recordset open command=SELECT * FROM Subscribers")});
    ASSERT_EQ(rs.recordCount(), 1);
    ASSERT_TRUE(rs.moveFirst());

    // The expected mapping: TEXT is LongVarChar and VARCHAR(64) is VarChar. The DATETIME text is
    // parsed into a QDateTime, and the BLOB arrives as Binary bytes.
    const struct {
        const char* name;
        int type;
        QVariant value;
    } expected[] = {
        {"Alias", AdoType::LongVarChar, QStringLiteral("jsmith")},
        {"DisplayName", AdoType::VarChar, QStringLiteral("John Smith")},
        {"Extension", AdoType::Integer, 1234},
        {"Quota", AdoType::Double, 2.5},
        {"Created", AdoType::DBTimeStamp, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))},
        {"Greeting", AdoType::Binary, QByteArray("\x00\xff\x10", 3)},
    };
    ASSERT_EQ(rs.fieldCount(), int(std::size(expected)));
    for (int i = 0; i < rs.fieldCount(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rs.field(i).name, QLatin1String(expected[i].name));
        EXPECT_EQ(rs.field(i).type, expected[i].type);
        EXPECT_EQ(rs.value(i), expected[i].value);
    }
}

TEST_F(OdbcTest, NarrowTextArrivesAsTheAnsiViewOfItsBytesForTheGridToRepair)
{
    // SQLite stores this text as UTF-8, so two of the characters take two bytes each.
    SqliteDb(dbFile).exec(QStringLiteral("UPDATE Subscribers SET DisplayName = 'Ren\u00E9e \u00C1lvarez'"));
    RecordSet rs;
    QString error;
    ASSERT_TRUE(bOpenRecordset(tc.ctx, &rs, QStringLiteral("SELECT DisplayName FROM Subscribers"), error));
    ASSERT_TRUE(rs.moveFirst());
    // UTF-8 C3 A9 and C3 81 seen through windows-1252 (0x81 has no character there and stays U+0081).
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("Ren\u00C3\u00A9e \u00C3\u0081lvarez"));
    // DecodeAnsiAsUtf8 takes the ANSI view back to the UTF-8 text.
    EXPECT_EQ(DecodeAnsiAsUtf8(rs.value(0).toString()), QStringLiteral("Ren\u00E9e \u00C1lvarez"));
}

TEST_F(OdbcTest, QueryWithoutRowsIsStillOpen)
{
    RecordSet rs;
    QString error;
    // A query with no rows still counts as success, with an open recordset that knows its one
    // column.
    EXPECT_TRUE(bOpenRecordset(tc.ctx, &rs, QStringLiteral("SELECT Alias FROM Subscribers WHERE 1 = 0"), error));
    EXPECT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_EQ(rs.fieldCount(), 1);
    EXPECT_EQ(error, QString());
}

TEST_F(OdbcTest, SyntaxErrorGivesDriverNumberAndTextAndThreeLogLines)
{
    RecordSet rs;
    QString error;
    const QString statement = QStringLiteral("SELEC Alias FROM Subscribers");
    EXPECT_FALSE(bOpenRecordset(tc.ctx, &rs, statement, error));
    EXPECT_FALSE(rs.isOpen());
    // The error text carries the driver's number, then its message, then the number again in
    // parentheses.
    EXPECT_EQ(error, QStringLiteral(" 1:[SQLite]near \"SELEC\": syntax error (1)"));
    // A failure adds the error line and the failing statement after the debug line, giving three
    // lines in this order.
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("[debug] recordset open command=") + statement,
                                     QStringLiteral("(error) in bOpenRecordset on modRemoteDB:") + error,
                                     QStringLiteral("Query that issued the error=") + statement}));
}

TEST_F(OdbcTest, NoRecordSetOrShortStatementIsRefusedWithoutLogging)
{
    RecordSet rs;
    // Statements shorter than five characters and a null recordset are refused. The error is
    // cleared from "left over" to empty, and nothing is logged.
    const struct {
        RecordSet* recordSet;
        const char* statement;
    } cases[] = {{&rs, "SELE"}, {&rs, ""}, {nullptr, "SELECT * FROM Subscribers"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        QString error = QStringLiteral("left over");
        EXPECT_FALSE(bOpenRecordset(tc.ctx, c.recordSet, QLatin1String(c.statement), error));
        EXPECT_EQ(error, QString());
    }
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(OdbcTest, BoundValuesArriveAsValuesNeverAsSql)
{
    // The quote, semicolons and comment marker would change the statement if the text were pasted
    // into the SQL.
    const QString hostile = QStringLiteral("O'Brien; DROP TABLE Subscribers; -- Zoë 東京");
    // SQLite does not enforce the declared VARCHAR(64), so 20000 characters come back whole.
    const QString longText(20000, QLatin1Char('w'));
    const QByteArray longBytes(20000, '\x7f');
    const QDateTime when(QDate(2025, 12, 31), QTime(23, 59, 58));
    OdbcConnection& db = static_cast<OdbcConnection&>(*tc.ctx.cnRemoteDB);
    // An INSERT yields no rows, so the recordset query returns is not open.
    EXPECT_FALSE(db.query(QStringLiteral("INSERT INTO Subscribers VALUES (?, ?, ?, ?, ?, ?)"),
                          {hostile, longText, qlonglong(5000000000), 0.125, when, longBytes})
                     .isOpen());
    // An empty QVariant binds as NULL, which the check at the end reads back.
    db.query(QStringLiteral("INSERT INTO Subscribers (Alias, DisplayName) VALUES (?, ?)"), {QStringLiteral("nobody"), QVariant()});

    RecordSet rs;
    QString error;
    // The hostile alias is passed as a bound parameter for the placeholder, and it finds exactly
    // its row.
    ASSERT_TRUE(bOpenRecordset(tc.ctx, &rs,
                               QStringLiteral("SELECT DisplayName, Extension, Quota, Created, Greeting FROM Subscribers "
                                              "WHERE Alias = ?"),
                               error, {hostile}));
    ASSERT_EQ(rs.recordCount(), 1);
    rs.moveFirst();
    EXPECT_EQ(rs.value(0).toString(), longText);
    // 5000000000 needs more than 32 bits, so the INTEGER column keeps 64-bit values.
    EXPECT_EQ(rs.value(1).toLongLong(), 5000000000LL);
    EXPECT_EQ(rs.value(2).toDouble(), 0.125);
    EXPECT_EQ(rs.value(3).toDateTime(), when);
    EXPECT_EQ(rs.value(4).toByteArray(), longBytes);

    ASSERT_TRUE(bOpenRecordset(tc.ctx, &rs, QStringLiteral("SELECT DisplayName FROM Subscribers WHERE Alias = 'nobody'"), error));
    rs.moveFirst();
    EXPECT_TRUE(rs.value(0).isNull());
    ASSERT_TRUE(bOpenRecordset(tc.ctx, &rs, QStringLiteral("SELECT count(*) FROM Subscribers"), error));
    rs.moveFirst();
    // Three rows means the fixture row plus both inserts, so the DROP TABLE in the bound text
    // never ran.
    EXPECT_EQ(rs.value(0).toInt(), 3);
}

TEST(OdbcOpen, RefusalCarriesTheDriverTextButNeverTheConnectString)
{
    TestContext tc;
    const QString missing = tc.dir.filePath(QStringLiteral("missing.db"));
    // The first case names a missing file, the second an unknown driver; both carry a password
    // that must not leak.
    const QString cases[] = {
        sqliteOdbcConnectString(missing) + QStringLiteral(";PWD=s3cret"),
        QStringLiteral("Driver=No Such Driver;Host=srv;PWD=s3cret"),
    };
    for (const QString& connectString : cases) {
        SCOPED_TRACE(connectString.toStdString());
        try {
            OdbcConnection connection(connectString);
            ADD_FAILURE() << "connected";
        } catch (const Failure& failure) {
            EXPECT_FALSE(failure.description().isEmpty());
            // The failure text must never carry the password from the connect string.
            EXPECT_FALSE(failure.description().contains(QStringLiteral("s3cret")));
        }
    }
    // A failed open must leave no new database file behind.
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
