/*
 * Helpers that write and read files for the tests: plain files, a backup TAR built through
 * writeTar, the rows of a store read through SqliteDb, and a work lock held the way another
 * process would hold it.
 */
#include "TestFiles.h"

#include "TarFixture.h"
#include "TestContext.h"

#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dw::test {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // EXPECT only marks the test as failed; the test goes on and the path is returned either way.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QString writeBackup(const TestContext& t, const QString& name, const std::optional<QByteArray>& dump,
                    const QByteArray& member, bool gzip)
{
    const QString folder = t.appFolder() + "/backups";
    QDir().mkpath(folder);
    std::vector<TarMember> members;
    // The dump, when given, comes first, so the audio member always follows it in the archive.
    if (dump)
        members.push_back({member, *dump});
    members.push_back({"audio/0000000001AAAA_1.wav", "RIFF"});
    const QString path = folder + "/" + name;
    writeTar(path, members, TarFormat::Pax, gzip);
    return path;
}

QStringList storeRows(const QString& storePath, const QString& sql)
{
    RecordSet rs = SqliteDb(storePath).query(sql);
    QStringList result;
    // moveFirst says whether the set has any row; an empty result gives an empty list, and a row
    // of 1 and "abc" gives "1|abc".
    for (bool any = rs.moveFirst(); any && !rs.eof(); rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i)
            fields.append(rs.value(i).toString());
        result.append(fields.join('|'));
    }
    return result;
}

int holdLockAsAnotherProcess(const QString& lockFile, const QByteArray& activity)
{
    // A separate open gives a descriptor of its own, so the flock is held apart from any
    // descriptor the program opens, even in the same process.
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT, 0600);
    const QByteArray note = "4242\n" + activity + '\n';
    // LOCK_NB makes the test fail at once instead of waiting when the lock is already taken; with
    // activity "backup" the note written is "4242\nbackup\n".
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(::write(fd, note.constData(), size_t(note.size())), note.size());
    return fd;
}

} // namespace dw::test
