/*
 * Hands the rows an import stores to a worker thread that takes them into the backup library while
 * the import still runs. rowStored gathers rows into chunks that handOver queues, and the worker
 * in work() drains them with nextChunk into one transaction of its own BackupLibrary. Then finish
 * gives the store's path, waits for the worker and returns the entry's number or throws its
 * Failure. The destructor abandons any take not yet finished, and all shared state is guarded by
 * m_lock and signalled through m_changed.
 */
#include "library/ConcurrentTake.h"

#include <chrono>

namespace dw {

namespace {

// Rows per chunk handed to the thread, and chunks waiting at most: the import waits when the take
// falls that far behind.
constexpr std::size_t RowsPerChunk = 1024;
// At most 8 × 1024 = 8192 rows wait in the queue, besides the chunk being filled.
constexpr std::size_t ChunksWaiting = 8;

} // namespace

ConcurrentTake::ConcurrentTake(const QString& catalogPath, const QString& backupPath)
    : m_catalogPath(catalogPath), m_backupPath(backupPath)
{
    m_chunk.reserve(RowsPerChunk);
    m_thread = std::thread([this] { work(); });
}

ConcurrentTake::~ConcurrentTake()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // The worker sees this in nextChunk or its final wait, takes back the catalog's
        // transaction and ends, so join returns.
        m_abandoned = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ConcurrentTake::rowStored(qint64 rowId, const QVariantList& values)
{
    // One row id not above the one before clears m_inOrder for good. finish then hands over -1, a
    // count no store holds, so finishTake returns 0 and the whole store is taken again.
    m_inOrder = m_inOrder && rowId > m_lastRowId;
    m_lastRowId = rowId;
    ++m_rowsHanded;
    m_chunk.push_back({rowId, values});
    if (m_chunk.size() == RowsPerChunk)
        handOver();
}

void ConcurrentTake::handOver()
{
    std::unique_lock<std::mutex> hold(m_lock);
    // m_done and m_rowsEnded also release the wait, so the import never blocks on a worker that
    // has stopped taking rows.
    m_changed.wait(hold, [this] { return m_queue.size() < ChunksWaiting || m_done || m_rowsEnded; });
    // A take that failed takes no more rows; rows after the end are not taken (the store then holds
    // others than those taken, and the take starts again from the store).
    if (!m_done && !m_rowsEnded)
        m_queue.push_back(std::move(m_chunk));
    hold.unlock();
    m_changed.notify_all();
    m_chunk = {};
    m_chunk.reserve(RowsPerChunk);
}

void ConcurrentTake::rowsEnded()
{
    if (!m_chunk.empty())
        handOver();
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_rowsEnded = true;
    }
    m_changed.notify_all();
}

std::optional<std::vector<StoredRow>> ConcurrentTake::nextChunk()
{
    std::unique_lock<std::mutex> hold(m_lock);
    // Chunks still queued after the end are drained first, but abandoning drops them at once.
    m_changed.wait(hold, [this] { return !m_queue.empty() || m_rowsEnded || m_inputEnded || m_abandoned; });
    if (m_abandoned || m_queue.empty())
        return std::nullopt;
    std::vector<StoredRow> chunk = std::move(m_queue.front());
    m_queue.pop_front();
    hold.unlock();
    m_changed.notify_all();
    return chunk;
}

void ConcurrentTake::work()
{
    std::optional<Failure> failure;
    qint64 number = 0;
    try {
        BackupLibrary library(m_catalogPath);
        library.beginTake(m_backupPath);
        try {
            while (std::optional<std::vector<StoredRow>> chunk = nextChunk())
                library.takeRows(*chunk);
            std::unique_lock<std::mutex> hold(m_lock);
            if (!m_abandoned) {
                // While the import writes its last rows' search fields and commits.
                hold.unlock();
                library.rowsEnded();
                hold.lock();
            }
            // finish sets m_inputEnded together with the store's path that finishTake needs.
            m_changed.wait(hold, [this] { return m_inputEnded || m_abandoned; });
            const bool abandoned = m_abandoned;
            const QString storePath = m_storePath;
            hold.unlock();
            if (abandoned) {
                library.abandonTake();
            } else {
                number = library.finishTake(storePath, m_inOrder ? m_rowsHanded : -1, m_lastRowId);
                // A mismatch of rows or the last row id falls back to a full take from the
                // finished store.
                if (number == 0)
                    number = library.take(m_backupPath, storePath);
            }
        } catch (...) {
            library.abandonTake();
            throw;
        }
    } catch (const Failure& f) {
        failure = f;
    } catch (const std::exception& e) {
        failure = Failure(ErrFileAccess, QString::fromLocal8Bit(e.what()));
    }
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_failure = failure;
        m_number = number;
        m_done = true;
        // Leftover chunks are dropped, and handOver queues none after m_done.
        m_queue.clear();
    }
    m_changed.notify_all();
}

qint64 ConcurrentTake::finish(const QString& storePath, const std::function<void()>& stillWorking)
{
    if (!m_chunk.empty())
        handOver();
    std::unique_lock<std::mutex> hold(m_lock);
    m_storePath = storePath;
    m_inputEnded = true;
    m_changed.notify_all();
    // Wakes every 100 ms so stillWorking runs while the worker finishes.
    while (!m_changed.wait_for(hold, std::chrono::milliseconds(100), [this] { return m_done; })) {
        if (stillWorking) {
            hold.unlock();
            stillWorking();
            hold.lock();
        }
    }
    if (m_failure)
        throw *m_failure;
    return m_number;
}

} // namespace dw
