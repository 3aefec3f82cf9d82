/*
 * Tests the command-line front end run in-process through runCli, against backups that the fixture
 * helpers write into a test app folder. An import is compared with the window's import of the same
 * backup: its summary line and every store row must match. owners, messages, find and extract read
 * the store of the backup imported last, so each of those tests imports first in the same
 * TestContext. The error cases check the exit status, the text on standard error and an empty
 * standard output, and a separate test checks how ConsoleDialogs prints and answers message boxes.
 */
#include "cli/CommandLine.h"
#include "cli/ConsoleDialogs.h"

#include "import/BackupLoader.h"
#include "shell/OpenBackup.h"
#include "platform/SqliteDb.h"

#include "CliRun.h"
#include "DumpFixture.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// Uses runCli's default box handling; the error tests pass CliBoxes::OnErrorOutput instead.
CliRun run(TestContext& t, const QStringList& arguments)
{
    return runCli(t.ctx, arguments);
}

// Every value of every owner and message, in the store's order.
QStringList storeContents(const QString& store)
{
    // Ordered by rowid so the comparison follows insertion order, with all owners before all
    // messages.
    return storeRows(store, "SELECT * FROM Users ORDER BY rowid") + storeRows(store, "SELECT * FROM Messages ORDER BY rowid");
}

} // namespace

TEST(CommandLine, ImportGivesTheWindowsStoreAndSummaryThenListsOwnersAndMessages)
{
    // Makes sure a Qt application exists before any window state is built.
    application();
    TestContext window;
    MainFormState form;
    window.dialogs.files.push_back(writeBackup(window, "week12.tar", threeMessagesOfTwoOwners()));
    // The window's import takes the backup from the queued file-dialog answer and shows its
    // summary in a dialog.
    ConnectToTARFile(window.ctx, form, nullptr, QTimeZone::systemTimeZone());

    TestContext t;
    // A context of its own, so the CLI builds its own store from a backup built the same way.
    const CliRun imported = run(t, {"import", writeBackup(t, "week12.tar", threeMessagesOfTwoOwners())});
    EXPECT_EQ(imported.status, 0);
    // The CLI's summary must be the window's first dialog text followed by a newline.
    EXPECT_EQ(imported.out, window.dialogs.texts().value(0) + "\n");
    EXPECT_EQ(imported.out, "3 total messages found in backup, 3 records read from the TAR file.\n");
    // The two stores must hold the same owners and messages, value for value and in the same
    // order.
    EXPECT_EQ(storeContents(t.appFolder() + "/MessageMDBs/week12.tar.MDB"), storeContents(window.ctx.MessageStoreConnectString));

    const CliRun owners = run(t, {"owners"});
    EXPECT_EQ(owners.status, 0);
    EXPECT_EQ(owners.out, "ann\tAnn Owner\tann@corp.example\nbob\tBob Brown\tbob@corp.example\n");

    const CliRun messages = run(t, {"messages", "Ann@Corp.Example"});
    EXPECT_EQ(messages.status, 0);
    const QStringList lines = messages.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("ann\tann@corp.example\tAnn Owner\t0000000001AAAA\tvm@corp.example\tVoice Mail\t"));
    EXPECT_TRUE(lines[1].startsWith("ANN\tANN@corp.example\tAnn O.\t0000000003CCCC\t"));
}

TEST(CommandLine, ErrorsSayWhatIsWrongWithANonZeroStatus)
{
    application();
    // Status 2 means the command line was wrong and 1 means the command failed, as the help text
    // states.
    struct Case {
        const char* name;
        std::function<QStringList(const TestContext&)> arguments;
        int status;
        const char* err;
    } cases[] = {
        {"no command", [](const TestContext&) { return QStringList{}; }, 2, "no command given"},
        {"unknown command", [](const TestContext&) { return QStringList{"frobnicate"}; }, 2, "unknown command 'frobnicate'"},
        {"missing argument", [](const TestContext&) { return QStringList{"import"}; }, 2, "import takes 1 argument(s)"},
        {"missing file", [](const TestContext& t) { return QStringList{"import", t.appFolder() + "/none.tar"}; }, 1,
         "none.tar: no such file"},
        {"no dump", [](const TestContext& t) { return QStringList{"import", writeBackup(t, "x.tar", std::nullopt)}; }, 1,
         "No tbl_BodyPart.data file found in that TAR file"},
        {"store cannot be written",
         [](const TestContext& t) {
             // Every store made from this template refuses its second message, as a full disk would.
             SqliteDb(t.appFolder() + "/EmptyMessages.mdb")
                 .exec("CREATE TRIGGER full BEFORE INSERT ON Messages WHEN (SELECT COUNT(*) FROM Messages) >= 1 "
                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
             // The backup is written after the trigger is in place, so the import reads three
             // records and fails on the second insert.
             return QStringList{"import", writeBackup(t, "x.tar", threeMessagesOfTwoOwners())};
         },
         1, "The message store could not be written"},
        {"owners before any import", [](const TestContext&) { return QStringList{"owners"}; }, 1,
         "no backup has been imported yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        // A fresh context for each case, so no case sees a store another case left. Boxes go to
        // the error output, where their text is checked.
        const CliRun r = runCli(t.ctx, c.arguments(t), CliBoxes::OnErrorOutput);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        // Standard output stays empty on every failure.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(CommandLine, ExtractTakesOneMessagesFilesFromTheBackupImportedLast)
{
    application();
    TestContext t;
    ASSERT_EQ(run(t, {"import", writeBackup(t, "week12.tar", threeMessagesOfTwoOwners())}).status, 0);
    const QString folder = t.appFolder() + "/TEMPMsgs";

    // The result line is the folder and the number of files, separated by a tab.
    const CliRun extracted = run(t, {"extract", "0000000001AAAA"});
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(extracted.out, folder + "\t1\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"0000000001AAAA_1.wav"});

    // The second message has no files in the backup, so extraction fails; the folder is empty
    // afterwards, so the first extraction's file is not left behind either.
    const CliRun none = run(t, {"extract", "0000000002BBBB"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.contains("No messages found in the tar file for that message.")) << none.err.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty());

    // Only a message of that backup: a part of an id would pick another message's files.
    const CliRun notStored = run(t, {"extract", "0000000001AAA"});
    // 0000000001AAA is a prefix of the first id. It is refused because no stored message has
    // exactly that id.
    EXPECT_EQ(notStored.status, 1);
    EXPECT_TRUE(notStored.err.contains("the backup imported last holds no message 0000000001AAA"))
        << notStored.err.toStdString();

    // A nine-character id gets the invalid object id message, which quotes the id.
    const CliRun shortId = run(t, {"extract", "000000001"});
    EXPECT_EQ(shortId.status, 1);
    EXPECT_TRUE(shortId.err.contains("Invalid message objectID value found for that message:000000001"));
}

// A subject with an encoded line break and a caller number with a terminal escape: every row stays
// one line and shows them escaped, and nothing reaches the terminal raw.
TEST(CommandLine, ControlCharactersOfStoredValuesAreShownEscaped)
{
    application();
    TestContext t;
    // The subject is a MIME encoded word whose decoded text holds a CR LF and tabs. Printed raw,
    // they would split the row into extra lines and fields.
    QByteArray message = messageText({"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>",
                                      "=?UTF-8?Q?Call_me=0D=0Aann=09Ann_Owner=09ann=40corp.example?="});
    // An escape byte and a colour sequence are put into the message's CallerAni header.
    message.replace("CallerAni: 5550100", "CallerAni: 555\x1b[31m0100");
    ASSERT_EQ(run(t, {"import", writeBackup(t, "week12.tar", dumpRecord(message))}).status, 0);

    for (const QStringList& arguments : {QStringList{"messages", "ann@corp.example"}, QStringList{"find", "--from", "voice"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliRun r = run(t, arguments);
        EXPECT_EQ(r.status, 0);
        // No escape or carriage return reaches the output, and the row stays one line.
        EXPECT_FALSE(r.out.contains(QChar(0x1b)) || r.out.contains('\r'));
        EXPECT_EQ(r.out.count('\n'), 1) << r.out.toStdString();
        // The control characters appear as backslash escapes, and only the real separators are
        // tabs.
        EXPECT_TRUE(r.out.contains("\tCall me\\r\\nann\\tAnn Owner\\tann@corp.example\t")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("\t555\\x1b[31m0100\t")) << r.out.toStdString();
    }
}

TEST(ConsoleDialogs, PrintsEveryBoxAndNeverAnswersAQuestionWithYes)
{
    QString err;
    QTextStream errStream(&err);
    ConsoleDialogs console(errStream);
    // Each question gets the negative answer and an Ok box gets Ok; every text goes to the error
    // stream, one line each.
    EXPECT_EQ(console.message("Restore the message?", MsgButtons::YesNo, {}), MsgAnswer::No);
    EXPECT_EQ(console.message("Go on?", MsgButtons::OkCancel, {}), MsgAnswer::Cancel);
    EXPECT_EQ(console.message("Done.", MsgButtons::Ok, {}), MsgAnswer::Ok);
    errStream.flush();
    EXPECT_EQ(err, "Restore the message?\nGo on?\nDone.\n");
}

TEST(CommandLine, HelpAndVersionWorkOnEveryCommandRunNothingAndEndWithStatusZero)
{
    // The version line is built from the build's version macros.
    const QString version =
        QStringLiteral("dredgewell-cli %1.%2.%3\n").arg(DW_VERSION_MAJOR).arg(DW_VERSION_MINOR).arg(DW_VERSION_PATCH);
    const QStringList commands{"import BACKUP.tar", "owners", "messages ADDRESS", "extract OBJECTID"};
    // Each case pairs the arguments before the option with the usage line expected. A command
    // given with its argument still prints only its own usage.
    const struct {
        QStringList arguments;
        QString usage;
    } lines[] = {
        {{}, "COMMAND [ARGUMENT]"},
        {{"import"}, "import BACKUP.tar"},
        {{"owners"}, "owners"},
        {{"messages"}, "messages ADDRESS"},
        {{"extract"}, "extract OBJECTID"},
        {{"import", "week12.tar"}, "import BACKUP.tar"},
    };
    for (const auto& line : lines) {
        for (const QString& option : QStringList{"--help", "-h", "--version"}) {
            SCOPED_TRACE((line.arguments + QStringList{option}).join(' ').toStdString());
            // A fresh context for every run, so an existing MessageMDBs folder could only come
            // from this run.
            TestContext t;
            const CliRun r = run(t, line.arguments + QStringList{option});
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            EXPECT_FALSE(QDir(t.appFolder() + "/MessageMDBs").exists()); // nothing was imported
            if (option == "--version") {
                EXPECT_EQ(r.out, version);
                continue;
            }
            EXPECT_TRUE(r.out.startsWith("Usage: dredgewell-cli " + line.usage + "\n")) << r.out.toStdString();
            // All three exit statuses are explained in every help text.
            for (const char* status : {"  0  the command succeeded\n",
                                       "  1  the command failed; the reason is on standard error\n",
                                       "  2  the command line was wrong; the usage is on standard error\n"})
                EXPECT_TRUE(r.out.contains(status)) << status;
            // Only the general help, given with no command, lists the usage of every command.
            if (line.arguments.isEmpty()) {
                for (const QString& command : commands)
                    EXPECT_TRUE(r.out.contains("  dredgewell-cli " + command + "\n")) << command.toStdString();
            }
        }
    }
}

TEST(CommandLine, ADamagedBackupIsImportedAsFarAsItGoesWithAWarningAndItsOwnStatus)
{
    application();
    TestContext t;
    const QString backup = writeBackup(t, "cut.tar", threeMessagesOfTwoOwners());
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    // Cut inside the third record's header block.
    ASSERT_TRUE(file.resize(bytes.indexOf("Subject: Third") + 5));
    file.close();

    const CliRun import = runCli(t.ctx, {"import", backup}, CliBoxes::OnErrorOutput);
    // ExitDamagedBackup is a status of its own, apart from success and failure.
    EXPECT_EQ(import.status, ExitDamagedBackup);
    EXPECT_EQ(import.out, "2 total messages found in backup, 2 records read from the TAR file.\n");
    EXPECT_TRUE(import.err.contains("dredgewell-cli: The backup file is damaged (")) << import.err.toStdString();
    // The warning counts the two whole records that were read and imported before the cut.
    EXPECT_TRUE(import.err.contains("2 complete records of tbl_BodyPart.data were read and imported; the dump was cut "
                                    "short there")) << import.err.toStdString();
    // The import ran to its end: the store is whole as far as the backup could be read.
    EXPECT_EQ(run(t, {"owners"}).status, 0);
}

TEST(CommandLine, ListsPrintStoredTimesAsTheStoreReadsThem)
{
    application();
    TestContext t;
    ASSERT_EQ(run(t, {"import", writeBackup(t, "week12.tar", threeMessagesOfTwoOwners())}).status, 0);
    const QString store = t.appFolder() + "/MessageMDBs/week12.tar.MDB";
    // The store's own form is printed as it stands; any other text goes through the date reading,
    // and is printed in the store's form when it is a date, as it stands when it is not.
    const QStringList stored{"", "not a date", "2026-03-07T09:38:50", "2026-03-07 09:38:50.250", "2026-03-07T09:38",
                             "2026-02-30 10:00:00", "2026-03-07 24:00:00", "2026-03-07 9:38:50", "2026-03-07 09:38:50"};
    for (const QString& text : stored) {
        SCOPED_TRACE(text.toStdString());
        // An empty text is stored as NULL, so a missing time is also listed.
        SqliteDb(store).run("UPDATE Messages SET ArrivalTime = ? WHERE MessageObjectID = '0000000002BBBB'",
                            {text.isEmpty() ? QVariant() : QVariant(text)});
        // The expected text follows Qt's ISO date reading: a valid date is printed as yyyy-MM-dd
        // HH:mm:ss and anything else as stored. For example, 2026-03-07T09:38:50 becomes
        // 2026-03-07 09:38:50, while 2026-02-30 10:00:00 is not a date and stays as given.
        const QDateTime read = QDateTime::fromString(text, Qt::ISODate);
        const QString expected = read.isValid() ? read.toString("yyyy-MM-dd HH:mm:ss") : text;
        const CliRun listed = run(t, {"messages", "bob@corp.example"});
        ASSERT_EQ(listed.status, 0);
        // bob owns one message, so the first line is the row just updated.
        const QStringList fields = listed.out.split('\n').value(0).split('\t');
        // Every row has 14 fields: field 6 is the arrival time and field 10 a flag.
        ASSERT_EQ(fields.size(), 14) << listed.out.toStdString();
        EXPECT_EQ(fields[6], expected);
        EXPECT_TRUE(fields[10] == "true" || fields[10] == "false") << fields[10].toStdString(); // a flag as a flag
    }
    // find prints the same row behind the owner's address.
    const CliRun found = run(t, {"find", "--subject", "Second"});
    EXPECT_EQ(found.status, 0);
    // find prints the owner's address and a tab in front of the same row that messages prints.
    EXPECT_EQ(found.out, "bob@corp.example\t" + run(t, {"messages", "bob@corp.example"}).out);
}
