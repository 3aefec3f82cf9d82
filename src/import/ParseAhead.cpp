/*
 * Parses message texts into rows on one worker thread while the caller stores earlier rows. add
 * copies texts into the batch being filled, and submit hands a full batch both to m_inHand, which
 * owns it in submission order, and to m_toRead, the thread's queue. work takes batches from
 * m_toRead, fills their rows and marks them done. deliver gives rows back only from the front of
 * m_inHand, so they come out in the order the texts were added. m_lock guards all shared state,
 * and m_changed signals each change.
 */
#include "import/ParseAhead.h"

#include "import/MessageParser.h"

namespace dw {

namespace {

// A batch goes to the thread at this many texts or bytes; the import waits while this many batches are
// in hand.
constexpr std::size_t TextsPerBatch = 256;
constexpr qsizetype BytesPerBatch = 1 << 20;
constexpr std::size_t BatchesInHand = 8;

} // namespace

// m_thread is the last member, so the zone, lock and queues already exist when work starts.
ParseAhead::ParseAhead(const QTimeZone& zone) : m_zone(zone), m_thread([this] { work(); })
{
}

ParseAhead::~ParseAhead()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_ending = true;
        // Clearing m_toRead and setting m_ending under the lock makes the thread return at its
        // next wait without reading queued batches. A batch it is reading is finished first, and
        // every batch in m_inHand is freed with the object after the join.
        m_toRead.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

bool ParseAhead::add(QByteArrayView text, int record)
{
    if (!m_filling) {
        m_filling = std::make_unique<Batch>();
        m_filling->ends.reserve(TextsPerBatch);
        m_filling->records.reserve(TextsPerBatch);
    }
    m_filling->texts.append(text);
    // ends holds cumulative offsets: texts of 300 and 500 bytes give ends 300 and 800, which work
    // slices as [0,300) and [300,800).
    m_filling->ends.push_back(m_filling->texts.size());
    m_filling->records.push_back(record);
    // A batch goes once it has 256 texts or 1 MiB of text; a first text above 1 MiB makes a batch
    // of its own.
    if (m_filling->ends.size() < TextsPerBatch && m_filling->texts.size() < BytesPerBatch)
        return false;
    submit();
    return true;
}

void ParseAhead::submit()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // The raw pointer stays valid because the unique_ptr moves into m_inHand, which keeps the
        // batch until deliver takes it.
        m_toRead.push_back(m_filling.get());
        m_inHand.push_back(std::move(m_filling));
    }
    m_changed.notify_all();
}

void ParseAhead::deliver(const std::function<void(const std::optional<StoredMessage>&, int)>& take, bool all)
{
    if (all && m_filling)
        submit();
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            if (m_inHand.empty())
                return;
            if (!m_inHand.front()->done) {
                // Without all, the caller waits for the oldest batch only once 8 batches are in
                // hand; otherwise it returns and leaves unfinished batches for a later call.
                if (!all && m_inHand.size() < BatchesInHand)
                    return;
                m_changed.wait(hold, [this] { return m_inHand.front()->done; });
            }
            batch = std::move(m_inHand.front());
            m_inHand.pop_front();
        }
        // Rows are taken outside the lock, so take can store while the thread reads the next
        // batch. The rows made before a failure are taken first, and the rethrow then leaves later
        // batches in hand.
        for (std::size_t i = 0; i < batch->rows.size(); ++i)
            take(batch->rows[i], batch->records[i]);
        if (batch->failure)
            std::rethrow_exception(batch->failure);
    }
}

void ParseAhead::work()
{
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [this] { return !m_toRead.empty() || m_ending; });
            // m_ending is tested before the queue, so queued batches are never read once ending is
            // set.
            if (m_ending)
                return;
            batch = m_toRead.front();
            m_toRead.pop_front();
        }
        batch->rows.reserve(batch->ends.size());
        try {
            qsizetype start = 0;
            for (const qsizetype end : batch->ends) {
                // A throw stops this batch at rows.size(), and the exception is kept for deliver
                // to rethrow in order.
                batch->rows.push_back(messageRow(QByteArrayView(batch->texts).sliced(start, end - start), m_zone));
                start = end;
            }
        } catch (...) {
            batch->failure = std::current_exception();
        }
        {
            // done is set under the lock, so deliver's wait predicate cannot miss it between its
            // check and its wait.
            const std::lock_guard<std::mutex> hold(m_lock);
            batch->done = true;
        }
        m_changed.notify_all();
    }
}

} // namespace dw
