// The batch restore of many single-part messages to a local SMTP server: imports the backup into a
// private app folder, picks its single-part messages, and times BatchRestore::run over one SMTP session.
// Usage: dw_bench_restore APPFOLDER BACKUP.tar SMTPPORT COUNT
#include "import/BackupLoader.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"
#include "platform/AppContext.h"
#include "platform/MainFormState.h"
#include "platform/Processes.h"
#include "platform/SqliteDb.h"
#include "remote/DirectoryConnection.h"
#include "restore/BatchRestore.h"
#include "restore/SmtpSubmission.h"
#include "cli/ConsoleDialogs.h"
#include "support/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

using namespace dw;

namespace {

// The directory's answers a batch needs: the target's mailbox, with room in it.
class BenchDirectory : public DirectoryConnection {
public:
    bool isOpen() const override { return true; }
    // Chooses the answer from the statement text alone and ignores the parameters.
    RecordSet query(const QString& statement, const QVariantList&) override
    {
        // Maps mbx-1 to mdb_01, the same mailbox and database that the BatchRestore below is
        // given.
        if (statement.contains(QLatin1String("vw_MailboxStoreMap")))
            return RecordSet({{QStringLiteral("MailboxID"), AdoType::VarWChar}, {QStringLiteral("MailDatabase"), AdoType::VarWChar}},
                             {{QStringLiteral("mbx-1"), QStringLiteral("mdb_01")}});
        // Every other statement gets this single bytesize/receive row.
        return RecordSet({{QStringLiteral("bytesize"), AdoType::Integer}, {QStringLiteral("receive"), AdoType::Integer}},
                         {{1000, -1}});
    }
};

// Ignores progress and never asks to cancel, so run goes through the whole plan.
class Quiet : public BatchObserver {
public:
    void starting(int, int, const StoredMessage&) override {}
    bool cancelRequested() override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: dw_bench_restore APPFOLDER BACKUP.tar SMTPPORT COUNT\n");
        return 2;
    }
    QTextStream err(stderr);
    ConsoleDialogs dialogs(err);
    QtProcesses processes;
    Log log;
    AppContext ctx;
    ctx.appFolder = QString::fromLocal8Bit(argv[1]);
    ctx.dialogs = &dialogs;
    ctx.processes = &processes;
    ctx.log = &log;
    ctx.settingsFile = ctx.appFolder + QStringLiteral("/settings.ini");
    // A COUNT argument that is not a number gives 0, so no message is picked and the batch is
    // empty.
    const int wanted = std::atoi(argv[4]);

    MainFormState form;
    QElapsedTimer clock;
    clock.start();
    // The store read below comes from ctx.MessageStoreConnectString, which the import leaves set.
    // Its time is printed in milliseconds / 1000.
    importBackup(ctx, form, QString::fromLocal8Bit(argv[2]), nullptr, QTimeZone::systemTimeZone());
    std::printf("  import: %.2f s\n", clock.elapsed() / 1000.0);

    RecordSet ids = SqliteDb(ctx.MessageStoreConnectString).query(QStringLiteral("SELECT MessageObjectID FROM Messages"));
    QStringList all;
    // moveFirst returns false on an empty result, and the loop is then skipped.
    for (bool any = ids.moveFirst(); any && !ids.eof(); ids.moveNext())
        all.append(ids.value(0).toString());
    const QHash<QString, MessageAudio> audio = audioOfMessages(ctx, all);
    QStringList single;
    // Keeps the first COUNT ids, in query order, whose audio has exactly one part.
    for (const QString& id : all)
        if (audio.value(id).parts == 1 && single.size() < wanted)
            single.append(id);

    // The bench directory replaces the remote database before the message connection opens. The
    // SMTP server is expected on the loopback address at port SMTPPORT, and a failed connection
    // exits with 1.
    ctx.cnRemoteDB = std::make_shared<BenchDirectory>();
    ctx.remoteServerName = QStringLiteral("127.0.0.1");
    if (!InitMessageConnection(ctx, std::atoi(argv[3])))
        return 1;
    BatchRestore batch(ctx, {QStringLiteral("sub-1"), QStringLiteral("target@bench.example"), QStringLiteral("Bench Target")},
                       {QStringLiteral("mdb_01"), QStringLiteral("mbx-1")});
    // Planning and sending are timed separately, restarting the clock for each.
    clock.restart();
    const BatchPlan plan = batch.plan(MessageStoreReader(ctx.MessageStoreConnectString).messagesWithIds(single));
    const double planSeconds = clock.elapsed() / 1000.0;
    Quiet quiet;
    clock.restart();
    const BatchReport report = batch.run(plan, false, quiet);
    const double seconds = clock.elapsed() / 1000.0;
    // The average audio size is 0 for an empty plan, which avoids a division by zero.
    std::printf("  batch plan: %.2f s; batch of %lld single-part messages (%.0f KB of audio each on average): "
                "%d sent in %.2f s, %.1f messages/s\n",
                planSeconds, static_cast<long long>(plan.messages.size()),
                plan.messages.isEmpty() ? 0.0 : plan.audioBytes() / 1024.0 / plan.messages.size(),
                report.count(BatchMessageResult::Sent), seconds, report.count(BatchMessageResult::Sent) / seconds);
    // Prints key–value lines in a fixed format for a script to read.
    std::printf("BATCH_SECONDS %.3f\nBATCH_MESSAGES %d\nAUDIO_BYTES %lld\n", seconds, report.count(BatchMessageResult::Sent),
                static_cast<long long>(plan.messages.isEmpty() ? 0 : plan.audioBytes() / plan.messages.size()));
    // Exits with 0 only when every planned message was reported Sent.
    return report.count(BatchMessageResult::Sent) == plan.messages.size() ? 0 : 1;
}
