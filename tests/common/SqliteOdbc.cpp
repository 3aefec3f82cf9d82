/*
 * Lets unixODBC find the SQLite ODBC driver. The first time a connect string is asked for, it
 * checks whether the system already registers the driver, and if not it writes a private
 * odbcinst.ini and points ODBCSYSINI at it.
 */
#include "SqliteOdbc.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace dw::test {

namespace {

bool systemKnowsDriver()
{
    // Looks in the same place unixODBC would: the ODBCSYSINI folder if that variable is set, and
    // /etc otherwise.
    const QString folder = qEnvironmentVariableIsSet("ODBCSYSINI") ? qEnvironmentVariable("ODBCSYSINI")
                                                                   : QStringLiteral("/etc");
    const QSettings ini(folder + QStringLiteral("/odbcinst.ini"), QSettings::IniFormat);
    return !ini.value(QStringLiteral("SQLite3/Driver")).toString().isEmpty();
}

QString driverLibrary()
{
    // Common install folders are tried in order; if none has the library, the bare name is
    // returned for the dynamic loader to find.
    for (const QString& folder : {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc"), QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc"),
                                  QStringLiteral("/usr/lib/odbc"), QStringLiteral("/usr/local/lib")}) {
        const QString library = folder + QStringLiteral("/libsqlite3odbc.so");
        if (QFile::exists(library))
            return library;
    }
    return QStringLiteral("libsqlite3odbc.so");
}

void registerDriver()
{
    if (systemKnowsDriver())
        return;
    // The folder is static so that it, and the ini files inside it, last until the program ends.
    static QTemporaryDir folder;
    QFile ini(folder.filePath(QStringLiteral("odbcinst.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n").arg(driverLibrary()).toUtf8());
    // An empty odbc.ini is also written into the folder ODBCSYSINI points at.
    QFile(folder.filePath(QStringLiteral("odbc.ini"))).open(QIODevice::WriteOnly);
    qputenv("ODBCSYSINI", QDir::toNativeSeparators(folder.path()).toLocal8Bit());
}

} // namespace

QString sqliteOdbcConnectString(const QString& databaseFile)
{
    // The static initializer makes registration run once, before the first connect string is
    // returned; a C++11 static is initialized only once, even across threads.
    static const bool registered = (registerDriver(), true);
    Q_UNUSED(registered);
    // The database file must already exist.
    return QStringLiteral("Driver=SQLite3;Database=") + databaseFile + QStringLiteral(";NoCreat=1");
}

} // namespace dw::test
