#pragma once
// The library's catalog database: its tables, and the views that show one entry as a message store.

#include <QString>
#include <QVariantList>

namespace dw {

class SqliteDb;

// Makes the catalog's tables in an empty database, or brings an existing one up to this version, and
// gives the connection the catalog's function dw_content_hash (a version's identity). Throws Failure
// when the catalog is of a newer version or cannot be written.
void prepareCatalog(SqliteDb& db, const QString& path);

// dw_content_hash of a row's values as a statement stores them (platform/StoredValue.h): the same
// identity, without storing them first.
qint64 versionHashOf(const QVariantList& values);

// The address of one entry of the catalog at catalogPath as a message store: an SQLite URI whose
// connections get, as TEMP views, the store's tables with that entry's rows alone.
QString entryStoreAddress(const QString& catalogPath, qint64 number);

} // namespace dw
