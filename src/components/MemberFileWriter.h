#pragma once
// Writes the blocks of an archive member into its file. A large member is written by a thread of its
// own while the caller goes on reading the archive (and hands the same blocks to a reader): the blocks
// are copied into a few buffers of 1 MB, which that thread writes in order. A small one is written at
// once, as a thread would cost more than it saves.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace dw {

class MemberFileWriter {
public:
    // Members from this size on are written in the background.
    static constexpr long long BackgroundFrom = 1 << 20;

    // fd stays the caller's and open until finish() returned. size: the member's, -1 when unknown.
    MemberFileWriter(int fd, long long size);
    ~MemberFileWriter();
    MemberFileWriter(const MemberFileWriter&) = delete;
    MemberFileWriter& operator=(const MemberFileWriter&) = delete;

    // Writes (or queues) the block at offset, copying it; false once a write has failed.
    bool write(const char* data, size_t size, off_t offset);
    // Waits until every block is written; 0 or the errno of the first write that failed.
    int finish();

private:
    static constexpr size_t BufferSize = 1 << 20;
    struct Queued {
        int buffer;
        off_t offset;
    };

    void queueCurrent();
    bool takeBuffer(off_t offset);
    void run();

    int m_fd;
    std::atomic<int> m_error{0};
    std::vector<std::vector<char>> m_buffers;
    int m_current = -1; // the buffer being filled
    off_t m_currentOffset = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_free;
    std::deque<Queued> m_queue;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace dw
