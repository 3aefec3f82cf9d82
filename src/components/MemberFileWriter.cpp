/*
 * Writes a file at given offsets. Files smaller than BackgroundFrom are written at once with
 * pwrite; larger ones go through a background thread and a pool of eight buffers. write fills the
 * current buffer while the data stays contiguous, queues it when it is full or the offset jumps,
 * and then waits for a free buffer. run writes the queued buffers in order and returns each one to
 * the free list. m_mutex and m_changed guard the queue, the free list, the closing flag and the
 * first error. finish, which the destructor also calls, queues the last buffer, waits until the
 * thread has drained the queue, and returns the first errno, or 0.
 */
#include "components/MemberFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace dw {

namespace {

constexpr int Buffers = 8;

// Writes all of data at offset; 0 or the errno of the failure (a write that falls short and then
// writes nothing counts as a full disk).
int writeAll(int fd, const char* data, size_t size, off_t offset)
{
    while (size > 0) {
        // pwrite writes at an explicit offset without moving the file position; a call cut off by
        // a signal (EINTR) is tried again.
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return 0;
}

} // namespace

MemberFileWriter::MemberFileWriter(int fd, long long size) : m_fd(fd)
{
    // Below the threshold no thread is started, and write calls writeAll directly.
    if (size < BackgroundFrom)
        return;
    m_buffers.resize(Buffers);
    for (int i = 0; i < Buffers; ++i) {
        m_buffers[size_t(i)].reserve(BufferSize);
        m_free.push_back(i);
    }
    m_thread = std::thread([this] { run(); });
}

MemberFileWriter::~MemberFileWriter()
{
    finish();
}

bool MemberFileWriter::write(const char* data, size_t size, off_t offset)
{
    if (!m_thread.joinable()) {
        // After the first failure, later writes do nothing and keep returning false.
        if (m_error == 0)
            m_error = writeAll(m_fd, data, size, offset);
        return m_error == 0;
    }
    while (size > 0 && m_error == 0) {
        // After 10 bytes written at offset 0, a write at offset 10 continues the same buffer; a
        // write at offset 100 queues it and starts a new buffer at 100.
        if (m_current < 0 || m_buffers[size_t(m_current)].size() == BufferSize
            || offset != m_currentOffset + off_t(m_buffers[size_t(m_current)].size())) {
            queueCurrent();
            if (!takeBuffer(offset))
                break;
        }
        std::vector<char>& buffer = m_buffers[size_t(m_current)];
        const size_t n = std::min(size, BufferSize - buffer.size());
        buffer.insert(buffer.end(), data, data + n);
        data += n;
        size -= n;
        offset += off_t(n);
    }
    return m_error == 0;
}

int MemberFileWriter::finish()
{
    if (m_thread.joinable()) {
        queueCurrent();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    return m_error;
}

void MemberFileWriter::queueCurrent()
{
    if (m_current < 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({m_current, m_currentOffset});
    }
    m_current = -1;
    m_changed.notify_all();
}

bool MemberFileWriter::takeBuffer(off_t offset)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Blocks while all eight buffers are queued or being written; an error ends the wait.
    m_changed.wait(lock, [this] { return !m_free.empty() || m_error != 0; });
    if (m_error != 0)
        return false;
    m_current = m_free.back();
    m_free.pop_back();
    m_buffers[size_t(m_current)].clear();
    m_currentOffset = offset;
    return true;
}

// The background thread: writes the queued buffers in order; after a failure, only gives them back.
void MemberFileWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing; });
        // The thread returns only once the queue is empty, so closing still writes every queued
        // buffer.
        if (m_queue.empty())
            return;
        const Queued next = m_queue.front();
        m_queue.pop_front();
        // Unlocked during the write so that write can fill other buffers at the same time.
        lock.unlock();
        const std::vector<char>& buffer = m_buffers[size_t(next.buffer)];
        const int error = m_error == 0 ? writeAll(m_fd, buffer.data(), buffer.size(), next.offset) : 0;
        lock.lock();
        if (error != 0 && m_error == 0)
            m_error = error;
        // A buffer is returned even after a failure, so a writer waiting in takeBuffer wakes up.
        m_free.push_back(next.buffer);
        m_changed.notify_all();
    }
}

} // namespace dw
