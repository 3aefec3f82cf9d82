#pragma once
// Three nightly backups of one site, each "backup.tar" in a folder of its own, generated so that known
// messages go and come from one night to the next: the messages of the first are 0..23 without 5;
// the second loses 1 and 2 and gains 5, 24 and 25; the third has 2 back, loses 3 and gains 26 and 27
// (four owners, so the changes fall to several owners). Each backup's object ids are read from its
// own message store right after its import, independently of the library.

#include "AppTool.h"
#include "CliRun.h"
#include "SqliteDirectory.h"
#include "TestContext.h"
#include "library/BackupLibrary.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace dw::test {

// Restores go for real: wavcat joins the parts, and the directory (a SQLite file over ODBC) knows one
// subscriber, Jane Doe (jdoe).
inline void prepareRealRestore(TestContext& t, SqliteDirectory& directory)
{
    t.processes.runForReal = true;
    QFile::copy(QStringLiteral(DW_APP_DIR "/wavcat"), t.ctx.folders().wavcatProgram());
    directory.add({QStringLiteral("jdoe"), QStringLiteral("Jane Doe"), QStringLiteral("sub-1"),
                   QStringLiteral("jdoe@convox.example")});
    t.ctx.openDirectoryConnection = [&directory](const QString&) { return directory.connect(); };
}

struct LibrarySeries {
    explicit LibrarySeries(TestContext& t) : t(t) {}

    // Writes night k (0..2) of the series; `seed` other than 1 gives other messages at that path.
    QString write(int night, int seed = 1) const
    {
        static const char* const options[][2] = {{"24", "5"}, {"26", "1,2"}, {"28", "1,3"}};
        const QString folder = t.dir.filePath(QStringLiteral("nights/2026-04-0%1").arg(night + 1));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/backup.tar");
        const ToolRun made = runAppTool(QStringLiteral("make-sample-backup"),
                                        {QStringLiteral("--messages"), QLatin1String(options[night][0]), QStringLiteral("--owners"),
                                         QStringLiteral("4"), QStringLiteral("--audio-kb"), QStringLiteral("2"),
                                         QStringLiteral("--drop"), QLatin1String(options[night][1]), QStringLiteral("--seed"),
                                         QString::number(seed), path});
        EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
        return path;
    }

    // Writes and imports the three nights through `dredgewell-cli import`, keeping each one's ids.
    void importAll()
    {
        for (int night = 0; night < 3; ++night) {
            paths.append(write(night));
            const CliRun imported = runCli(t.ctx, {QStringLiteral("import"), paths.back()});
            ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
            ids.append(storedIds());
        }
    }

    // The object ids of the documented store of "backup.tar", as the import left it.
    QSet<QString> storedIds() const
    {
        QSet<QString> found;
        SqliteDb store(t.ctx.folders().messageStore(QStringLiteral("backup.tar")));
        RecordSet rows = store.query(QStringLiteral("SELECT MessageObjectID FROM Messages"));
        for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext())
            found.insert(rows.value(0).toString());
        return found;
    }

    TestContext& t;
    QStringList paths;
    QList<QSet<QString>> ids;
};

// A test of the library through dredgewell-cli and its own interface, over the series.
class LibraryTest : public ::testing::Test {
protected:
    QApplication& app = application();
    TestContext t;
    LibrarySeries series{t};

    CliRun cli(const QStringList& arguments) { return runCli(t.ctx, arguments); }
    QString catalog() const { return BackupLibrary::catalogPath(t.ctx.folders()); }
};

} // namespace dw::test
