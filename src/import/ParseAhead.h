#pragma once
// Message texts made into rows on a thread of their own, a batch at a time, while the import stores the
// rows made before: reading the header blocks and writing the store, the two largest costs of an import
// of many small messages, run side by side. The rows come back in the order of their texts.

#include "store/StoredMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QTimeZone>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dw {

class ParseAhead {
public:
    // Rows with their dates in zone (messageRow).
    explicit ParseAhead(const QTimeZone& zone);
    ~ParseAhead();
    ParseAhead(const ParseAhead&) = delete;
    ParseAhead& operator=(const ParseAhead&) = delete;

    // A message text (copied) and the number of the dump record it came from. True when it completed a
    // batch, which went to the thread: the moment to deliver what is done.
    bool add(QByteArrayView text, int record);
    // Each text's row (none when the text is no message to store) with its record, in the order the
    // texts came, to take. With all, every text added so far; otherwise the rows made so far, waiting
    // only while too many texts are still to be read. What went wrong reading a text is thrown here, at
    // its place in the order.
    void deliver(const std::function<void(const std::optional<StoredMessage>& row, int record)>& take, bool all);

private:
    struct Batch {
        QByteArray texts;                 // one after the other
        std::vector<qsizetype> ends;      // where each ends in texts
        std::vector<int> records;
        std::vector<std::optional<StoredMessage>> rows;
        std::exception_ptr failure;       // the reading of texts stopped at rows.size()
        bool done = false;
    };
    void submit();
    void work();

    const QTimeZone m_zone;
    std::unique_ptr<Batch> m_filling;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_inHand; // submitted, oldest first
    std::deque<Batch*> m_toRead;                 // of those, the ones the thread has yet to take
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace dw
