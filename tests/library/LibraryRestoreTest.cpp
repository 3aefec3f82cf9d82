// A message gone from the newer backups, restored from the older one that still holds it through the
// batch restore of dredgewell-cli (restore --from), with a directory behind the SQLite ODBC driver
// and a real SMTP server.
#include "LibrarySeries.h"

#include "ReceivedMessage.h"
#include "SmtpTestServer.h"
#include "SqliteDirectory.h"
#include "store/RestoreJournal.h"

#include <QFile>

namespace dw::test {
namespace {

TEST(LibraryRestore, AGoneMessageIsRestoredFromTheOlderBackupThatHoldsIt)
{
    application();
    TestContext t;
    LibrarySeries series(t);
    series.importAll();
    SqliteDirectory directory(t.dir.filePath(QStringLiteral("directory.db")));
    prepareRealRestore(t, directory);
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    qputenv("DREDGEWELL_PASSWORD", "secret");
    const auto restore = [&](const QStringList& arguments) {
        return runCli(t.ctx, QStringList{"restore"} + arguments +
                                 QStringList{"--to", "jdoe", "--server", "127.0.0.1", "--port", "20532", "--login", "admin",
                                             "--smtp-port", QString::number(server.port())});
    };

    QStringList gone = (series.ids[0] - series.ids[1]).values();
    gone.sort();
    ASSERT_EQ(gone.size(), 2);
    // The newest backup, imported last, no longer holds them.
    const CliRun notThere = restore({gone[0]});
    EXPECT_EQ(notThere.status, 1);
    EXPECT_TRUE(notThere.out.contains(gone[0] + "\tfailed\tnot in the message store of the backup")) << notThere.out.toStdString();
    EXPECT_TRUE(server.received().isEmpty());

    const CliRun restored = restore(QStringList{"--from", "1"} + gone);
    ASSERT_EQ(restored.status, 0) << restored.err.toStdString() << restored.out.toStdString();
    for (const QString& id : gone)
        EXPECT_TRUE(restored.out.contains(id + "\tsent\t")) << restored.out.toStdString();
    const QList<ReceivedMail> mail = server.received();
    ASSERT_EQ(mail.size(), 2);
    for (const ReceivedMail& received : mail) {
        EXPECT_EQ(received.rcptTo, QStringList{"jdoe@convox.example"});
        const Attachment audio = attachmentOf(received.data);
        EXPECT_TRUE(audio.bytes.startsWith("RIFF")) << audio.contentType.toStdString();
    }
    const QHash<QString, JournalEntry> journal = RestoreJournal(RestoreJournal::pathFor(t.ctx)).latestOf(gone);
    EXPECT_EQ(journal.size(), 2);
}

} // namespace
} // namespace dw::test
