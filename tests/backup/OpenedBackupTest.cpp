/*
 * Tests the OpenedBackup that importBackup hands back and that OpenedBackup::open reads again: the
 * backup and store paths, whether the store records a finished import, message and owner counts,
 * the member index left by the import's scan, and makeCurrent copying both paths into an
 * AppContext. Each case builds its own TestContext, writes a tar, imports it, then alters the tar
 * or the store to reach the state under test. An import that yields no backup leaves the context's
 * current paths as they were, and a store whose user_version is above MessageStoreVersion makes
 * open throw Failure.
 */
#include "backup/OpenedBackup.h"

#include "components/MemberIndex.h"
#include "import/BackupLoader.h"
#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"
#include "store/StoreSchema.h"

#include "DumpFixture.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace dw;
using namespace dw::test;

namespace {

const QTimeZone Berlin("Europe/Berlin");

TEST(OpenedBackup, TheImportGivesTheBackupItOpenedAndMakesItTheCurrentOne)
{
    // Ensures the test QApplication exists before any import runs.
    application();
    {
        SCOPED_TRACE("a whole backup");
        TestContext t;
        MainFormState form;
        // threeMessagesOfTwoOwners is why the counts checked below are 3 messages and 2 owners.
        const QString tar = writeBackup(t, "whole.tar", threeMessagesOfTwoOwners());
        const ImportOutcome outcome = importBackup(t.ctx, form, tar, nullptr, Berlin);
        ASSERT_TRUE(outcome.backup);
        const OpenedBackup& opened = *outcome.backup;
        EXPECT_EQ(opened.backupPath(), tar);
        // The store is named after the tar file, with .MDB appended, inside a MessageMDBs folder.
        EXPECT_TRUE(opened.storePath().endsWith("/MessageMDBs/whole.tar.MDB")) << opened.storePath().toStdString();
        EXPECT_TRUE(opened.stateKnown());
        EXPECT_TRUE(opened.complete());
        EXPECT_EQ(opened.messageCount(), 3);
        EXPECT_EQ(opened.ownerCount(), 2);
        // The import made this backup current, so the context now carries exactly the paths the
        // OpenedBackup reports.
        EXPECT_EQ(t.ctx.BackupTarPath, opened.backupPath());
        EXPECT_EQ(t.ctx.MessageStoreConnectString, opened.storePath());
        // The scan that found the dump left the backup's members in the store, for the extractions.
        const std::optional<BackupStamp> stamp = stampOf(tar);
        ASSERT_TRUE(stamp);
        const auto members = opened.memberIndex()->membersContaining(*stamp, "tbl_BodyPart");
        ASSERT_TRUE(members);
        ASSERT_EQ(members->size(), 1u);
        EXPECT_TRUE(members->front().name.endsWith("tbl_BodyPart.data"));
        // Its store is read through it.
        EXPECT_EQ(opened.reader().messagesOf("ann@corp.example").recordCount(), 2);
    }
    {
        SCOPED_TRACE("a backup without a dump: open, but never taken for a whole one");
        TestContext t;
        MainFormState form;
        const QString tar = t.appFolder() + "/nodump.tar";
        // The only member is audio and there is no tbl_BodyPart dump: a backup is still returned
        // and made current, but it is incomplete and holds no messages.
        writeTar(tar, {{"audio/0000000001AAAA_1.wav", "RIFF"}});
        const ImportOutcome outcome = importBackup(t.ctx, form, tar, nullptr, Berlin);
        ASSERT_TRUE(outcome.backup);
        EXPECT_FALSE(outcome.backup->complete());
        EXPECT_EQ(outcome.backup->messageCount(), 0);
        EXPECT_EQ(t.ctx.BackupTarPath, tar);
    }
    {
        SCOPED_TRACE("no fresh store: nothing is opened and the backup opened before stays current");
        TestContext t;
        MainFormState form;
        const QString first = writeBackup(t, "first.tar", threeMessagesOfTwoOwners());
        const std::optional<OpenedBackup> before = importBackup(t.ctx, form, first, nullptr, Berlin).backup;
        ASSERT_TRUE(before);
        // Without EmptyMessages.mdb in the app folder the second import has no fresh store to
        // start from.
        QFile::remove(t.appFolder() + "/EmptyMessages.mdb");
        const ImportOutcome outcome = importBackup(t.ctx, form, writeBackup(t, "second.tar", threeMessagesOfTwoOwners()),
                                                   nullptr, Berlin);
        EXPECT_FALSE(outcome.backup);
        EXPECT_EQ(t.ctx.BackupTarPath, before->backupPath());
        EXPECT_EQ(t.ctx.MessageStoreConnectString, before->storePath());
    }
}

TEST(OpenedBackup, ReopeningReadsWhetherTheStoreHoldsTheWholeBackup)
{
    application();
    // Each change is SQL run on the imported store. Deleting the ImportCompleted rows reads as an
    // interrupted import, while a store with no such table at all is taken as complete.
    const struct {
        const char* name;
        const char* change; // done to the store after its import
        bool complete;
    } cases[] = {
        {"as the import left it", "", true},
        {"an import that was killed", "DELETE FROM ImportCompleted", false},
        {"made before completion was recorded", "DROP TABLE ImportCompleted", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        const QString tar = writeBackup(t, "week12.tar", threeMessagesOfTwoOwners());
        const QString store = importBackup(t.ctx, form, tar, nullptr, Berlin).backup->storePath();
        // An empty change string means the store is left as the import wrote it.
        if (*c.change)
            SqliteDb(store).exec(QString::fromLatin1(c.change));

        // Nothing is read until asked.
        OpenedBackup named(tar, store);
        EXPECT_FALSE(named.stateKnown());
        EXPECT_EQ(named.messageCount(), 0);

        const OpenedBackup reopened = OpenedBackup::open(tar, store);
        EXPECT_EQ(reopened.complete(), c.complete);
        EXPECT_EQ(reopened.messageCount(), 3);
        EXPECT_EQ(reopened.ownerCount(), 2);

        // A fresh context shows that makeCurrent sets both paths itself rather than relying on
        // what the import left.
        AppContext other;
        makeCurrent(other, reopened);
        EXPECT_EQ(other.BackupTarPath, tar);
        EXPECT_EQ(other.MessageStoreConnectString, store);
    }
}

TEST(OpenedBackup, AStoreOfANewerProgramIsNotOpened)
{
    application();
    TestContext t;
    MainFormState form;
    const QString tar = writeBackup(t, "week12.tar", threeMessagesOfTwoOwners());
    const QString store = importBackup(t.ctx, form, tar, nullptr, Berlin).backup->storePath();
    // A schema version one above the one this program writes.
    SqliteDb(store).exec(QStringLiteral("PRAGMA user_version = %1").arg(MessageStoreVersion + 1));
    EXPECT_THROW(OpenedBackup::open(tar, store), Failure);
}

} // namespace
