#include "import/BackupLoader.h"

#include "components/ArchiveExtractor.h"
#include "import/MessageParser.h"
#include "platform/ErrorReport.h"
#include "platform/Folders.h"
#include "store/ArchiveMemberIndex.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace dw {

namespace {

const QString DumpName = QStringLiteral("tbl_BodyPart.data");

// The extracted dump: its member name may be in any letter case.
QString extractedDump(const QString& folder)
{
    const QString exact = folder + QLatin1Char('/') + DumpName;
    if (QFile::exists(exact))
        return exact;
    const QStringList found = QDir(folder).entryList({DumpName}, QDir::Files); // case-insensitive filter
    return found.isEmpty() ? exact : folder + QLatin1Char('/') + found.first();
}

void openOwners(const AppContext& ctx, MainFormState& form)
{
    if (!form.rsUsers.isOpen())
        form.rsUsers = MessageStoreReader(ctx.MessageStoreConnectString).owners();
}

} // namespace

QString importSummaryText(double totalMessages, int recordCount)
{
    return QString::number(qint64(totalMessages)) + QStringLiteral(" total messages found in backup, ")
         + QString::number(recordCount) + QStringLiteral(" records read from the TAR file.");
}

QString damagedBackupWarning(const ArchiveDamage& damage, int recordCount)
{
    const bool dumpCut = damage.cutMember.compare(DumpName, Qt::CaseInsensitive) == 0;
    return damagedBackupText(damage) + QLatin1Char(' ')
         + QStringLiteral("%1 complete records of tbl_BodyPart.data were read and imported; ").arg(recordCount)
         + (dumpCut ? QStringLiteral("the dump was cut short there, so its incomplete last record and the messages "
                                     "after it are missing.")
                    : QStringLiteral("what the backup holds after the damage could not be read."));
}

void ReadBodyPartFile(AppContext& ctx, MainFormState& form, const QString& tarPath, ImportOutcome& outcome,
                      DumpProgress* progress, const QTimeZone& zone)
{
    outcome.recordCount = 0;
    const QString folder = ctx.folders().dumpFolder();
    PrepareFolder(folder, true);

    ArchiveExtractor archive;
    archive.setExtractionFolder(folder);
    archive.setOption(1);
    archive.setPattern(QStringLiteral("*tbl_bodypart.data"));
    // The scan that finds the dump also records where every member lies, for the later extractions.
    archive.setMemberIndex(memberIndexOf(ctx.MessageStoreConnectString));
    // Taking a large dump out of the backup takes a while: the bar follows it too.
    if (progress)
        archive.setProgress([progress](qint64 done, qint64 total) { progress->bytesRead(done, total); });
    const int extracted = archive.extract(tarPath);
    outcome.damage = archive.damage();
    if (extracted < 1 && !archive.problem().isEmpty()) {
        outcome.problems.append(QStringLiteral("The tbl_BodyPart.data file could not be extracted from that TAR file: ")
                                + archive.problem());
        return;
    }
    if (extracted < 1) {
        outcome.problems.append(QStringLiteral(
            "No tbl_BodyPart.data file found in that TAR file - make sure you select a TAR file created for "
            "message backups by the Quorvel process."));
        return;
    }
    const bool dumpCut = archive.damage() && !archive.damage()->cutMember.isEmpty();

    QFile dump(extractedDump(folder));
    if (!dump.open(QIODevice::ReadOnly)) {
        outcome.problems.append(QStringLiteral("The extracted tbl_BodyPart.data file could not be opened: ")
                                + dump.errorString());
        return;
    }
    std::optional<Failure> storeFailure;
    runStep([&] {
        MessageStoreWriter store(ctx.MessageStoreConnectString);
        ImportTarget target{store, zone, form.TotalMessages};
        outcome.recordCount = readBodyPartDump(dump, [&](QByteArrayView text) {
            // A store that cannot be written ends the import; what was stored before stays.
            if (!storeFailure)
                runStep([&] { ParseMessageRecord(target, text); }, [&](const Failure& f) { storeFailure = f; });
            return !storeFailure;
        }, progress, dumpCut);
        // Without a failure the count so far is what the store holds, and it goes in with the last rows.
        if (storeFailure)
            store.commit();
        else
            store.markImportComplete(form.TotalMessages, outcome.recordCount);
    }, [&](const Failure& f) {
        // The first failure is the cause; a commit refused after it only repeats it.
        if (!storeFailure)
            storeFailure = f;
    });
    // A failed write can take its whole open batch with it: the summary counts the rows the store holds.
    runStep([&] { form.TotalMessages = MessageStoreReader(ctx.MessageStoreConnectString).messageCount(); }, [](const Failure&) {});
    if (storeFailure)
        outcome.problems.append(QStringLiteral("The message store could not be written (") + storeFailure->description()
                                + QStringLiteral("). It keeps the messages stored before this happened."));
}

ImportOutcome importBackup(AppContext& ctx, MainFormState& form, const QString& tarPath, DumpProgress* progress,
                           const QTimeZone& zone)
{
    ImportOutcome outcome;
    // Without a fresh store the dump would be read into the store of the backup opened before. The
    // backup path and the current store go together with the grids: when no fresh store could be made,
    // all three stay on the backup opened before, so Extract, Restore and an owner's click read the
    // backup the grids show.
    const QString previousStore = ctx.MessageStoreConnectString;
    if (!StartNewMessageFile(ctx, QFileInfo(tarPath).fileName(), outcome.problems)) {
        ctx.MessageStoreConnectString = previousStore;
        return outcome;
    }
    ctx.BackupTarPath = tarPath;
    ctx.settings()->setValue(QLatin1String(LastBackupPathKey), tarPath);
    ReadBodyPartFile(ctx, form, tarPath, outcome, progress, zone);
    runStep([&] { openOwners(ctx, form); }, [](const Failure&) {});
    return outcome;
}

} // namespace dw
