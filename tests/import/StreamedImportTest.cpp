// The import reads the dump straight from the backup while the archive component writes its copy.
#include "import/BackupLoader.h"
#include "store/MessageStoreReader.h"

#include "DumpFixture.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dw;
using namespace dw::test;

namespace {

// Berlin gives the fixed zone the import converts arrival times into.
const QTimeZone Berlin("Europe/Berlin");

} // namespace

TEST(ReadBodyPartFile, TheDumpIsReadOnceWhileItsCopyIsWritten)
{
    application();
    // The garbage record is read and counted but stores no message, so recordCount is higher than
    // TotalMessages.
    const QByteArray dump = dumpOf({{"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", "First"},
                                    {"0000000002BBBB", "\"Bob Brown\" <bob@corp.example>", "Second"}})
                          + "garbage without fields\n\n";
    {
        SCOPED_TRACE("the copy in TempTAR is the member, byte for byte");
        TestContext t;
        MainFormState form;
        const ImportOutcome outcome = importBackup(t.ctx, form, writeBackup(t, "copy.tar", dump), nullptr, Berlin);
        EXPECT_EQ(outcome.recordCount, 4);
        EXPECT_EQ(form.TotalMessages, 2);
        QFile copy(t.appFolder() + "/TempTAR/tbl_BodyPart.data");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // While the import reads the dump, the copy written to TempTAR must equal the member byte
        // for byte.
        EXPECT_EQ(copy.readAll(), dump);
    }
    {
        SCOPED_TRACE("a later member the pattern takes cannot be written: nothing of the dump stays");
        TestContext t;
        const QString tar = t.appFolder() + "/later.tar";
        // The second member is 300 KiB, larger than the 200 KiB file size the child is allowed, so
        // writing its copy must fail after the dump was already read.
        writeTar(tar, {{"db/tbl_BodyPart.data", dump}, {"db/old_tbl_BodyPart.data", QByteArray(300 * 1024, 'x')}});
        // The file size limit and the signal setting are set in a child process so they affect
        // only the import; the parent checks the store after the child ends.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Files may not grow beyond 200 KB, as on a disk that fills up; the import reads the dump
            // before the second member fails.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit fsize{200 * 1024, 200 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &fsize);
            MainFormState form;
            const ImportOutcome outcome = importBackup(t.ctx, form, tar, nullptr, Berlin);
            const bool said = outcome.problems.size() == 1
                           && outcome.problems[0].startsWith("The tbl_BodyPart.data file could not be extracted from that "
                                                             "TAR file: ")
                           && form.TotalMessages == 0;
            ::_exit(said ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The store's path is the archive's file name plus .MDB under MessageMDBs; after the
        // failure it must hold no messages and no users, not be marked complete, and pass SQLite's
        // integrity check.
        const QString store = t.appFolder() + "/MessageMDBs/later.tar.MDB";
        EXPECT_EQ(storeRows(store, "SELECT COUNT(*) FROM Messages"), QStringList{"0"});
        EXPECT_EQ(storeRows(store, "SELECT COUNT(*) FROM Users"), QStringList{"0"});
        EXPECT_FALSE(MessageStoreReader(store).importCompleted());
        EXPECT_EQ(storeRows(store, "PRAGMA integrity_check"), QStringList{"ok"});
    }
}
