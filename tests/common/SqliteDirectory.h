#pragma once
// A directory database for tests: an SQLite file holding the server's views as tables, reached through
// unixODBC and the SQLite ODBC driver. Statements in the server's own SQL dialect are rewritten on
// their way to the driver, the way the ODBC tests keep them away from it: the lock-wait setting is
// answered with no rows, fn_tolower() becomes lower(), and a view of another database
// ("mdb_01:vw_mailbox") the table "mdb_01_vw_mailbox".

#include "remote/DirectoryConnection.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace dw::test {

struct DirectorySubscriber {
    QString alias;
    QString displayName;
    QString objectId;
    QString smtpAddress;
    qint64 bytesize = 1000; // of the mailbox
    qint64 receive = 50000000;
};

class SqliteDirectory {
public:
    // Creates the file with the views and a primary location.
    explicit SqliteDirectory(const QString& file);
    // The directory another program made in the file.
    enum OpenExisting { Existing };
    SqliteDirectory(const QString& file, OpenExisting) : file(file) {}
    // The subscriber with a mailbox "mbx-" + object id in mail database mdb_01.
    void add(const DirectorySubscriber& subscriber);
    void setMailboxSize(const QString& subscriberObjectId, qint64 bytesize, qint64 receive);
    // A new ODBC connection to the file, statements rewritten as above.
    std::shared_ptr<DirectoryConnection> connect() const;

    const QString file;
};

} // namespace dw::test
