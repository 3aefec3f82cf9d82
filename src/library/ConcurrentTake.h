#pragma once
// A backup taken into the library while it is imported: the store's writer hands over every message row
// as it adds it, and a thread of its own takes the rows in, a chunk at a time, inside one transaction of
// the catalog (BackupLibrary::beginTake, takeRows). Once the last row is in, it puts the entry into the
// runs of its versions while the import fills its search table and commits (rowsEnded); what is left
// when the import is over is the entry's details (finish). When the store did not keep every row
// handed over (a batch it could not write), the backup is taken in from the store instead, as
// BackupLibrary::take does.

#include "library/BackupLibrary.h"
#include "platform/ErrorReport.h"
#include "store/MessageStore.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dw {

class ConcurrentTake : public StoredRowSink {
public:
    // Starts taking the backup at this path into the catalog at catalogPath (made when missing).
    ConcurrentTake(const QString& catalogPath, const QString& backupPath);
    // Without finish(), nothing is taken in.
    ~ConcurrentTake() override;
    ConcurrentTake(const ConcurrentTake&) = delete;
    ConcurrentTake& operator=(const ConcurrentTake&) = delete;

    // Called by the store's writer and the import, on the import's thread.
    void rowStored(qint64 rowId, const QVariantList& values) override;
    void rowsEnded() override;
    // The import is over and its rows are in the store at storePath: takes in what is left, calling
    // stillWorking now and then while it waits. Returns the entry's number; throws Failure when the
    // catalog cannot be read or written (nothing is taken in then).
    qint64 finish(const QString& storePath, const std::function<void()>& stillWorking = {});

private:
    void work();
    // The next chunk for the thread; none once the rows ended (or the take was abandoned).
    std::optional<std::vector<StoredRow>> nextChunk();
    void handOver();

    const QString m_catalogPath;
    const QString m_backupPath;
    std::vector<StoredRow> m_chunk; // the rows gathered on the import's thread
    qint64 m_rowsHanded = 0;
    qint64 m_lastRowId = 0;
    bool m_inOrder = true; // row ids came in ascending order

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::vector<StoredRow>> m_queue;
    bool m_rowsEnded = false;
    bool m_inputEnded = false; // finish() was called
    bool m_abandoned = false;
    bool m_done = false;
    QString m_storePath;
    qint64 m_number = 0;
    std::optional<Failure> m_failure; // the thread's, once it failed
    std::thread m_thread;
};

} // namespace dw
