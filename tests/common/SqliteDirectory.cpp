/*
 * Makes an SQLite test file that mimics the server's directory views. The constructor creates the
 * tables and seed rows, add and setMailboxSize change rows directly through SqliteDb, and connect
 * returns an ODBC connection whose DialectConnection rewrites server-dialect SQL before the driver
 * sees it.
 */
#include "SqliteDirectory.h"

#include "SqliteOdbc.h"
#include "platform/SqliteDb.h"
#include "remote/OdbcConnection.h"

#include <QFile>
#include <QRegularExpression>

namespace dw::test {

namespace {

class DialectConnection : public DirectoryConnection {
public:
    explicit DialectConnection(const QString& connectString) : m_odbc(connectString) {}
    bool isOpen() const override { return m_odbc.isOpen(); }
    RecordSet query(const QString& statement, const QVariantList& params) override
    {
        // The lock-mode statement is answered with an empty set and never reaches SQLite.
        if (statement.startsWith(QLatin1String("SET LOCK MODE")))
            return RecordSet();
        static const QRegularExpression otherDatabase(QStringLiteral("(\\w+):vw_mailbox"));
        QString sql = statement;
        sql.replace(QLatin1String("fn_tolower("), QLatin1String("lower("));
        // For example, "mdb_01:vw_mailbox" becomes "mdb_01_vw_mailbox", the table the constructor
        // creates.
        sql.replace(otherDatabase, QStringLiteral("\\1_vw_mailbox"));
        return m_odbc.query(sql, params);
    }

private:
    OdbcConnection m_odbc;
};

} // namespace

SqliteDirectory::SqliteDirectory(const QString& path) : file(path)
{
    // Opening write-only creates the file, or empties one that already exists, before the tables
    // are made.
    QFile(file).open(QIODevice::WriteOnly);
    // The seeded store map sends every mailbox in store-1 to mdb_01, which is why add can always
    // put size rows in mdb_01_vw_mailbox. A single primary location is also seeded.
    SqliteDb(file).exec(QStringLiteral(
        "CREATE TABLE vw_Subscriber (Alias VARCHAR(30), DisplayName VARCHAR(60), DtmfAccessId VARCHAR(20), "
        "FirstName VARCHAR(30), LastName VARCHAR(30), ObjectID VARCHAR(40), CallHandlerOBjectID VARCHAR(40), "
        "SMTPAddress VARCHAR(80));"
        "CREATE TABLE vw_Mailbox (MailboxID VARCHAR(40), UserObjectID VARCHAR(40), MailboxStoreObjectId VARCHAR(40));"
        "CREATE TABLE vw_MailboxStoreMap (ObjectID VARCHAR(40), MailDatabase VARCHAR(40));"
        "CREATE TABLE mdb_01_vw_mailbox (MailboxObjectID VARCHAR(40), bytesize INTEGER, receive INTEGER);"
        "CREATE TABLE vw_LocationVMS (ObjectID VARCHAR(40), IsPrimary INTEGER);"
        "INSERT INTO vw_MailboxStoreMap VALUES ('store-1', 'mdb_01');"
        "INSERT INTO vw_LocationVMS VALUES ('location-1', 1);"));
}

void SqliteDirectory::add(const DirectorySubscriber& s)
{
    SqliteDb db(file);
    // Object id "u1" gives call handler "ch-u1" and mailbox "mbx-u1". Access id 1000 and empty
    // first and last names are the same for every subscriber.
    db.run(QStringLiteral("INSERT INTO vw_Subscriber VALUES (?, ?, '1000', '', '', ?, ?, ?)"),
           {s.alias, s.displayName, s.objectId, QStringLiteral("ch-") + s.objectId, s.smtpAddress});
    db.run(QStringLiteral("INSERT INTO vw_Mailbox VALUES (?, ?, 'store-1')"), {QStringLiteral("mbx-") + s.objectId, s.objectId});
    db.run(QStringLiteral("INSERT INTO mdb_01_vw_mailbox VALUES (?, ?, ?)"),
           {QStringLiteral("mbx-") + s.objectId, s.bytesize, s.receive});
}

void SqliteDirectory::setMailboxSize(const QString& subscriberObjectId, qint64 bytesize, qint64 receive)
{
    // The row is found by the "mbx-" mailbox id that add made; an id that was never added changes
    // nothing.
    SqliteDb(file).run(QStringLiteral("UPDATE mdb_01_vw_mailbox SET bytesize = ?, receive = ? WHERE MailboxObjectID = ?"),
                       {bytesize, receive, QStringLiteral("mbx-") + subscriberObjectId});
}

std::shared_ptr<DirectoryConnection> SqliteDirectory::connect() const
{
    // Each call opens a new, separate connection.
    return std::make_shared<DialectConnection>(sqliteOdbcConnectString(file));
}

} // namespace dw::test
