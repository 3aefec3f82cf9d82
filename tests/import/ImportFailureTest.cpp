// An import that fails partway: a store that fails midway or cannot grow, a damaged backup, a dump
// that cannot be extracted. What was stored stays sound and the import says what happened.
#include "import/BackupLoader.h"
#include "shell/OpenBackup.h"
#include "shell/ProgressWindow.h"
#include "shell/MainWindow.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"

#include "BackupLoaderFixture.h"
#include "TarFixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace dw;
using namespace dw::test;

namespace {

// Every SQLite connection opened while this lives may grow its file by a fixed number of pages only,
// as a store on a nearly full disk would: a write beyond that fails with "database or disk is full".
class StoreGrowthLimit {
public:
    // The page allowance goes into the shared static before the hook is registered, because limit
    // reads it each time a connection opens. sqlite3_auto_extension then makes SQLite call limit
    // on every connection opened afterwards in this process, so the import's own connections get
    // the cap without any change to the import code.
    explicit StoreGrowthLimit(int pages)
    {
        s_pages = pages;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&limit));
    }
    // Unregistering here means connections opened after the scope, such as the ones storeRows and
    // storeIsSound use, have no cap; a connection opened while the limit lived keeps the
    // max_page_count it was given.
    ~StoreGrowthLimit() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&limit)); }

private:
    // Runs on each new connection. It reads the file's page count and sets max_page_count to that
    // plus s_pages, so the allowance is counted from the size at open. Example: a store of 20
    // pages with s_pages 1400 may grow to 1420 pages. If the count query gives no row, pages is 0
    // and the cap is s_pages alone. Returning SQLITE_OK lets the open go on.
    static int limit(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &count, nullptr);
        const int pages = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
        sqlite3_finalize(count);
        const QByteArray pragma = "PRAGMA max_page_count = " + QByteArray::number(pages + s_pages);
        sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
        return SQLITE_OK;
    }
    // One value for all connections, because the hook is a plain function with no instance; a
    // second live StoreGrowthLimit would overwrite it for both.
    static inline int s_pages = 0;
};

} // namespace

// ReadBodyPartFile is called directly, so the trigger can be added to the freshly made store
// before any record is read; no dialog appears, and the failure must come back in the outcome.
TEST(ReadBodyPartFile, AStoreThatFailsMidwayKeepsWhatWasStoredAndSaysSo)
{
    application();
    TestContext t;
    const QString tar = writeBackup(t, "full.tar", smallDump());
    QStringList problems;
    // StartNewMessageFile has to run first: it creates the store whose connect string the trigger
    // and ReadBodyPartFile both use.
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "full.tar", problems));
    // The store refuses its second message, as a full disk would.
    SqliteDb(t.ctx.MessageStoreConnectString)
        .exec("CREATE TRIGGER full BEFORE INSERT ON Messages WHEN (SELECT COUNT(*) FROM Messages) >= 1 "
              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    MainFormState form;
    ImportOutcome outcome;
    ReadBodyPartFile(t.ctx, form, tar, outcome, nullptr, Berlin);
    // The first record was stored and the second was read but its insert aborted; reading went no
    // further, so the third record is never counted.
    EXPECT_EQ(outcome.recordCount, 2); // the reading stopped at the record that could not be stored
    EXPECT_EQ(form.TotalMessages, 1);
    EXPECT_EQ(outcome.problems, QStringList{"The message store could not be written (database or disk is full). "
                                            "It keeps the messages stored before this happened."});
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
    EXPECT_TRUE(storeIsSound(t.ctx.MessageStoreConnectString));
    // Only the message stored before the refusal is left in the store.
    EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT MessageObjectID FROM Messages"), QStringList{"0000000001AAAA"});
}

TEST(ConnectToTARFile, AStoreThatCannotGrowCountsOnlyWhatItHolds)
{
    application();
    TestContext t;
    QList<FixtureMessage> messages;
    // 2500 messages with 1500-byte bodies are far more than the allowance holds; where the write
    // fails depends on page size and row layout, so the checks below bound the stored count
    // instead of fixing it.
    for (int i = 0; i < 2500; ++i)
        messages.append({QByteArray::number(1000000000 + i) + "ID", "\"Ann Owner\" <ann@corp.example>",
                         QByteArray(1500, 'a' + i % 26)});
    const QString tar = writeBackup(t, "nearlyfull.tar", dumpOf(messages));
    MainFormState form;
    {
        // Room for about a thousand rows: a write fails part of the way through.
        StoreGrowthLimit limit(1400);
        // openBackup runs the whole import with its dialogs recorded in t.dialogs; the limit's
        // scope ends before the checks so their connections read freely.
        openBackup(t, form, tar);
    }
    // What was written before the failure stays; the counts are what the store holds.
    const int stored = storeRows(t.ctx.MessageStoreConnectString, "SELECT COUNT(*) FROM Messages").value(0).toInt();
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 2500);
    EXPECT_EQ(form.TotalMessages, stored);
    // The full disk is the reason given, not what a commit said after it; the summary says what is there.
    ASSERT_EQ(t.dialogs.texts().size(), 2);
    EXPECT_EQ(t.dialogs.texts()[0], "The message store could not be written (database or disk is full). "
                                    "It keeps the messages stored before this happened.");
    EXPECT_TRUE(t.dialogs.texts()[1].startsWith(QStringLiteral("%1 total messages found in backup, ").arg(stored)))
        << t.dialogs.texts()[1].toStdString();
    EXPECT_TRUE(storeIsSound(t.ctx.MessageStoreConnectString));
}

TEST(ConnectToTARFile, ADamagedBackupKeepsItsCompleteRecordsAndSaysSoAfterTheSummary)
{
    application();
    // The third record is built separately so its bytes can be found inside the dump and the
    // archive cut within its headers.
    const QByteArray third = dumpRecord(messageText({"0000000003CCCC", "\"Cy Cut\" <cy@corp.example>", "Third"}));
    const QByteArray dump = dumpOf({{"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", "First"},
                                    {"0000000002BBBB", "\"Bob Brown\" <bob@corp.example>", "Second"}})
                          + third;
    const auto backupOf = [&](const TestContext& t, const char* name) {
        const QString path = t.appFolder() + "/" + name;
        // Ustar keeps each member's header at a fixed 512 bytes, so the offsets computed below
        // hold.
        writeTar(path, {{"db/tbl_BodyPart.data", dump}, {"audio/0000000001AAAA_1.wav", "RIFF"}}, TarFormat::Ustar);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return std::make_pair(path, f.readAll());
    };
    // In ustar the dump's data starts at 512; the next member's header follows its padded data.
    const qsizetype dumpStart = 512;
    // Member data is padded to whole 512-byte blocks. Example: a dump of 700 bytes takes two
    // blocks, so the next header starts at 512 + 1024 = 1536.
    const qsizetype nextHeader = dumpStart + (dump.size() + 511) / 512 * 512;
    // The dump's length minus the third record gives where that record starts; adding the position
    // of "Subject:" plus four lands inside that header, so the cut leaves the third record
    // incomplete.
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
             // Offset 148 of a ustar header is its checksum field; a non-digit there makes the
             // header after the dump unreadable, so the scan stops after the dump's three complete
             // records.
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
        // Each case gets a fresh context, writes the undamaged archive, then overwrites it with
        // the damaged bytes.
        const auto [path, whole] = backupOf(t, "damaged.tar");
        writeFile(path, c.damage(whole));
        openBackup(t, form, path);
        const QStringList texts = t.dialogs.texts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], c.summary);
        EXPECT_TRUE(texts[1].startsWith("The backup file is damaged (")) << texts[1].toStdString();
        EXPECT_TRUE(texts[1].contains(", last member read: db/tbl_BodyPart.data. ")) << texts[1].toStdString();
        EXPECT_TRUE(texts[1].endsWith(c.ending)) << texts[1].toStdString();
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT MessageObjectID FROM Messages"), c.stored);
        EXPECT_TRUE(storeIsSound(t.ctx.MessageStoreConnectString));
    }
}

// In both cases the dump is never extracted, so one dialog explains why, the store stays empty and
// is not marked as a completed import.
TEST(ConnectToTARFile, ADumpThatCannotBeExtractedSaysWhyAndLeavesNothingBehind)
{
    application();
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
             // f_bavail times f_frsize is the free space in bytes open to this user; the member is
             // one GiB larger, so the space check must refuse it. A sparse member lets the archive
             // claim that size without using it.
             writeSparseTar(path, "db/tbl_BodyPart.data", qint64(fs.f_bavail) * qint64(fs.f_frsize) + (qint64(1) << 30));
             return path;
         },
         "not enough free space for tbl_BodyPart.data: it needs "},
        {"a read-only leftover in the way",
         [](const TestContext& t) {
             QDir().mkpath(t.appFolder() + "/TempTAR");
             const QString leftover = writeFile(t.appFolder() + "/TempTAR/tbl_BodyPart.data", "an older dump");
             // The leftover is made read-only for its owner, the case the expected reason names.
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
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT COUNT(*) FROM Messages"), QStringList{"0"});
        // A store left with no messages must also not be marked complete.
        EXPECT_FALSE(MessageStoreReader(t.ctx.MessageStoreConnectString).importCompleted());
    }
}
