/*
 * Takes backups into the library alongside their import. importIntoLibrary runs importBackup with
 * a ConcurrentTake receiving the rows, and finishes the take only when the import read records
 * into a backup. addBackups expands the paths to backup files, skips listed backups whose file is
 * unchanged, and imports the rest one at a time through a single AdditionProgress, which folds
 * each import's progress into totals over all of them. importAgain re-imports one listed entry and
 * reads it back by its number. Library failures come back as text from importIntoLibrary and
 * addBackups, and are thrown by importAgain.
 */
#include "library/LibraryImport.h"

#include "library/ConcurrentTake.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/MainFormState.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace dw {

ImportOutcome importIntoLibrary(AppContext& ctx, MainFormState& form, const QString& tarPath, DumpProgress* progress,
                                const QTimeZone& zone, QString& libraryProblem)
{
    // Taken in on a thread of its own as the rows are stored: when the import ends, little is left to do.
    ConcurrentTake take(BackupLibrary::catalogPath(ctx.folders()), tarPath);
    // The take is handed to the import as its row sink, so rows reach the take's thread while the
    // import is still storing them.
    ImportOutcome outcome = importBackup(ctx, form, tarPath, progress, zone, &take);
    // On this path finish() is never called, so the take's destructor drops the rows it was handed
    // and nothing enters the library.
    if (outcome.recordCount < 1 || !outcome.backup)
        return outcome;
    try {
        // While finish waits, the callback lets the progress report again; in an addition this
        // calls AdditionProgress::stillWorking, which runs the report with the last byte count.
        take.finish(outcome.backup->storePath(), [progress] {
            if (progress)
                progress->stillWorking();
        });
    } catch (const Failure& failure) {
        // The import's outcome is still returned unchanged; only libraryProblem tells the caller
        // that the entry is missing.
        libraryProblem = QStringLiteral("%1 was not taken into the backup library: %2").arg(tarPath, failure.description());
    }
    return outcome;
}

QStringList backupFilesIn(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo named(path);
        // Any path that is not a folder, including one that does not exist, is kept as an absolute
        // path; addBackups later reports a missing one as "no such file".
        if (!named.isDir()) {
            files.append(named.absoluteFilePath());
            continue;
        }
        QStringList found;
        QDirIterator folder(named.absoluteFilePath(), {QStringLiteral("*.tar")}, QDir::Files, QDirIterator::Subdirectories);
        while (folder.hasNext())
            found.append(folder.next());
        // Only each folder's own finds are sorted, so the paths keep their given order and each
        // folder's files follow in path order.
        std::sort(found.begin(), found.end());
        files += found;
    }
    return files;
}

namespace {

// An import's progress as part of the whole addition: records over all backups, and the time left
// from the share of all their bytes read so far.
class AdditionProgress : public DumpProgress {
public:
    AdditionProgress(AddProgress& state, qint64 totalBytes, const std::function<bool(const AddProgress&)>& report)
        : m_state(state), m_totalBytes(totalBytes), m_report(report)
    {
        m_clock.start();
    }
    void startBackup(const QString& path, qint64 size)
    {
        // Moves the previous backup's size into the bytes before this one; on the first call
        // m_currentSize is still 0. With sizes 100 then 300, the second call gives m_bytesBefore
        // 100 and m_currentSize 300.
        m_bytesBefore += m_currentSize;
        m_currentSize = size;
        m_recordsBefore = m_state.records;
        m_state.current = path;
        tell(m_bytesBefore);
    }
    // The backup in hand is done: its records are what its import read.
    void finishBackup(int recordCount)
    {
        // Replaces the running count from recordsProcessed with the import's final count, added to
        // the records of the earlier backups.
        m_state.records = m_recordsBefore + recordCount;
        ++m_state.backupsDone;
        tell(m_bytesBefore + m_currentSize);
    }
    void recordsProcessed(int recordCount) override
    {
        m_state.records = m_recordsBefore + recordCount;
        tell(m_bytesDone);
    }
    void bytesRead(qint64 done, qint64 total) override
    {
        // The dump's share of the backup stands for the backup's.
        tell(m_bytesBefore + (total > 0 ? qint64(double(m_currentSize) * double(done) / double(total)) : 0));
    }
    void stillWorking() override { tell(m_bytesDone); }
    bool tell(qint64 bytesDone)
    {
        m_bytesDone = bytesDone;
        const qint64 elapsed = m_clock.elapsed();
        // Time so far scaled by bytes left over bytes done: after 2000 ms, with 100 of 400 bytes
        // done, 2 × 300 / 100 = 6 seconds. Stays -1 until some bytes are done and half a second
        // has passed.
        m_state.secondsLeft = bytesDone > 0 && elapsed > 500
            ? double(elapsed) / 1000.0 * double(m_totalBytes - bytesDone) / double(bytesDone) : -1;
        // Once the report returns false, m_cancelled stays true. The overrides discard tell's
        // result, so a running import is not stopped; addBackups checks cancelled() before each
        // backup.
        if (!m_report(m_state))
            m_cancelled = true;
        return !m_cancelled;
    }
    bool cancelled() const { return m_cancelled; }

private:
    AddProgress& m_state;
    qint64 m_totalBytes;
    // Held by reference, so the function passed in must outlive this object; addBackups passes its
    // own parameter.
    const std::function<bool(const AddProgress&)>& m_report;
    QElapsedTimer m_clock;
    qint64 m_bytesBefore = 0;
    qint64 m_bytesDone = 0;
    qint64 m_currentSize = 0;
    qint64 m_recordsBefore = 0;
    bool m_cancelled = false;
};

} // namespace

AddOutcome addBackups(AppContext& ctx, const QStringList& paths, const std::function<bool(const AddProgress&)>& report)
{
    AddOutcome outcome;
    const QStringList files = backupFilesIn(paths);
    BackupLibrary library(BackupLibrary::catalogPath(ctx.folders()));
    QStringList toImport;
    qint64 totalBytes = 0;
    for (const QString& file : files) {
        const std::optional<BackupEntry> listed = library.resolve(file);
        // A listed, unchanged backup is counted without checking whether its file still exists.
        if (listed && BackupLibrary::unchanged(*listed)) {
            ++outcome.unchanged;
        } else if (!QFileInfo(file).isFile()) {
            outcome.problems.append(QStringLiteral("%1: no such file").arg(file));
        } else {
            toImport.append(file);
            // Only the backups to import count toward the total bytes that secondsLeft is
            // estimated from.
            totalBytes += QFileInfo(file).size();
        }
    }
    AddProgress state;
    state.backupsTotal = int(toImport.size());
    AdditionProgress progress(state, totalBytes, report);
    for (const QString& file : toImport) {
        progress.startBackup(file, QFileInfo(file).size());
        // startBackup has just run the report, so a false return stops here, before this backup is
        // imported.
        if (progress.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        // Each import gets a fresh form state.
        MainFormState form;
        QString libraryProblem;
        const ImportOutcome imported = importIntoLibrary(ctx, form, file, &progress, QTimeZone::systemTimeZone(), libraryProblem);
        // The library's problem takes precedence over the import's problems. When there is
        // neither, the line reads "PATH: " and gets "no records were read" appended.
        if (!libraryProblem.isEmpty() || imported.recordCount < 1) {
            outcome.problems.append(QStringLiteral("%1: %2").arg(
                file, libraryProblem.isEmpty() ? imported.problems.join(QLatin1Char(' ')) : libraryProblem));
            if (libraryProblem.isEmpty() && imported.problems.isEmpty())
                outcome.problems.back() += QStringLiteral("no records were read");
        } else if (const std::optional<BackupEntry> entry = library.resolve(file)) {
            outcome.taken.push_back(entry->number);
        }
        // Called after a problem too, so the progress counts every backup that was tried.
        progress.finishBackup(imported.recordCount);
    }
    return outcome;
}

ReimportedBackup importAgain(AppContext& ctx, BackupLibrary& library, const BackupEntry& entry, DumpProgress* progress,
                             const QTimeZone& zone)
{
    // Checked before importing, so a missing file leaves the entry untouched.
    if (!QFileInfo(entry.path).isFile())
        throw Failure(ErrFileNotFound, QStringLiteral("%1: no such file").arg(entry.path));
    MainFormState form;
    QString libraryProblem;
    ImportOutcome imported = importIntoLibrary(ctx, form, entry.path, progress, zone, libraryProblem);
    if (!libraryProblem.isEmpty())
        throw Failure(ErrFileAccess, libraryProblem);
    if (imported.recordCount < 1)
        throw Failure(ErrFileAccess, QStringLiteral("no records were read from %1").arg(entry.path));
    // Reads the entry back by its old number; a re-import that left no entry under that number is
    // a failure.
    const std::optional<BackupEntry> now = library.entry(entry.number);
    if (!now)
        throw Failure(ErrFileAccess, QStringLiteral("%1 was not taken into the backup library again").arg(entry.path));
    return {*now, std::move(imported)};
}

} // namespace dw
