// dredgewell-cli as a process of its own, in an app folder of its own: killed in the middle of an
// import, importing under a file-size limit, and the modes of what it writes.
#include "AppTool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace dw::test;

namespace {

// Each test runs the CLI binary as a child process in a temporary app folder, next to a copy of
// the empty store template.
class CliProcess : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString app() const { return tmp.filePath("app"); }
    // A member and not a constant, so a test can move the program elsewhere before running it.
    QString program = tmp.filePath("app/dredgewell-cli");

    void SetUp() override
    {
        // The program and the template are copied from the built app folder; a failed copy stops
        // the test in SetUp.
        ASSERT_TRUE(QDir().mkpath(app()));
        for (const char* file : {"dredgewell-cli", "EmptyMessages.mdb"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(DW_APP_DIR "/") + file, app() + "/" + file));
    }

    // The command's environment: its settings in the temporary folder, never the user's.
    QProcessEnvironment environment() const
    {
        // Starts from the real environment and overrides only the two XDG folders, so
        // configuration and per-user data both land under the temporary folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
        env.insert("XDG_DATA_HOME", tmp.filePath("data"));
        return env;
    }
    void prepare(QProcess& process) const
    {
        process.setProcessEnvironment(environment());
        process.setProgram(program);
    }

    ToolRun run(const QStringList& arguments, std::function<void()> childSetUp = {}) const
    {
        // Every run gets the same environment and a limit of 240000 ms. childSetUp is how the
        // file-size test applies its limit to this child alone.
        return runProgram(program, arguments, 240000, environment(), childSetUp);
    }

    QString sampleBackup(const QString& name, const QStringList& options) const
    {
        const QString path = tmp.filePath(name);
        // The helper tool builds the backup from the options. If it fails, the failure is reported
        // but the path is still returned.
        const ToolRun made = runAppTool("make-sample-backup", options + QStringList{path});
        EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
        return path;
    }
};

TEST_F(CliProcess, AnImportKilledAnywhereLeavesAStoreThatNoCommandTakesForTheWholeBackup)
{
    // A large backup, so that each kill point below is reached before the import can finish.
    const QString backup = sampleBackup("big.tar", {"--messages", "4000", "--owners", "30", "--audio-kb", "1"});
    // Each kill point is a condition polled against the standard error read so far, or against
    // files on disk.
    struct KillPoint {
        const char* name;
        std::function<bool(const QString& errSoFar)> reached;
    } points[] = {
        {"while the dump is extracted",
         [&](const QString&) { return QFile::exists(app() + "/TempTAR/tbl_BodyPart.data"); }},
        {"in the first batch of messages", [](const QString& err) { return err.contains("40 records processed"); }},
        {"after a batch was committed", [](const QString& err) { return err.contains("1040 records processed"); }},
        {"late in the import", [](const QString& err) { return err.contains("2440 records processed"); }},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        QProcess import;
        prepare(import);
        import.setArguments({"import", backup});
        import.start();
        ASSERT_TRUE(import.waitForStarted());
        QString err;
        // Waits in 5 ms steps and keeps appending standard error until the point is reached or the
        // process stops on its own.
        while (!point.reached(err) && import.state() == QProcess::Running) {
            import.waitForReadyRead(5);
            err += QString::fromLocal8Bit(import.readAllStandardError());
        }
        import.kill();
        import.waitForFinished();
        // A crash exit shows the kill landed while the import was still running; a normal exit
        // would mean the point was never reached in time.
        ASSERT_EQ(import.exitStatus(), QProcess::CrashExit) << "the import ended before it could be killed";

        // Every reading command must refuse the half-made store: status 1, no output, and an error
        // naming the backup and the command that imports it again.
        for (const QStringList& command : {QStringList{"owners"}, QStringList{"messages", "owner1@corp.example"},
                                           QStringList{"extract", "00000000000000000001"}}) {
            const ToolRun read = run(command);
            EXPECT_EQ(read.exitCode, 1) << command.join(' ').toStdString();
            EXPECT_TRUE(read.output.isEmpty());
            EXPECT_TRUE(read.errors.contains("the import of " + backup + " did not complete")) << read.errors.toStdString();
            EXPECT_TRUE(read.errors.contains("import it again: dredgewell-cli import " + backup));
        }
    }

    // Imported again to its end, the store is whole and listed.
    const ToolRun imported = run({"import", backup});
    ASSERT_EQ(imported.exitCode, 0) << imported.errors.toStdString();
    // 4000 messages were made, so the complete import must count all of them.
    EXPECT_TRUE(imported.output.startsWith("4000 total messages found in backup, ")) << imported.output.toStdString();
    const ToolRun owners = run({"owners"});
    EXPECT_EQ(owners.exitCode, 0) << owners.errors.toStdString();
    // One line of output per owner, for the 30 owners made.
    EXPECT_EQ(owners.output.count('\n'), 30);
}

TEST_F(CliProcess, AFileSizeLimitWhileTheDumpIsExtractedFailsTheImportWithTheReason)
{
    const QString backup = sampleBackup("week.tar", {"--messages", "300", "--audio-kb", "2"});
    // A 256 KiB limit on file size, set only in the child, so writing the extracted dump exceeds
    // it.
    const ToolRun imported = run({"import", backup}, [] {
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_TRUE(imported.output.isEmpty()) << imported.output.toStdString();
    EXPECT_TRUE(imported.errors.contains("The tbl_BodyPart.data file could not be extracted from that TAR file: " + app()
                                         + "/TempTAR/tbl_BodyPart.data: File too large"))
        << imported.errors.toStdString();
    // No partial dump is left to be taken for the backup's.
    EXPECT_EQ(QDir(app() + "/TempTAR").entryList(QDir::Files), QStringList());
}

// The permission bits of a file or folder, as ls shows them.
int modeOf(const QString& path)
{
    struct stat st;
    // lstat reports a link's own mode rather than its target's. The mask keeps the permission bits
    // together with setuid, setgid and sticky, and -1 means the path could not be examined.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void makeWithMode(const QString& path, int mode)
{
    // Parent folders are made first. The file is created empty, then chmod sets the exact mode,
    // which the umask does not alter.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

// Every folder below `folder` is 0700 and every file 0600.
void expectPrivate(const QString& folder)
{
    // The folder itself must be 0700, not only what lies below it.
    EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
    // Hidden entries are included and subfolders are walked, so every file and folder at any depth
    // is checked.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        EXPECT_EQ(modeOf(path), entries.fileInfo().isDir() ? 0700 : 0600) << path.toStdString();
    }
}

// A program that runs in place writes into its app folder: what it writes there, and what an earlier
// version left there open, is its user's alone; its own files stay as they were.
TEST_F(CliProcess, WhatItWritesBesideItselfIsItsUsersAlone)
{
    const QString backup = sampleBackup("week.tar", {"--messages", "6", "--owners", "2", "--audio-kb", "2"});
    // Files an earlier run could have left readable by others, each made 0644.
    for (const char* leftover : {"MessageMDBs/old.tar.MDB", "TEMPMsgs/0000000000000000000F_1.wav", "Logs/Dredgewell.log",
                                 "ServerInfo.mdb", "CompoundMessageOutput.wav"})
        makeWithMode(app() + "/" + leftover, 0644);
    // Their folders are opened to 0755 as well.
    for (const char* folder : {"MessageMDBs", "TEMPMsgs", "Logs"})
        ASSERT_EQ(::chmod(QFile::encodeName(app() + "/" + folder).constData(), 0755), 0);
    // The modes of the program and of the app folder are kept, to show afterwards that running
    // changes neither.
    const int programMode = modeOf(program);
    const int appMode = modeOf(app());

    // The leftovers are closed at start-up, before anything is read or written.
    ASSERT_EQ(run({"owners"}).exitCode, 1);
    // These two files are closed to 0600 even though this run of owners fails with status 1, since
    // nothing has been imported yet.
    for (const char* leftover : {"ServerInfo.mdb", "CompoundMessageOutput.wav"})
        EXPECT_EQ(modeOf(app() + "/" + leftover), 0600) << leftover;
    for (const char* folder : {"MessageMDBs", "TEMPMsgs", "Logs"})
        expectPrivate(app() + "/" + folder);

    const ToolRun imported = run({"import", backup});
    ASSERT_EQ(imported.exitCode, 0) << imported.errors.toStdString();
    // This address belongs to one of the owners the sample tool makes.
    const ToolRun listed = run({"messages", "ann.smith@velvox.example.com"});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors.toStdString();
    // The fourth tab-separated field of the first listed line is a message object id, which
    // extract takes.
    const ToolRun extracted = run({"extract", listed.output.section('\t', 3, 3)});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.errors.toStdString();
    ASSERT_TRUE(QFile::exists(app() + "/MessageMDBs/week.tar.MDB"));
    ASSERT_TRUE(QFile::exists(app() + "/TempTAR/tbl_BodyPart.data"));
    ASSERT_FALSE(QDir(app() + "/TEMPMsgs").entryList(QDir::Files).isEmpty());
    // After an import, a listing and an extraction, every folder the program wrote must be
    // private, TempTAR included.
    for (const char* folder : {"MessageMDBs", "TempTAR", "TEMPMsgs", "Logs"})
        expectPrivate(app() + "/" + folder);
    EXPECT_EQ(modeOf(program), programMode);
    EXPECT_EQ(modeOf(app()), appMode);
}

// An installed program writes into the per-user data folder, which is its user's alone, made so at
// its first start and closed again when it was opened.
TEST_F(CliProcess, TheDataFolderOfAnInstalledProgramIsItsUsersAlone)
{
    const QString backup = sampleBackup("week.tar", {"--messages", "6", "--owners", "2", "--audio-kb", "2"});
    // With the program under usr/bin and the template under usr/share, the program runs as
    // installed and writes into the data folder below.
    program = tmp.filePath("usr/bin/dredgewell-cli");
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("usr/bin")) && QDir().mkpath(tmp.filePath("usr/share/dredgewell")));
    ASSERT_TRUE(QFile::copy(app() + "/dredgewell-cli", program));
    ASSERT_TRUE(QFile::copy(app() + "/EmptyMessages.mdb", tmp.filePath("usr/share/dredgewell/EmptyMessages.mdb")));
    // The data folder lies under the XDG_DATA_HOME that environment() sets.
    const QString data = tmp.filePath("data/Dredgewell");

    const ToolRun imported = run({"import", backup});
    ASSERT_EQ(imported.exitCode, 0) << imported.errors.toStdString();
    ASSERT_TRUE(QFile::exists(data + "/MessageMDBs/week.tar.MDB"));
    ASSERT_TRUE(QFile::exists(data + "/Logs/Dredgewell.log"));
    expectPrivate(data);

    // The folder and the store are opened again, and the next run must close both.
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(data + "/MessageMDBs/week.tar.MDB").constData(), 0644), 0);
    ASSERT_EQ(run({"owners"}).exitCode, 0);
    expectPrivate(data);
}

} // namespace
