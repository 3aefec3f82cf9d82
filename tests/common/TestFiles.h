#pragma once
// Files the tests write and read back: plain files, backups holding a dump, and the rows of a store.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace dw::test {

class TestContext;

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes the bytes (the test fails when the file cannot be made); returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);

// A backup in the folder "backups" of the test's app folder: the dump under the given member name
// (none: a TAR without a dump) and one audio file, "audio/0000000001AAAA_1.wav". Returns its path.
QString writeBackup(const TestContext& t, const QString& name, const std::optional<QByteArray>& dump,
                    const QByteArray& member = "backup/db/tbl_BodyPart.data", bool gzip = false);

// Another process working in a data folder: its work lock (platform/WorkLock) taken on a descriptor of
// its own, with the note "4242" and `activity`. Close the descriptor to let go of it.
int holdLockAsAnotherProcess(const QString& lockFile, const QByteArray& activity);

// The rows a query gives, each as its values joined by "|".
QStringList storeRows(const QString& storePath, const QString& sql);

} // namespace dw::test
