#pragma once
// The body-part dump (tbl_BodyPart.data): one record per logical line, fields separated by "|",
// field 11 holding a complete MIME message. Backslash escapes the next character: "\|" is a "|" in a
// field, "\\" a backslash, and a backslash right before the line end keeps the line break in the data
// (so CR "\" LF in the dump is CR LF in the message). A record ends at a line feed that is not escaped;
// a CR right before it belongs to the line end, also in an escaped line break ("\" CR LF is one line
// break of the data, as a dump written with CR LF line ends has it).

#include <QByteArrayView>

#include <functional>
#include <memory>
#include <span>

class QIODevice;

namespace dw {

// Receives the start of a message text: everything up to and including its header block, which is all
// the import reads of it (at most its first MiB). Returns false to end the reading.
using MessageSink = std::function<bool(QByteArrayView messageText)>;

class DumpProgress {
public:
    virtual ~DumpProgress() = default;
    // Every 40 complete records, before the 40th, 80th, ... is processed.
    virtual void recordsProcessed(int recordCount) = 0;
    // After each block read from the dump; total is the dump's size (0 when unknown).
    virtual void bytesRead(qint64 done, qint64 total) = 0;
    // Now and then during the work that follows the reading (taking the backup into the library), so
    // that a window showing the progress keeps answering.
    virtual void stillWorking() {}
};

// The reading stage, fed the dump's bytes as they come (from the archive, or from a file): hands every
// complete record to ProcessBodyPartRecord and counts the complete records (empty ones included). Of a
// long record it keeps only the start that holds all ProcessBodyPartRecord reads of it.
class DumpRecordReader {
public:
    // totalBytes: the dump's size for the progress (0 when unknown).
    DumpRecordReader(MessageSink sink, DumpProgress* progress, qint64 totalBytes);
    ~DumpRecordReader();
    DumpRecordReader(const DumpRecordReader&) = delete;
    DumpRecordReader& operator=(const DumpRecordReader&) = delete;

    // The next bytes of the dump. False once the reading has ended (the sink asked to stop, or a
    // record does not fit into memory): what comes after is ignored.
    bool feed(QByteArrayView bytes);
    // The end of the dump. A record still open there is neither counted nor processed. A last line
    // without a line feed is a record of its own, unless the dump was cut short (a damaged backup):
    // then it is the incomplete part of a record and is dropped too. Returns the record count.
    int finish(bool cutShort);
    int recordCount() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

// The reading stage on a stream: feeds the reader block by block and finishes it at the end. A read
// error, or the sink asking to stop, ends the reading with the records read so far (the record a read
// error cut short is no record).
int readBodyPartDump(QIODevice& dump, const MessageSink& sink, DumpProgress* progress, bool cutShort = false);

// Decodes field 11 of one raw record in place and hands the message text to sink, unless the record
// has fewer than 12 fields or the field has 10 characters or fewer. Returns the sink's answer (true
// when there was nothing to hand on).
bool ProcessBodyPartRecord(std::span<char> record, const MessageSink& sink);

} // namespace dw
