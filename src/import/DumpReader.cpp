#include "import/DumpReader.h"

#include <QIODevice>

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace dw {

namespace {

constexpr qsizetype ReadBlock = 1 << 20;
constexpr qsizetype SmallestBlock = 1 << 12;
constexpr int ProgressEvery = 40;
constexpr int MessageField = 11;
// A real header block is a few KB. A field without an empty line (garbage, or a message without a
// body) is handed on with this much of it, so that a huge one costs neither time nor memory.
constexpr qsizetype MaxHeaderBlock = 1 << 20;
// An open record this long is tried for its message text (see takeHead).
constexpr qsizetype FirstProbe = 1 << 14;

// True when the byte at pos is escaped: an odd run of backslashes stands right before it.
bool isEscaped(const char* data, qsizetype start, qsizetype pos)
{
    qsizetype run = 0;
    while (pos - run > start && data[pos - run - 1] == '\\')
        ++run;
    return run % 2 == 1;
}

// Whether the line feed at pos is an escaped line break of the data: "\" LF, or "\" CR LF.
bool isEscapedLineBreak(const char* data, qsizetype start, qsizetype pos)
{
    return isEscaped(data, start, pos) || (pos > start && data[pos - 1] == '\r' && isEscaped(data, start, pos - 1));
}

// Whether the decoded text so far ends with an empty line (the end of the header block).
bool endsHeaderBlock(const char* text, qsizetype length)
{
    if (length < 1 || text[length - 1] != '\n')
        return false;
    if (length == 1 || text[length - 2] == '\n')
        return true;
    return text[length - 2] == '\r' && (length == 2 || text[length - 3] == '\n');
}

// The read buffer grows with realloc: large blocks are remapped rather than copied, so a huge record
// costs its own size in memory, not twice that.
class GrowingBuffer {
public:
    char* data() const { return m_data.get(); }
    qsizetype size() const { return m_size; }
    void ensure(qsizetype size)
    {
        if (size <= m_size)
            return;
        void* grown = std::realloc(m_data.get(), size_t(size));
        if (!grown)
            throw std::bad_alloc();
        (void)m_data.release();
        m_data.reset(static_cast<char*>(grown));
        m_size = size;
    }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> m_data;
    qsizetype m_size = 0;
};

// Decodes field 11 of a raw record in place, as far as the import reads it, and gives the decoded text
// (empty when the record has fewer than 12 fields); end is where the reading stopped (the record's size
// when it ran to its end). Nothing at or beyond end + 3 is looked at: a start of a record that long
// gives what the whole record gives.
QByteArrayView decodeMessageField(std::span<char> record, qsizetype& end)
{
    char* data = record.data();
    const qsizetype size = qsizetype(record.size());
    qsizetype i = 0;
    end = size;

    // Skip fields 0..10 (short ones), honouring the escapes.
    for (int field = 0; field < MessageField; ++field) {
        while (i < size && data[i] != '|')
            i += data[i] == '\\' ? 2 : 1;
        if (i >= size)
            return {}; // fewer than 12 fields
        ++i;
    }

    // Decode field 11 in place (decoding only shortens it) until its end, or until the header block is
    // complete and the text is long enough to count as a message, or the text reaches MaxHeaderBlock.
    char* out = data + i;
    qsizetype written = 0;
    bool headerDone = false;
    while (i < size) {
        // Copy the plain run up to the next backslash or "|".
        const qsizetype limit = qMin(size, i + (MaxHeaderBlock - written));
        qsizetype next = i;
        while (next < limit && data[next] != '\\' && data[next] != '|')
            ++next;
        std::memmove(out + written, data + i, size_t(next - i));
        written += next - i;
        i = next;
        if (i >= size || data[i] == '|' || written >= MaxHeaderBlock)
            break;
        // A backslash: the next byte is data; a lone backslash at the end stays as it is. Before a CR
        // LF line end it keeps one line break, the CR going with the line end.
        if (i + 2 < size && data[i + 1] == '\r' && data[i + 2] == '\n') {
            out[written++] = '\n';
            i += 3;
        } else {
            out[written++] = (i + 1 < size) ? data[i + 1] : '\\';
            i += 2;
        }
        if (out[written - 1] == '\n' && endsHeaderBlock(out, written))
            headerDone = true;
        if (headerDone && written > 10)
            break;
    }
    end = qMin(i, size);
    return QByteArrayView(out, written);
}

// The text a record hands on: the decoded message of more than 10 characters.
bool handOn(QByteArrayView text, const MessageSink& sink)
{
    return text.size() <= 10 || sink(text);
}

// The backslashes right before pos in data (after those before data, carriedOdd telling whether they
// were odd in number) are odd in number: the byte at pos is escaped.
bool oddRunBefore(const char* data, qsizetype pos, bool carriedOdd)
{
    qsizetype run = 0;
    while (run < pos && data[pos - run - 1] == '\\')
        ++run;
    return (run % 2 == 1) != (run == pos && carriedOdd);
}

} // namespace

bool ProcessBodyPartRecord(std::span<char> record, const MessageSink& sink)
{
    qsizetype end;
    return handOn(decodeMessageField(record, end), sink);
}

// buffer[recordStart, used) holds the record being read; lines are searched from scanFrom.
struct DumpRecordReader::State {
    State(MessageSink s, DumpProgress* p, qint64 t) : sink(std::move(s)), progress(p), total(t) {}

    MessageSink sink;
    DumpProgress* progress;
    qint64 total;
    qint64 done = 0;
    int recordCount = 0;
    int progressCount = 0;
    bool stopped = false;
    GrowingBuffer buffer;
    qsizetype recordStart = 0;
    qsizetype scanFrom = 0;
    qsizetype used = 0;

    // A long record whose message text is taken already (see takeHead): the rest of it is only
    // scanned for its end, and its bytes are not kept. Carried from one block to the next: whether
    // its last bytes are an odd run of backslashes, its last byte, and whether that one is an escaped CR.
    std::optional<QByteArray> head;
    qsizetype probeAt = FirstProbe;
    bool carriedOdd = false;
    char lastByte = 0;
    bool escapedCR = false;

    void countRecord()
    {
        ++recordCount;
        if (++progressCount >= ProgressEvery) {
            progressCount = 0;
            if (progress)
                progress->recordsProcessed(recordCount);
        }
    }

    bool completeRecord(qsizetype end)
    {
        countRecord();
        return ProcessBodyPartRecord(std::span<char>(buffer.data() + recordStart, size_t(end - recordStart)), sink);
    }

    // The open record is long: when its start holds all the import reads of it, its message text is
    // taken now and the record's bytes are dropped; otherwise it is tried again at twice the length.
    void takeHead()
    {
        if (head || used - recordStart < probeAt)
            return;
        QByteArray start(buffer.data() + recordStart, used - recordStart);
        qsizetype end;
        const QByteArrayView text = decodeMessageField(std::span<char>(start.data(), size_t(start.size())), end);
        if (end + 3 > start.size()) {
            probeAt *= 2;
            return;
        }
        head = text.toByteArray();
        const char* data = buffer.data();
        carriedOdd = isEscaped(data, recordStart, used);
        lastByte = data[used - 1];
        escapedCR = lastByte == '\r' && isEscaped(data, recordStart, used - 1);
        used = scanFrom = recordStart;
    }

    // Where the record whose head is taken ends in bytes (its line feed); -1 when not in them.
    qsizetype skipToRecordEnd(QByteArrayView bytes)
    {
        const char* data = bytes.data();
        const qsizetype size = bytes.size();
        for (qsizetype from = 0; from < size;) {
            const void* found = std::memchr(data + from, '\n', size_t(size - from));
            if (!found)
                break;
            const qsizetype lineFeed = static_cast<const char*>(found) - data;
            from = lineFeed + 1;
            const bool afterEscapedCR = lineFeed > 0
                ? data[lineFeed - 1] == '\r' && oddRunBefore(data, lineFeed - 1, carriedOdd)
                : lastByte == '\r' && escapedCR;
            if (!oddRunBefore(data, lineFeed, carriedOdd) && !afterEscapedCR)
                return lineFeed;
        }
        if (size > 0) {
            escapedCR = data[size - 1] == '\r' && oddRunBefore(data, size - 1, carriedOdd);
            carriedOdd = oddRunBefore(data, size, carriedOdd);
            lastByte = data[size - 1];
        }
        return -1;
    }

    bool completeSkippedRecord()
    {
        countRecord();
        const QByteArray text = std::move(*head);
        head.reset();
        probeAt = FirstProbe;
        return handOn(text, sink);
    }

    // The next bytes of the dump; false when the sink asked to stop.
    bool take(QByteArrayView bytes)
    {
        if (head) {
            const qsizetype end = skipToRecordEnd(bytes);
            if (end < 0)
                return true;
            if (!completeSkippedRecord())
                return false;
            bytes = bytes.sliced(end + 1);
        }
        makeRoom(bytes.size());
        std::memcpy(buffer.data() + used, bytes.data(), size_t(bytes.size()));
        used += bytes.size();
        if (!scanLines())
            return false;
        takeHead();
        return true;
    }

    // Room for `more` bytes behind the open record, which moves to the front only when the buffer is
    // full: a long record is not moved again for every block.
    void makeRoom(qsizetype more)
    {
        if (used + more <= buffer.size())
            return;
        if (recordStart > 0) {
            std::memmove(buffer.data(), buffer.data() + recordStart, size_t(used - recordStart));
            used -= recordStart;
            scanFrom -= recordStart;
            recordStart = 0;
        }
        // Grows with what it holds (at least a small block, at most a read block at a time), so a
        // small dump never takes a large buffer.
        buffer.ensure(used + qMax(more, qBound(SmallestBlock, used, ReadBlock)));
    }

    // Completes every record whose line end is in the buffer; false when the sink asked to stop.
    bool scanLines()
    {
        const char* data = buffer.data();
        while (scanFrom < used) {
            const void* found = std::memchr(data + scanFrom, '\n', size_t(used - scanFrom));
            if (!found) {
                scanFrom = used;
                break;
            }
            const qsizetype lineFeed = static_cast<const char*>(found) - data;
            scanFrom = lineFeed + 1;
            if (isEscapedLineBreak(data, recordStart, lineFeed))
                continue; // the line break belongs to the data
            qsizetype end = lineFeed;
            if (end > recordStart && data[end - 1] == '\r')
                --end;
            if (!completeRecord(end))
                return false;
            recordStart = lineFeed + 1;
        }
        return true;
    }
};

DumpRecordReader::DumpRecordReader(MessageSink sink, DumpProgress* progress, qint64 totalBytes)
    : m(std::make_unique<State>(std::move(sink), progress, totalBytes))
{
}

DumpRecordReader::~DumpRecordReader() = default;

int DumpRecordReader::recordCount() const
{
    return m->recordCount;
}

bool DumpRecordReader::feed(QByteArrayView bytes)
{
    if (m->stopped)
        return false;
    try {
        m->done += bytes.size();
        if (m->progress)
            m->progress->bytesRead(m->done, m->total);
        m->stopped = !m->take(bytes);
    } catch (const std::bad_alloc&) {
        // A record larger than memory: keep what was read before it.
        m->stopped = true;
    }
    return !m->stopped;
}

int DumpRecordReader::finish(bool cutShort)
{
    // A last line without a line feed is a record of its own, unless it leaves the record open or
    // the dump was cut inside it.
    if (!m->stopped && !cutShort) {
        if (m->head) {
            if (m->lastByte != '\n' && !m->carriedOdd)
                m->completeSkippedRecord();
        } else if (m->used > m->recordStart && m->buffer.data()[m->used - 1] != '\n'
                   && !isEscaped(m->buffer.data(), m->recordStart, m->used)) {
            m->completeRecord(m->used);
        }
    }
    m->stopped = true;
    return m->recordCount;
}

int readBodyPartDump(QIODevice& dump, const MessageSink& sink, DumpProgress* progress, bool cutShort)
{
    const qint64 size = dump.isSequential() ? 0 : dump.size();
    DumpRecordReader reader(sink, progress, size);
    // A dump of known size smaller than a block is read in a block of its own size.
    QByteArray block(size > 0 ? qsizetype(qBound<qint64>(SmallestBlock, size, ReadBlock)) : ReadBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = dump.read(block.data(), block.size());
        if (got < 0)
            return reader.recordCount(); // a read error: never read on, and the record it cut short is no record
        if (got == 0)
            return reader.finish(cutShort);
        if (!reader.feed(QByteArrayView(block.constData(), got)))
            return reader.recordCount();
    }
}

} // namespace dw
