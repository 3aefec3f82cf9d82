/*
 * Tests the reader that splits a pipe-separated dump into records and hands each record's decoded
 * field 11 to a sink. Most tests build dumps with `record()` and read them through `readDump()`,
 * which wraps the bytes in a `QBuffer` and collects what `readBodyPartDump` hands on. Other tests
 * push bytes into a `DumpRecordReader` in pieces with `feed()` and then call `finish()`, and
 * compare that with reading the whole dump at once. Two `QIODevice` subclasses stand in for a
 * stream that fails partway and for a dump too large to hold in memory. Expected results are the
 * record count, the exact message texts, and the progress calls.
 */
#include "import/DumpReader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace dw;

namespace {

// A record whose field 11 is the given raw (still escaped) text.
QByteArray record(const QByteArray& field11, const QByteArray& tail = "|tail")
{
    // Field 11 is the twelfth field, counting from zero. It follows eleven unescaped pipes, so it
    // is taken exactly as passed in, escapes included. The default tail adds a thirteenth field,
    // and its pipe marks where field 11 ends.
    return "0|1|2|3|4|5|6|7|8|9|10|" + field11 + tail;
}

// Holds what one read produced: the count the reader returned, each text the sink received in
// order, and the record counts at which progress was reported.
struct ReadResult {
    int records = 0;
    QList<QByteArray> messages;
    QList<int> progress;
};

// Records the progress calls and how many messages had been handed on at each.
class RecordingProgress : public DumpProgress {
public:
    // Saves the current sink count beside each progress count. That lets a test check whether the
    // sink had already received the message of the record being reported. With no counter
    // attached, it stores 0.
    void recordsProcessed(int recordCount) override
    {
        counts.append(recordCount);
        messagesBefore.append(messages ? *messages : 0);
    }
    // Keeps only the latest byte figures, so after a read they show the final report.
    void bytesRead(qint64 done, qint64 total) override { lastDone = done, lastTotal = total; }
    // Points at a counter the test's sink increments. Null means no sink count is taken.
    const int* messages = nullptr;
    QList<int> counts;
    QList<int> messagesBefore;
    qint64 lastDone = 0;
    qint64 lastTotal = 0;
};

// The sink appends a copy of each view and returns true, so reading goes on to the end of the
// dump. Progress counts are copied out before `progress` goes out of scope.
ReadResult readDump(const QByteArray& dump)
{
    QBuffer buffer;
    buffer.setData(dump);
    buffer.open(QIODevice::ReadOnly);
    ReadResult result;
    RecordingProgress progress;
    result.records = readBodyPartDump(buffer, [&](QByteArrayView text) { result.messages.append(text.toByteArray()); return true; },
                                      &progress);
    result.progress = progress.counts;
    return result;
}

} // namespace

// One table row: a label for `SCOPED_TRACE`, the raw dump, the expected record count, and the
// expected texts in order.
struct DumpCase {
    const char* name;
    QByteArray dump;
    int records;
    QList<QByteArray> messages;
};

TEST(DumpReader, RecordsFieldsAndEscapes)
{
    const QByteArray headers = "To: a@b.example\r\n\r\n";
    const DumpCase cases[] = {
        {"one record, LF and CRLF line ends", record("Subject: one message") + "\n" + record("Subject: two message") + "\r\n",
         2, {"Subject: one message", "Subject: two message"}},
        {"three physical lines joined, CR \\ LF becomes CR LF",
         record("To: a@b.example\r\\\nSubject: x\r\\\n\r\\\nbody") + "\n", 1,
         {"To: a@b.example\r\nSubject: x\r\n\r\n"}},
        {"backslash LF without CR keeps a bare LF and continues the record",
         record("Subject: line\\\n\\\nbody") + "\n", 1, {"Subject: line\n\n"}},
        {"escaped pipe and backslash are data", record("Subject: a\\|b \\\\ c") + "\n", 1, {"Subject: a|b \\ c"}},
        {"CR LF line ends: \\ CR LF is one line break of the data, its CR part of the line end",
         record("To: a@b.example\r\\\r\nSubject: x\r\\\r\n\r\\\r\nbody") + "\r\n" + record("Subject: next") + "\r\n", 2,
         {"To: a@b.example\r\nSubject: x\r\n\r\n", "Subject: next"}},
        {"CR LF line ends: an escaped backslash before CR LF ends the record",
         record("Subject: ends in \\\\", "") + "\r\n" + "x\r\n", 2, {"Subject: ends in \\"}},
        {"unescaped pipe cuts the message", record("Subject: before|after") + "\n", 1, {"Subject: before"}},
        {"escaped backslash before LF ends the record", record("Subject: ends in \\\\", "") + "\n" + "x\n", 2,
         {"Subject: ends in \\"}},
        {"empty lines are records without messages", "\n\r\n\n", 3, {}},
        {"11 fields: counted, not parsed", "0|1|2|3|4|5|6|7|8|9|Subject: no eleven\n", 1, {}},
        {"field 11 of 10 characters: counted, not parsed", record("0123456789") + "\n", 1, {}},
        {"field 11 of 11 characters: parsed", record("0123456789A") + "\n", 1, {"0123456789A"}},
        {"escaped pipes in earlier fields do not shift field 11", "0\\|x|1|2|3|4|5|6|7|8|9|10|Subject: shifted?\n", 1,
         {"Subject: shifted?"}},
        {"last line without LF is a record", record("Subject: no final LF", ""), 1, {"Subject: no final LF"}},
        {"last record left open by CR \\ at the end is dropped",
         record("Subject: complete") + "\n" + record("Subject: open\r\\", ""), 1, {"Subject: complete"}},
        {"last record left open by CR \\ LF at the end is dropped",
         record("Subject: complete") + "\n" + record("Subject: open\r\\\n", ""), 1, {"Subject: complete"}},
        {"garbage and binary bytes", "garbage\n" + QByteArray("\x00\x01\xff|||\n", 7) + record("Subject: \xe9t\xe9") + "\n", 3,
         {"Subject: \xe9t\xe9"}},
        {"only the header block is decoded", record(headers.left(headers.size() - 2).replace("\r\n", "\r\\\n") +
                                                    "\r\\\nbody\r\\\nmore body") + "\n",
         1, {headers}},
    };
    // `SCOPED_TRACE` adds the case name to any failure inside the loop, so a failing row can be
    // identified.
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = readDump(c.dump);
        EXPECT_EQ(result.records, c.records);
        EXPECT_EQ(result.messages, c.messages);
    }
}

TEST(DumpReader, WindowsLineEndsGiveTheSameRecordsAsLineFeeds)
{
    // Each shape written with LF line ends, and again with every LF turned into CR LF (what a program
    // writing text on Windows makes of it, so that an escaped break is CR "\" CR LF): both are read alike.
    const QByteArray message = "To: a@b.example\r\\\nSubject: x\r\\\n\r\\\nbody";
    // Same row shape as `DumpCase`. Each row is checked twice: as written, and with every LF
    // turned into CR LF.
    const struct {
        const char* name;
        QByteArray dump;
        int records;
        QList<QByteArray> messages;
    } cases[] = {
        {"records, one per line", record("Subject: one message") + "\n" + record("Subject: two message") + "\n", 2,
         {"Subject: one message", "Subject: two message"}},
        {"a message over several lines", record(message) + "\n" + record("Subject: next one") + "\n", 2,
         {"To: a@b.example\r\nSubject: x\r\n\r\n", "Subject: next one"}},
        {"escaped breaks in earlier fields", "0\\\nzero|1|2|3|4|5|6|7|8|9|10|Subject: after a break|x\n", 1,
         {"Subject: after a break"}},
        {"a break without CR before it in the data", record("Subject: line\\\n\\\nbody") + "\n", 1, {"Subject: line\n\n"}},
        {"an escaped backslash before the line end ends the record", record("Subject: ends in \\\\", "") + "\n" + "x\n",
         2, {"Subject: ends in \\"}},
        {"empty lines", "\n\n", 2, {}},
        {"a CR inside a line stays data", record("Subject: a\rb") + "\n", 1, {"Subject: a\rb"}},
        {"the last record left open", record("Subject: complete") + "\n" + record("Subject: open\r\\\n", ""), 1,
         {"Subject: complete"}},
    };
    for (const auto& c : cases) {
        QByteArray windows = c.dump;
        windows.replace("\n", "\r\n");
        for (const QByteArray& dump : {c.dump, windows}) {
            // The label says which variant failed. Every dump in the table contains an LF, so the
            // converted copy always differs from the original.
            SCOPED_TRACE(std::string(c.name) + (dump == c.dump ? " (LF)" : " (CR LF)"));
            const ReadResult result = readDump(dump);
            EXPECT_EQ(result.records, c.records);
            EXPECT_EQ(result.messages, c.messages);
        }
    }
    // Both kinds of line end in one dump.
    const ReadResult mixed = readDump(record(message) + "\r\n" + record("Subject: x\r\\\r\nSubject: y") + "\n");
    EXPECT_EQ(mixed.records, 2);
    EXPECT_EQ(mixed.messages, (QList<QByteArray>{"To: a@b.example\r\nSubject: x\r\n\r\n", "Subject: x\r\nSubject: y"}));
}

TEST(DumpReader, BytesFedInPiecesOfAnySizeGiveTheSameRecords)
{
    // Line ends, escapes and records cut at every place a block of the archive may end.
    const QByteArray dump = record("To: a@b.example\r\\\nSubject: x\r\\\n\r\\\nbody") + "\n"
                          + record("Subject: a\\|b \\\\ c") + "\r\n" + record("To: c\r\\\r\n\r\\\r\nbody") + "\r\n\n"
                          + record("Subject: ends in \\\\", "") + "\r\n" + record("Subject: last", "");
    const ReadResult whole = readDump(dump);
    ASSERT_EQ(whole.records, 6);
    // Piece sizes of 1, 2, 3 and 5 put cuts inside every escape and line end. A size of 64 cuts
    // inside records.
    for (const qsizetype piece : {1, 2, 3, 5, 64}) {
        SCOPED_TRACE(piece);
        QList<QByteArray> messages;
        // Takes the same sink as `readDump`, no progress object, and the total size of the dump.
        DumpRecordReader reader([&](QByteArrayView text) { messages.append(text.toByteArray()); return true; }, nullptr,
                                dump.size());
        // The last piece is shorter when the dump size is not a multiple of `piece`. `feed`
        // returns true for each piece here.
        for (qsizetype at = 0; at < dump.size(); at += piece)
            EXPECT_TRUE(reader.feed(QByteArrayView(dump).sliced(at, qMin(piece, dump.size() - at))));
        // With `false`, the unterminated last record still counts, so the total matches the whole
        // read.
        EXPECT_EQ(reader.finish(false), whole.records);
        EXPECT_EQ(messages, whole.messages);
    }
}

TEST(DumpReader, ProgressEveryFortyRecordsBeforeTheRecordIsProcessed)
{
    QByteArray dump;
    // 119 records: progress is reported at 40 and 80. Nothing is reported for the final 39,
    // because no count in that stretch reaches another multiple of 40.
    for (int i = 1; i <= 119; ++i)
        dump += record("Subject: message " + QByteArray::number(i)) + "\n";
    QBuffer buffer(&dump);
    buffer.open(QIODevice::ReadOnly);
    RecordingProgress progress;
    int processed = 0;
    progress.messages = &processed;
    // The pre-increment keeps `processed` at 1 or more after each call, so the sink always returns
    // true.
    const int records = readBodyPartDump(buffer, [&](QByteArrayView) { return ++processed > 0; }, &progress);
    EXPECT_EQ(records, 119);
    EXPECT_EQ(progress.counts, (QList<int>{40, 80}));
    // Progress for record 40 arrives when only 39 messages have been handed on. So the progress
    // call comes before the record's message reaches the sink.
    EXPECT_EQ(progress.messagesBefore, (QList<int>{39, 79}));
    // The last byte report covers the whole buffer, with done equal to total.
    EXPECT_EQ(progress.lastDone, dump.size());
    EXPECT_EQ(progress.lastTotal, dump.size());
}

TEST(DumpReader, RecordsLargerThanTheReadBlockAndSplitAcrossBlocks)
{
    // A 5 MB body spans several read blocks; the records around it are still found whole.
    QByteArray body;
    const QByteArray line = QByteArray(74, 'A') + "\r\\\n";
    while (body.size() < 5 * 1024 * 1024)
        body += line;
    QByteArray dump = record("Subject: first") + "\n";
    // The empty line right after the subject ends the header block. So only `"Subject:
    // big\r\n\r\n"` is expected, not the 5 MiB body.
    dump += record("Subject: big\r\\\n\r\\\n" + body) + "\n";
    dump += record("Subject: last") + "\n";
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(dump);
    // Rewinds after writing so the reader starts at the first byte of the file.
    file.seek(0);
    int records = 0;
    QList<QByteArray> messages;
    records = readBodyPartDump(file, [&](QByteArrayView text) { messages.append(text.toByteArray()); return true; }, nullptr);
    EXPECT_EQ(records, 3);
    EXPECT_EQ(messages, (QList<QByteArray>{"Subject: first", "Subject: big\r\n\r\n", "Subject: last"}));
}

TEST(DumpReader, LongRecordsFedInPiecesGiveWhatTheWholeDumpGives)
{
    // Records longer than the start the reader keeps of them, whose escapes, escaped line breaks and
    // ends fall on every place a block may end. Whole, every record is complete in the buffer.
    const QByteArray header = "To: a@b.example\r\\\nSubject: long\r\\\n\r\\\n";
    QByteArray body;
    for (int i = 0; body.size() < 40000; ++i)
        body += "line " + QByteArray::number(i) + " \\\\ \\| x\r\\\n" + (i % 3 ? "" : "CR LF dump\\\r\n")
              + (i % 5 ? "" : "\\\\\\\n")
              + (i % 7 ? "" : "\\\r \\\\\\\\\\\\\\\\ \\\r\\\n");
    QByteArray dump;
    // Five ways to end a long record: LF, CR LF, an escaped backslash before LF or before CR LF,
    // and a tail field ending in two escaped backslashes. Each is followed by a short record.
    // Together with the final unterminated record, that makes 11 records.
    for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\\\\\n"), QByteArray("\\\\\r\n"),
                                  QByteArray("|tail\\\\\\\\\n")}) {
        dump += record(header + body, "") + end;
        dump += record("Subject: short one") + "\n";
    }
    dump += record(header + "after the long ones", "");
    // `dump` is captured by reference, so calls after the reassignment below read the new dump.
    // `finish(cutShort)` sets whether the unterminated last record counts.
    const auto read = [&](qsizetype piece, bool cutShort) {
        ReadResult result;
        DumpRecordReader reader([&](QByteArrayView text) { result.messages.append(text.toByteArray()); return true; },
                                nullptr, dump.size());
        for (qsizetype at = 0; at < dump.size(); at += piece)
            EXPECT_TRUE(reader.feed(QByteArrayView(dump).sliced(at, qMin(piece, dump.size() - at))));
        result.records = reader.finish(cutShort);
        return result;
    };
    for (const bool cutShort : {false, true}) {
        const ReadResult whole = read(dump.size(), cutShort);
        // With `cutShort` set, the last record has no line feed and is dropped: 10 records instead
        // of 11.
        ASSERT_EQ(whole.records, cutShort ? 10 : 11);
        ASSERT_EQ(whole.messages.size(), whole.records);
        // Only the header block of a long record is handed on, never its 40000-byte body.
        EXPECT_EQ(whole.messages[0], "To: a@b.example\r\nSubject: long\r\n\r\n");
        // Sizes on both sides of 16384, plus 4096 and 65536, move the block ends across escapes
        // and line ends inside the long records.
        for (const qsizetype piece : {1, 2, 3, 4096, 16383, 16385, 65536}) {
            SCOPED_TRACE(piece);
            const ReadResult pieces = read(piece, cutShort);
            EXPECT_EQ(pieces.records, whole.records);
            EXPECT_EQ(pieces.messages, whole.messages);
        }
    }
    // A long last record without a line feed is a record of its own, unless it ends in an escape.
    const std::pair<QByteArray, int> lastRecords[] = {{"end", 1}, {"end\\\\", 1}, {"end\\", 0}};
    for (const auto& [last, records] : lastRecords) {
        SCOPED_TRACE(last.toStdString());
        dump = record(header + body + last, "");
        EXPECT_EQ(read(1000, false).records, records);
    }
}

TEST(DumpReader, AFailingStreamEndsTheReadingWithTheRecordsSoFar)
{
    // `readBodyPartDump` is expected to return 0 here without ever calling the sink.
    QFile closed; // never opened: every read fails
    int messages = 0;
    EXPECT_EQ(readBodyPartDump(closed, [&](QByteArrayView) { return ++messages > 0; }, nullptr), 0);
    EXPECT_EQ(messages, 0);
}

namespace {
// Serves the bytes it holds up to failAfter, then fails every read, as a disk or a mount gone bad.
class FailingDevice : public QIODevice {
public:
    // Opens itself so it can be passed straight to the reader.
    FailingDevice(const QByteArray& bytes, qint64 failAfter) : m_bytes(bytes), m_failAfter(failAfter)
    {
        open(QIODevice::ReadOnly);
    }
    // Sequential, so `QIODevice` offers no size or seeking and the bytes come only through
    // `readData`.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Once `m_done` reaches `m_failAfter`, every later call returns -1.
        const qint64 left = m_failAfter - m_done;
        if (left <= 0)
            return -1;
        // Never copies past `m_failAfter`, even if `maxSize` is larger.
        const qint64 n = std::min(maxSize, left);
        std::memcpy(data, m_bytes.constData() + m_done, size_t(n));
        m_done += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_failAfter;
    qint64 m_done = 0;
};
} // namespace

TEST(DumpReader, AStreamThatFailsMidwayKeepsTheRecordsReadBeforeTheFailure)
{
    const QByteArray first = record("Subject: first") + "\n";
    const QByteArray second = record("Subject: second") + "\n";
    const QByteArray dump = first + second + record("Subject: third") + "\n";
    // The failure comes inside the third record's message: it is not a record, and nothing is read
    // after it.
    FailingDevice device(dump, first.size() + second.size() + record("Subject: thi").size());
    QList<QByteArray> messages;
    EXPECT_EQ(readBodyPartDump(device, [&](QByteArrayView text) { messages.append(text.toByteArray()); return true; },
                               nullptr),
              2);
    EXPECT_EQ(messages, (QList<QByteArray>{"Subject: first", "Subject: second"}));
}

namespace {
// A dump produced on the fly: one record of the given start and bodyBytes of escaped base64 lines, then
// a small record.
class GeneratedDump : public QIODevice {
public:
    // `m_head` has no tail, so field 11 carries on into the generated body. `m_tail` supplies the
    // tail pipe, the line end and one short record. None of the body is stored.
    GeneratedDump(const QByteArray& messageStart, qint64 bodyBytes)
    {
        m_head = record(messageStart, "");
        m_tail = "|tail\n" + record("Subject: after the huge one") + "\n";
        // The total length fixes the byte at which `readData` switches from the repeated line to
        // the tail.
        m_size = m_head.size() + bodyBytes + m_tail.size();
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Returns 0 once `m_pos` reaches `m_size`, which the reader sees as the end of the stream.
        const qint64 n = qMin(maxSize, m_size - m_pos);
        for (qint64 i = 0; i < n; ++i, ++m_pos) {
            // Each byte comes from the head, the tail, or the repeated line at its offset in the
            // body, modulo `LineLength`.
            if (m_pos < m_head.size())
                data[i] = m_head[m_pos];
            else if (m_pos >= m_size - m_tail.size())
                data[i] = m_tail[m_pos - (m_size - m_tail.size())];
            else
                data[i] = Line[(m_pos - m_head.size()) % LineLength];
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr char Line[] = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\r\\\n";
    // Leaves out the string's terminating NUL, so the cycle covers only the line's text and its
    // escaped break.
    static constexpr qint64 LineLength = sizeof(Line) - 1;
    QByteArray m_head, m_tail;
    qint64 m_size = 0, m_pos = 0;
};
} // namespace

TEST(DumpReader, ARecordOfHundredsOfMegabytesIsReadThrough)
{
    // With a header block, then without one: only the header block, or the first MiB, is handed on.
    for (const QByteArray& start : {QByteArray("Subject: huge\r\\\n\r\\\n"), QByteArray("Subject: huge\r\\\n")}) {
        // 300 MiB of body are generated on the fly without being held in memory.
        GeneratedDump dump(start, 300LL * 1024 * 1024);
        QList<QByteArray> messages;
        const int records = readBodyPartDump(dump, [&](QByteArrayView text) {
            messages.append(text.toByteArray());
            return true;
        }, nullptr);
        EXPECT_EQ(records, 2);
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[0].startsWith("Subject: huge\r\n"));
        // With the empty line, only "Subject: huge" plus two CR LF is handed on: 13 + 4 = 17
        // bytes. Without it, the text is capped at exactly 1 MiB.
        EXPECT_EQ(messages[0].size(), start.count('\n') == 2 ? 17 : 1024 * 1024);
        EXPECT_EQ(messages[1], "Subject: after the huge one");
    }
}

TEST(DumpReader, ASinkThatStopsEndsTheReading)
{
    QByteArray dump;
    for (int i = 0; i < 5; ++i)
        dump += record("Subject: message " + QByteArray::number(i)) + "\n";
    QBuffer buffer(&dump);
    buffer.open(QIODevice::ReadOnly);
    int handed = 0;
    // The first call returns true (1 < 2), the second false (2 < 2 fails). Reading stops there,
    // and the record whose sink said stop is still counted, giving 2.
    EXPECT_EQ(readBodyPartDump(buffer, [&](QByteArrayView) { return ++handed < 2; }, nullptr), 2);
    EXPECT_EQ(handed, 2);
}

TEST(DumpReader, ADumpCutShortDropsItsIncompleteLastLine)
{
    const QByteArray complete = record("Subject: complete") + "\n";
    struct Case {
        const char* name;
        QByteArray dump;
        bool cutShort;
        QList<QByteArray> messages;
    } cases[] = {
        {"intact: a last line without LF is a record", complete + record("Subject: last", ""), false,
         {"Subject: complete", "Subject: last"}},
        {"cut inside the last record's headers", complete + record("Subject: la", ""), true, {"Subject: complete"}},
        {"cut right after a line feed", complete, true, {"Subject: complete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray dump = c.dump;
        QBuffer buffer(&dump);
        buffer.open(QIODevice::ReadOnly);
        QList<QByteArray> messages;
        const int records = readBodyPartDump(buffer, [&](QByteArrayView text) {
            messages.append(text.toByteArray());
            return true;
        }, nullptr, c.cutShort);
        // Every counted record in these cases carries a message, so the count equals the number of
        // texts.
        EXPECT_EQ(records, c.messages.size());
        EXPECT_EQ(messages, c.messages);
    }
}
