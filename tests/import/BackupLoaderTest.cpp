#include "import/BackupLoader.h"
#include "shell/OpenBackup.h"
#include "shell/ProgressWindow.h"
#include "shell/MainWindow.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"

#include "DumpFixture.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace dw;
using namespace dw::test;

namespace {

// Time zone handed to every import call here; the ArrivalTime text compared in the first test is
// what the import stores under this zone.
const QTimeZone Berlin("Europe/Berlin");

// Three messages to two owners (one of them in two letter cases), a garbage line and an empty line.
QByteArray smallDump()
{
    // The reader counts five records here: the three messages, the garbage line and the empty
    // line, which gives SmallSummary its "5 records". ANN@ differs from ann@ only in case, so it
    // joins the first owner, and the Users table ends with two rows keeping the first display
    // name, "Ann Owner".
    return dumpOf({{"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", "First"},
                   {"0000000002BBBB", "\"Bob Brown\" <bob@corp.example>", "Second"}})
         + "garbage without fields\n\n"
         + dumpOf({{"0000000003CCCC", "\"Ann O.\" <ANN@corp.example>", "Third"}});
}
// Expected summary for smallDump: messages stored first, then records read.
const QString SmallSummary = "3 total messages found in backup, 5 records read from the TAR file.";
// Shown alike for a missing file, an empty file, a file that is not a TAR and a TAR that lacks the
// dump member.
const QString NoDump = "No tbl_BodyPart.data file found in that TAR file - make sure you select a TAR file created "
                       "for message backups by the Quorvel process.";

bool storeIsSound(const QString& storePath)
{
    // SQLite's integrity_check returns the single row "ok" for a sound database and other rows
    // describing each problem otherwise.
    return storeRows(storePath, "PRAGMA integrity_check") == QStringList{"ok"};
}

// Chooses the backup in the open-file dialog and runs the import without a main window.
void openBackup(TestContext& t, MainFormState& form, const QString& tar)
{
    t.dialogs.files.push_back(tar);
    // A null main window means no window is disabled or re-enabled around the import.
    ConnectToTARFile(t.ctx, form, nullptr, Berlin);
}

// Every SQLite connection opened while this lives may grow its file by a fixed number of pages only,
// as a store on a nearly full disk would: a write beyond that fails with "database or disk is full".
class StoreGrowthLimit {
public:
    // Only one limit can be active at a time, because the page allowance is a single static shared
    // by every connection.
    explicit StoreGrowthLimit(int pages)
    {
        s_pages = pages;
        // sqlite3_auto_extension runs limit on each connection opened in this process from now on,
        // including those the import opens internally, without the code under test knowing.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&limit));
    }
    // Cancelling the extension lets connections opened after this scope, such as those of the
    // checks, grow freely again.
    ~StoreGrowthLimit() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&limit)); }

private:
    // Sets the connection's max_page_count to its current size plus the allowance; a store already
    // holding 10 pages with an allowance of 1400 may grow to 1410 pages, after which inserts fail
    // with "database or disk is full".
    static int limit(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &count, nullptr);
        // If page_count cannot be read the base is 0, so the cap becomes the allowance alone.
        const int pages = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
        sqlite3_finalize(count);
        const QByteArray pragma = "PRAGMA max_page_count = " + QByteArray::number(pages + s_pages);
        sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
        // SQLITE_OK lets the connection open normally; an error code here would make the open
        // itself fail.
        return SQLITE_OK;
    }
    // Static because the auto-extension callback receives no user pointer through which the
    // allowance could be passed.
    static inline int s_pages = 0;
};

// Looks among top-level widgets regardless of visibility, so a test can still read the progress
// window's label and bar after it has been hidden.
frmSplash* anySplash()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<frmSplash*>(w))
            return splash;
    return nullptr;
}

// Null both when no progress window exists and when one exists but is hidden.
frmSplash* visibleSplash()
{
    frmSplash* splash = anySplash();
    return splash && splash->isVisible() ? splash : nullptr;
}

} // namespace

// 82 messages go to three owners chosen by i % 3; the two trailing line ends add two more records,
// hence 84 records read.
TEST(ConnectToTARFile, ImportsTheChosenBackupWithProgressAndSummary)
{
    application();
    TestContext t;
    QList<FixtureMessage> messages;
    for (int i = 0; i < 82; ++i)
        messages.append({"00000000" + QByteArray::number(1000 + i), "\"Owner " + QByteArray::number(i % 3) +
                                                                     "\" <owner" + QByteArray::number(i % 3) + "@corp.example>",
                         "Message " + QByteArray::number(i)});
    const QString tar = writeBackup(t, "week12.tar", dumpOf(messages) + "\n\n");
    t.dialogs.files.push_back(tar);

    QWidget mainWindow;
    mainWindow.show();
    MainFormState form;
    QString labelAtSummary;
    int barAtSummary = -1;
    bool disabledAtSummary = false;
    bool splashAtSummary = true;
    // Runs at the moment a message is shown, so it captures the window and progress state as the
    // summary appears rather than after the import returns.
    t.dialogs.onMessage = [&](const ShownMessage&) {
        disabledAtSummary = !mainWindow.isEnabled();
        if (frmSplash* splash = anySplash()) {
            labelAtSummary = splash->lblProgress->text();
            barAtSummary = splash->progressBar->value();
            splashAtSummary = splash->isVisible();
        }
    };
    ConnectToTARFile(t.ctx, form, &mainWindow, Berlin);

    EXPECT_EQ(t.dialogs.texts(), QStringList{"82 total messages found in backup, 84 records read from the TAR file."});
    // The label shows 80 of the 84 records: its last update came before the final records, while
    // the bar already stands at 1000.
    EXPECT_EQ(labelAtSummary, "Loading data: 80 records processed.");
    EXPECT_EQ(barAtSummary, 1000);
    EXPECT_TRUE(disabledAtSummary);
    // The progress window has left the screen before the summary that ends its work appears.
    EXPECT_FALSE(splashAtSummary);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(visibleSplash(), nullptr);

    // The store is named after the TAR file with .MDB appended, under MessageMDBs in the app
    // folder.
    const QString store = t.appFolder() + "/MessageMDBs/week12.tar.MDB";
    EXPECT_EQ(t.ctx.MessageStoreConnectString, store);
    EXPECT_EQ(t.ctx.BackupTarPath, tar);
    EXPECT_EQ(storeRows(store, "SELECT COUNT(*) FROM Messages"), QStringList{"82"});
    // '000000001001' is "00000000" plus 1000 + 1, so it is message 1, owned by Owner 1 with
    // subject "Message 1".
    EXPECT_EQ(storeRows(store, "SELECT ToAlias, ToDisplayName, ToAddress, FromAddress, FromDisplayName, ArrivalTime, "
                          "MessageID, CallerANI, Subject, Read FROM Messages WHERE MessageObjectID = '000000001001'"),
              QStringList{"owner1|Owner 1|owner1@corp.example|vm@corp.example|Voice Mail|2026-01-12T11:00:00.000|"
                          "<000000001001@vm.corp.example>|5550100|Message 1|false"});
    ASSERT_TRUE(form.rsUsers.isOpen());
    EXPECT_EQ(form.rsUsers.recordCount(), 3);
    // writeBackup places TARs under backups, so that folder becomes LastFolder and is also written
    // to the settings file.
    EXPECT_EQ(form.LastFolder, t.appFolder() + "/backups");
    EXPECT_EQ(QSettings(t.ctx.settingsFile, QSettings::IniFormat).value("ApplicationSettings/LastFolderPath"),
              t.appFolder() + "/backups");
}

// No file is queued, so the dialog answers as cancelled and nothing from the earlier backup may be
// touched.
TEST(ConnectToTARFile, CancelChangesNothing)
{
    application();
    TestContext t;
    t.ctx.BackupTarPath = "earlier.tar";
    t.ctx.MessageStoreConnectString = "earlier.tar.MDB";
    MainFormState form;
    ConnectToTARFile(t.ctx, form, nullptr, Berlin);
    ASSERT_EQ(t.dialogs.fileRequests.size(), 1);
    // With no LastFolder set on the form, the dialog opens at the app folder.
    EXPECT_EQ(t.dialogs.fileRequests[0].folder, t.appFolder());
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
    EXPECT_EQ(t.ctx.BackupTarPath, "earlier.tar");
    EXPECT_EQ(t.ctx.MessageStoreConnectString, "earlier.tar.MDB");
    EXPECT_FALSE(QDir(t.appFolder() + "/MessageMDBs").exists());
    EXPECT_FALSE(QSettings(t.ctx.settingsFile, QSettings::IniFormat).contains("ApplicationSettings/LastFolderPath"));
}

// Each writer stores the dump under a different path and letter case; the lookup must match
// tbl_BodyPart.data by file name regardless of case or directory.
TEST(ConnectToTARFile, FindsTheDumpInTarsOfEveryWriter)
{
    application();
    struct Case {
        const char* name;
        std::function<QString(const TestContext&)> write;
    } cases[] = {
        {"libarchive, plain", [](const TestContext& t) { return writeBackup(t, "plain.tar", smallDump()); }},
        {"libarchive, gzip, mixed case",
         [](const TestContext& t) { return writeBackup(t, "zipped.tar", smallDump(), "Backup/TBL_BodyPart.DATA", true); }},
        {"GNU tar, under a directory path, mixed case",
         [](const TestContext& t) {
             const QString source = t.appFolder() + "/source";
             QDir().mkpath(source + "/Quorvel/DB");
             writeFile(source + "/Quorvel/DB/TBL_BODYPART.DATA", smallDump());
             const QString tar = t.appFolder() + "/gnu.tar";
             // Needs a tar program on the PATH; a non-zero exit fails this case.
             EXPECT_EQ(QProcess::execute("tar", {"-cf", tar, "-C", source, "Quorvel"}), 0);
             return tar;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        openBackup(t, form, c.write(t));
        EXPECT_EQ(t.dialogs.texts(), QStringList{SmallSummary});
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT SMTPAddress, DisplayName FROM Users ORDER BY rowid"),
                  (QStringList{"ann@corp.example|Ann Owner", "bob@corp.example|Bob Brown"}));
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT MessageObjectID FROM Messages ORDER BY rowid"),
                  (QStringList{"0000000001AAAA", "0000000002BBBB", "0000000003CCCC"}));
    }
}

// Whatever the input, the chosen backup still gets a store that passes integrity_check and an open
// owner list, possibly with no messages.
TEST(ConnectToTARFile, BadInputNeverBreaksTheStore)
{
    application();
    struct Case {
        const char* name;
        std::function<QString(const TestContext&)> write;
        QStringList texts;
        int messages;
        // When set, the last shown text must be the damage warning; it is removed before comparing
        // the rest.
        bool damaged = false; // a warning follows the texts
    } cases[] = {
        {"not a TAR", [](const TestContext& t) { return writeFile(t.appFolder() + "/notes.tar", QByteArray(10000, 'x')); },
         {NoDump}, 0},
        {"empty file", [](const TestContext& t) { return writeFile(t.appFolder() + "/empty.tar", ""); }, {NoDump}, 0},
        {"missing file", [](const TestContext& t) { return t.appFolder() + "/gone.tar"; }, {NoDump}, 0},
        {"TAR without the dump", [](const TestContext& t) {
             const QString path = t.appFolder() + "/nodump.tar";
             writeTar(path, {{"audio/0000000001AAAA_1.wav", "RIFF"}});
             return path;
         }, {NoDump}, 0},
        {"truncated TAR", [](const TestContext& t) {
             const QString path = writeBackup(t, "cut.tar", smallDump());
             QFile f(path);
             f.resize(1024 + smallDump().size() / 2);
             return path;
         }, // the dump is cut inside its second record: only the first is complete (the warning is tested below)
         {"1 total messages found in backup, 1 records read from the TAR file."}, 1, true},
        {"garbage, binary bytes and a message without headers", [](const TestContext& t) {
             // A line made of separators only and a line with NUL and high bytes must each count
             // as a record without stopping the reader.
             QByteArray dump = "||||\n" + QByteArray("\x00\xff\xfe|\x01\\", 6) + "\n";
             dump += dumpRecord("\r\nno headers at all, only a body that is long enough");
             dump += dumpRecord(messageText({"0000000009ZZZZ", "\"Zed\" <zed@corp.example>", "Kept"}));
             // Long runs of separator and backslash characters, the last with no closing line end,
             // end the dump.
             dump += QByteArray(3000, '|') + "\n" + QByteArray(5000, '\\');
             return writeBackup(t, "garbage.tar", dump);
         }, {"1 total messages found in backup, 5 records read from the TAR file."}, 1},
        {"empty dump", [](const TestContext& t) { return writeBackup(t, "nothing.tar", ""); }, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        openBackup(t, form, c.write(t));
        QStringList texts = t.dialogs.texts();
        if (c.damaged) {
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_TRUE(texts.takeLast().startsWith("The backup file is damaged ("));
        }
        EXPECT_EQ(texts, c.texts);
        // The store of the chosen backup exists, is sound and current, and the owner list is open on it.
        ASSERT_TRUE(storeIsSound(t.ctx.MessageStoreConnectString));
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT COUNT(*) FROM Messages"),
                  QStringList{QString::number(c.messages)});
        EXPECT_TRUE(form.rsUsers.isOpen());
    }
}

TEST(FormLoad, ABackupChosenAtStartUpEndsWithTheOwnerGridFilled)
{
    application();
    TestContext t;
    t.dialogs.files.push_back(writeBackup(t, "start.tar", smallDump()));
    frmMain window(t.ctx);
    window.Form_Load();
    EXPECT_EQ(t.dialogs.texts(), QStringList{SmallSummary});
    // The grid's row count includes its header row, so two owners give 3.
    EXPECT_EQ(window.gridSubscribers().RowCount(), 3); // header row and two owners
    EXPECT_TRUE(window.isEnabled());
}

TEST(ReadBodyPartFile, AStoreThatFailsMidwayKeepsWhatWasStoredAndSaysSo)
{
    application();
    TestContext t;
    const QString tar = writeBackup(t, "full.tar", smallDump());
    QStringList problems;
    // Creates the empty store for full.tar first, so the trigger below can be added before
    // ReadBodyPartFile writes to it.
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "full.tar", problems));
    // The store refuses its second message, as a full disk would.
    SqliteDb(t.ctx.MessageStoreConnectString)
        .exec("CREATE TRIGGER full BEFORE INSERT ON Messages WHEN (SELECT COUNT(*) FROM Messages) >= 1 "
              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    MainFormState form;
    ImportOutcome outcome;
    ReadBodyPartFile(t.ctx, form, tar, outcome, nullptr, Berlin);
    // The record whose insert failed is counted as read, so two records are reported although only
    // one message is stored.
    EXPECT_EQ(outcome.recordCount, 2); // the reading stopped at the record that could not be stored
    EXPECT_EQ(form.TotalMessages, 1);
    EXPECT_EQ(outcome.problems, QStringList{"The message store could not be written (database or disk is full). "
                                            "It keeps the messages stored before this happened."});
    // ReadBodyPartFile only collects problems in the outcome; showing them is left to its callers.
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
    EXPECT_TRUE(storeIsSound(t.ctx.MessageStoreConnectString));
    EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT MessageObjectID FROM Messages"), QStringList{"0000000001AAAA"});
}

TEST(ConnectToTARFile, AStoreThatCannotGrowCountsOnlyWhatItHolds)
{
    application();
    TestContext t;
    QList<FixtureMessage> messages;
    // 2500 messages with 1500-byte bodies make a store far larger than the allowance, so the
    // failure comes partway through.
    for (int i = 0; i < 2500; ++i)
        messages.append({QByteArray::number(1000000000 + i) + "ID", "\"Ann Owner\" <ann@corp.example>",
                         QByteArray(1500, 'a' + i % 26)});
    const QString tar = writeBackup(t, "nearlyfull.tar", dumpOf(messages));
    MainFormState form;
    {
        // Room for about a thousand rows: a write fails part of the way through.
        StoreGrowthLimit limit(1400);
        // The limit covers only this call; leaving the block cancels it before the checks below
        // open their own connections.
        openBackup(t, form, tar);
    }
    // What was written before the failure stays; the counts are what the store holds.
    const int stored = storeRows(t.ctx.MessageStoreConnectString, "SELECT COUNT(*) FROM Messages").value(0).toInt();
    // The exact count depends on page size and row layout, so only bounds and agreement with
    // TotalMessages are checked.
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 2500);
    EXPECT_EQ(form.TotalMessages, stored);
    // The full disk is the reason given, not what a commit said after it; the summary says what is there.
    ASSERT_EQ(t.dialogs.texts().size(), 2);
    // The first text names the full disk as the cause; the summary follows with a message count
    // equal to what the store holds.
    EXPECT_EQ(t.dialogs.texts()[0], "The message store could not be written (database or disk is full). "
                                    "It keeps the messages stored before this happened.");
    EXPECT_TRUE(t.dialogs.texts()[1].startsWith(QStringLiteral("%1 total messages found in backup, ").arg(stored)))
        << t.dialogs.texts()[1].toStdString();
    EXPECT_TRUE(storeIsSound(t.ctx.MessageStoreConnectString));
}

TEST(ConnectToTARFile, TheBackupPathChangesOnlyWithItsStore)
{
    application();
    TestContext t;
    MainFormState form;
    const QString first = writeBackup(t, "first.tar", smallDump());
    openBackup(t, form, first);
    ASSERT_EQ(t.ctx.BackupTarPath, first);

    // No fresh store can be made for the second backup: the grids still show the first one, and
    // extraction and restore keep reading it.
    QFile::remove(t.appFolder() + "/EmptyMessages.mdb");
    // Removing EmptyMessages.mdb means no store can be made for the second backup, so the context
    // must still point at the first backup and its store.
    openBackup(t, form, writeBackup(t, "second.tar", smallDump()));
    EXPECT_EQ(t.ctx.BackupTarPath, first);
    EXPECT_TRUE(t.ctx.MessageStoreConnectString.endsWith("/first.tar.MDB"));
}

TEST(ImportBackup, GivesItsOutcomeWithoutAnyDialog)
{
    // No window and nobody to answer: what the import found comes back to the caller, in order.
    struct Case {
        const char* name;
        std::function<QString(TestContext&)> prepare;
        int records;
        QStringList problems;
        // Compared with form.TotalMessages.
        double messages;
    } cases[] = {
        {"a whole backup", [](TestContext& t) { return writeBackup(t, "whole.tar", smallDump()); }, 5, {}, 3},
        {"no dump in the TAR", [](TestContext& t) {
             const QString path = t.appFolder() + "/nodump.tar";
             writeTar(path, {{"audio/0000000001AAAA_1.wav", "RIFF"}});
             return path;
         }, 0, {NoDump}, 0},
        {"no store template", [](TestContext& t) {
             QFile::remove(t.appFolder() + "/EmptyMessages.mdb");
             return writeBackup(t, "whole.tar", smallDump());
         }, 0, {"Can't find the empty messages MDB file - try reinstalling Dredgewell."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        // Problems come back in the outcome in the order found, and no dialog may appear, since
        // nobody is there to answer it.
        const ImportOutcome outcome = importBackup(t.ctx, form, c.prepare(t), nullptr, Berlin);
        EXPECT_EQ(outcome.recordCount, c.records);
        EXPECT_EQ(outcome.problems, c.problems);
        EXPECT_EQ(form.TotalMessages, c.messages);
        EXPECT_TRUE(t.dialogs.shown.isEmpty());
    }
}

TEST(ImportBackup, LineFeedAndWindowsLineEndsGiveTheSameStore)
{
    // The same corpus written by a program on Windows: every line end CR LF, so a break inside a
    // message is CR "\" CR LF.
    QByteArray windows = smallDump();
    // Every LF becomes CR LF, including those inside messages.
    windows.replace("\n", "\r\n");
    QList<QStringList> stores;
    for (const QByteArray& dump : {smallDump(), windows}) {
        TestContext t;
        MainFormState form;
        const ImportOutcome outcome = importBackup(t.ctx, form, writeBackup(t, "week12.tar", dump), nullptr, Berlin);
        EXPECT_EQ(outcome.recordCount, 5);
        EXPECT_EQ(form.TotalMessages, 3);
        const QString store = t.ctx.MessageStoreConnectString;
        // Rows from all four tables are concatenated so one comparison covers users, messages,
        // owners and search entries.
        stores.append(storeRows(store, "SELECT * FROM Users ORDER BY rowid") + storeRows(store, "SELECT * FROM Messages ORDER BY rowid")
                      + storeRows(store, "SELECT * FROM MessageOwners ORDER BY OwnerId")
                      + storeRows(store, "SELECT * FROM MessageSearch ORDER BY MessageRowId"));
    }
    // Two users, three messages, two owner rows and three search rows, as smallDump gives.
    EXPECT_EQ(stores[0].size(), 2 + 3 + 2 + 3);
    EXPECT_EQ(stores[1], stores[0]);
}

TEST(ConnectToTARFile, ADamagedBackupKeepsItsCompleteRecordsAndSaysSoAfterTheSummary)
{
    application();
    const QByteArray third = dumpRecord(messageText({"0000000003CCCC", "\"Cy Cut\" <cy@corp.example>", "Third"}));
    const QByteArray dump = dumpOf({{"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", "First"},
                                    {"0000000002BBBB", "\"Bob Brown\" <bob@corp.example>", "Second"}})
                          + third;
    const auto backupOf = [&](const TestContext& t, const char* name) {
        const QString path = t.appFolder() + "/" + name;
        // The dump is the first ustar member and a WAV member follows it, so damage can be placed
        // either inside the dump or in the next header.
        writeTar(path, {{"db/tbl_BodyPart.data", dump}, {"audio/0000000001AAAA_1.wav", "RIFF"}}, TarFormat::Ustar);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return std::make_pair(path, f.readAll());
    };
    // In ustar the dump's data starts at 512; the next member's header follows its padded data.
    const qsizetype dumpStart = 512;
    // Member data is padded to 512-byte blocks; a 700-byte dump would put the next header at 512 +
    // 1024 = 1536.
    const qsizetype nextHeader = dumpStart + (dump.size() + 511) / 512 * 512;
    // Offset within the dump of a byte four characters into the third record's "Subject:" header,
    // so cutting there leaves that record incomplete.
    const qsizetype insideThirdHeaders = dump.size() - third.size() + third.indexOf("Subject:") + 4;
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&)> damage;
        QString summary;
        QStringList stored;
        QString ending;
    } cases[] = {
        {"cut inside the third record's header block",
         [&](const QByteArray& whole) { return whole.left(dumpStart + insideThirdHeaders); },
         "2 total messages found in backup, 2 records read from the TAR file.", {"0000000001AAAA", "0000000002BBBB"},
         "2 complete records of tbl_BodyPart.data were read and imported; the dump was cut short there, so its "
         "incomplete last record and the messages after it are missing."},
        {"a member after the dump whose header stops the scan",
         [&](QByteArray whole) {
             // Offset 148 of a ustar header starts its checksum field; a wrong character there
             // makes that header unreadable, so the scan stops after the dump.
             whole[nextHeader + 148] = 'x';
             return whole;
         },
         "3 total messages found in backup, 3 records read from the TAR file.",
         {"0000000001AAAA", "0000000002BBBB", "0000000003CCCC"},
         "3 complete records of tbl_BodyPart.data were read and imported; what the backup holds after the damage "
         "could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        // Each case rebuilds the intact backup and then writes its damaged copy over the same
        // path.
        const auto [path, whole] = backupOf(t, "damaged.tar");
        writeFile(path, c.damage(whole));
        openBackup(t, form, path);
        const QStringList texts = t.dialogs.texts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], c.summary);
        EXPECT_TRUE(texts[1].startsWith("The backup file is damaged (")) << texts[1].toStdString();
        // The warning names the last member read, which in both cases is the dump itself.
        EXPECT_TRUE(texts[1].contains(", last member read: db/tbl_BodyPart.data. ")) << texts[1].toStdString();
        EXPECT_TRUE(texts[1].endsWith(c.ending)) << texts[1].toStdString();
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT MessageObjectID FROM Messages"), c.stored);
        EXPECT_TRUE(storeIsSound(t.ctx.MessageStoreConnectString));
    }
}

TEST(ConnectToTARFile, ADumpThatCannotBeExtractedSaysWhyAndLeavesNothingBehind)
{
    application();
    // Every extraction failure shows this prefix followed by a specific reason.
    const QString prefix = "The tbl_BodyPart.data file could not be extracted from that TAR file: ";
    struct Case {
        const char* name;
        std::function<QString(const TestContext&)> prepare; // returns the backup
        QString reason;
    } cases[] = {
        {"more than the free space",
         [](const TestContext& t) {
             QDir().mkpath(t.appFolder() + "/TempTAR");
             struct statvfs fs;
             EXPECT_EQ(::statvfs(QFile::encodeName(t.appFolder()).constData(), &fs), 0);
             const QString path = t.appFolder() + "/huge.tar";
             // f_bavail times f_frsize is the free space available to this process; the sparse
             // member claims one GiB more, so extraction fails without the disk filling.
             writeSparseTar(path, "db/tbl_BodyPart.data", qint64(fs.f_bavail) * qint64(fs.f_frsize) + (qint64(1) << 30));
             return path;
         },
         "not enough free space for tbl_BodyPart.data: it needs "},
        {"a read-only leftover in the way",
         [](const TestContext& t) {
             QDir().mkpath(t.appFolder() + "/TempTAR");
             const QString leftover = writeFile(t.appFolder() + "/TempTAR/tbl_BodyPart.data", "an older dump");
             // Only the owner may read the leftover; the import must report it as being in the way
             // rather than overwrite it.
             QFile::setPermissions(leftover, QFileDevice::ReadOwner);
             return writeBackup(t, "week.tar", smallDump());
         },
         "/TempTAR/tbl_BodyPart.data: a file that cannot be removed (read-only, or not a plain file) is in the way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        openBackup(t, form, c.prepare(t));
        const QStringList texts = t.dialogs.texts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(prefix)) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(c.reason)) << texts[0].toStdString();
        // The store is still created but holds no messages.
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT COUNT(*) FROM Messages"), QStringList{"0"});
        // The store is not marked as completely imported, so it is not taken for a finished
        // import.
        EXPECT_FALSE(MessageStoreReader(t.ctx.MessageStoreConnectString).importCompleted());
    }
}
