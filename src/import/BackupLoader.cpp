#include "import/BackupLoader.h"

#include "components/ArchiveExtractor.h"
#include "import/MessageParser.h"
#include "import/ParseAhead.h"
#include "platform/ErrorReport.h"
#include "platform/Folders.h"
#include "store/ArchiveMemberIndex.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>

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

// The dump an earlier import left in TempTAR. Freeing the space of a large file takes a while, so its
// removal happens beside the import: the file is held open while the folder is cleared, and its last
// close, in a thread of its own, frees it.
class EarlierDumpRemoval {
public:
    explicit EarlierDumpRemoval(const QString& folder)
        : m_fd(::open(QFile::encodeName(extractedDump(folder)).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat st;
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~EarlierDumpRemoval()
    {
        if (m_closing.joinable())
            m_closing.join();
        else if (m_fd >= 0)
            ::close(m_fd);
    }
    EarlierDumpRemoval(const EarlierDumpRemoval&) = delete;
    EarlierDumpRemoval& operator=(const EarlierDumpRemoval&) = delete;

    // After the folder was cleared.
    void finish()
    {
        if (m_fd >= 0)
            m_closing = std::thread([fd = m_fd] { ::close(fd); });
    }

private:
    int m_fd;
    std::thread m_closing;
};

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

namespace {

// The dump read into the store while the archive component extracts it: the dump is read once, and
// the copy in TempTAR is written on the way.
class StreamedImport {
public:
    StreamedImport(AppContext& ctx, MainFormState& form, DumpProgress* progress, const QTimeZone& zone, StoredRowSink* rows)
        : m_ctx(ctx), m_form(form), m_progress(progress), m_zone(zone), m_rows(rows)
    {
    }

    MemberReader reader()
    {
        return {DumpName, [this](qint64 size) { begin(size); }, [this](QByteArrayView bytes) { feed(bytes); },
                [this](bool complete) { end(complete); }};
    }
    bool begun() const { return m_begun; }
    int recordCount() const { return m_recordCount; }
    const std::optional<Failure>& storeFailure() const { return m_storeFailure; }

    // The extraction went through: the store counts as holding its whole backup, unless writing it failed.
    void complete()
    {
        if (!m_store || m_storeFailure)
            return;
        runStep([&] { m_store->markImportComplete(m_form.TotalMessages, m_recordCount); }, [&](const Failure& f) { keep(f); });
    }
    // The extraction failed after the dump was read: what was stored from it goes again.
    void discard()
    {
        if (m_store)
            runStep([&] { m_store->removeAll(); }, [&](const Failure& f) { keep(f); });
        m_form.TotalMessages = 0;
        m_recordCount = 0;
    }

private:
    void begin(qint64 size)
    {
        m_begun = true;
        runStep([&] {
            m_store.emplace(m_ctx.MessageStoreConnectString, m_rows);
            m_target.emplace(ImportTarget{*m_store, m_zone, m_form.TotalMessages});
            // The header blocks are read on a thread of their own while the rows read before are stored.
            m_parsed.emplace(m_zone);
            m_reader.emplace([this](QByteArrayView text) {
                // A store that cannot be written ends the import; what was stored before stays.
                if (!m_storeFailure && m_parsed->add(text, m_reader->recordCount()))
                    storeParsed(false);
                return !m_storeFailure;
            }, m_progress, size);
        }, [&](const Failure& f) { keep(f); });
    }
    // The rows read so far go into the store (all: every one, waiting for the last).
    void storeParsed(bool all)
    {
        int record = 0;
        runStep([&] {
            m_parsed->deliver([&](const std::optional<StoredMessage>& row, int itsRecord) {
                record = itsRecord;
                if (row)
                    StoreMessageRow(*m_target, *row);
            }, all);
        }, [&](const Failure& f) {
            keep(f);
            // The reading counts as stopped at the record that could not be stored.
            m_failedAt = record;
        });
    }
    void feed(QByteArrayView bytes)
    {
        if (m_reader)
            m_reader->feed(bytes);
    }
    void end(bool complete)
    {
        if (!m_reader)
            return;
        m_recordCount = m_reader->finish(!complete);
        if (!m_storeFailure)
            storeParsed(true);
        if (m_failedAt)
            m_recordCount = std::min(m_recordCount, *m_failedAt);
        m_parsed.reset();
        if (m_rows)
            m_rows->rowsEnded();
        // The last rows go in now: the member index is written on a connection of its own.
        runStep([&] { m_store->commit(); }, [&](const Failure& f) { keep(f); });
    }
    // The first failure is the cause; a commit refused after it only repeats it.
    void keep(const Failure& f)
    {
        if (!m_storeFailure)
            m_storeFailure = f;
    }

    AppContext& m_ctx;
    MainFormState& m_form;
    DumpProgress* m_progress;
    QTimeZone m_zone;
    StoredRowSink* m_rows;
    bool m_begun = false;
    int m_recordCount = 0;
    std::optional<Failure> m_storeFailure;
    std::optional<MessageStoreWriter> m_store;
    std::optional<ImportTarget> m_target;
    std::optional<ParseAhead> m_parsed;
    std::optional<DumpRecordReader> m_reader;
    std::optional<int> m_failedAt; // the record whose row could not be stored
};

// The dump as the extraction left it in the folder, read from the file: when no member of the dump's
// own name was extracted, only others the pattern matches. A read error ends it like a dump cut short.
bool readExtractedDump(const QString& folder, const MemberReader& reader, bool dumpCut, ImportOutcome& outcome)
{
    QFile dump(extractedDump(folder));
    if (!dump.open(QIODevice::ReadOnly)) {
        outcome.problems.append(QStringLiteral("The extracted tbl_BodyPart.data file could not be opened: ")
                                + dump.errorString());
        return false;
    }
    reader.begin(dump.size());
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 got;
    while ((got = dump.read(block.data(), block.size())) > 0)
        reader.data(QByteArrayView(block.constData(), got));
    reader.end(got == 0 && !dumpCut);
    return true;
}

} // namespace

void ReadBodyPartFile(AppContext& ctx, MainFormState& form, const QString& tarPath, ImportOutcome& outcome,
                      DumpProgress* progress, const QTimeZone& zone, StoredRowSink* rows)
{
    outcome.recordCount = 0;
    const QString folder = ctx.folders().dumpFolder();
    EarlierDumpRemoval earlierDump(folder);
    PrepareFolder(folder, true);
    earlierDump.finish();

    StreamedImport streamed(ctx, form, progress, zone, rows);
    ArchiveExtractor archive;
    archive.setExtractionFolder(folder);
    archive.setOption(1);
    archive.setPattern(QStringLiteral("*tbl_bodypart.data"));
    // The scan that finds the dump also records where every member lies, for the later extractions.
    archive.setMemberIndex(memberIndexOf(ctx.MessageStoreConnectString, false));
    // Until the dump is reached the bar follows the backup; then the reader's bytes of the dump.
    if (progress)
        archive.setProgress([progress, &streamed](qint64 done, qint64 total) {
            if (!streamed.begun())
                progress->bytesRead(done, total);
        });
    archive.setMemberReader(streamed.reader());
    const int extracted = archive.extract(tarPath);
    outcome.damage = archive.damage();
    if (extracted < 1 && !archive.problem().isEmpty()) {
        streamed.discard();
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
    if (!streamed.begun() && !readExtractedDump(folder, streamed.reader(), dumpCut, outcome))
        return;
    streamed.complete();
    outcome.recordCount = streamed.recordCount();
    const std::optional<Failure> storeFailure = streamed.storeFailure();
    // A failed write can take its whole open batch with it: the summary counts the rows the store holds.
    runStep([&] { form.TotalMessages = MessageStoreReader(ctx.MessageStoreConnectString).messageCount(); }, [](const Failure&) {});
    if (storeFailure)
        outcome.problems.append(QStringLiteral("The message store could not be written (") + storeFailure->description()
                                + QStringLiteral("). It keeps the messages stored before this happened."));
}

ImportOutcome importBackup(AppContext& ctx, MainFormState& form, const QString& tarPath, DumpProgress* progress,
                           const QTimeZone& zone, StoredRowSink* rows)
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
    OpenedBackup opened(tarPath, ctx.MessageStoreConnectString);
    makeCurrent(ctx, opened);
    ctx.settings()->setValue(QLatin1String(LastBackupPathKey), tarPath);
    ReadBodyPartFile(ctx, form, tarPath, outcome, progress, zone, rows);
    runStep([&] { openOwners(ctx, form); }, [](const Failure&) {});
    // A store that cannot be read leaves the backup open as not complete and without counts.
    runStep([&] { opened.readState(); }, [](const Failure&) {});
    outcome.backup = opened;
    return outcome;
}

} // namespace dw
