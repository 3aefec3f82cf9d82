#pragma once
// A real ODBC driver for tests: the SQLite ODBC driver (libsqliteodbc) under unixODBC.

#include <QString>

namespace dw::test {

// The connect string of an existing SQLite file behind the driver. The first call makes sure unixODBC
// knows the driver: when the system's odbcinst.ini has no [SQLite3] entry, the driver is registered in
// an ODBCSYSINI folder of this test program's own.
QString sqliteOdbcConnectString(const QString& databaseFile);

} // namespace dw::test
