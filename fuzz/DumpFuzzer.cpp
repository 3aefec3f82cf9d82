// The dump reader and the header extraction: the input is a body-part dump, read as a stream into a
// message store, as the import reads an extracted dump.

#include "FuzzSupport.h"

#include "import/DumpReader.h"
#include "import/MessageParser.h"
#include "platform/SqliteDb.h"
#include "store/MessageStore.h"

#include <QBuffer>

#include <cstdlib>
#include <optional>

namespace {

dw::fuzz::ScratchStore* store = nullptr;
// Kept across inputs, as the import keeps one for a whole dump: making one prepares its statements.
dw::MessageStoreWriter* writer = nullptr;
// How many messages the store holds, prepared once.
std::optional<dw::SqliteStatement> countMessages;

// Counts what the reader reports, to hold it against what it returns.
class CountingProgress : public dw::DumpProgress {
public:
    void recordsProcessed(int recordCount) override { lastRecords = recordCount; }
    void bytesRead(qint64 done, qint64 total) override
    {
        if (done < lastDone || (total > 0 && done > total))
            std::abort(); // the bar would run backwards or past its end
        lastDone = done;
    }
    int lastRecords = 0;
    qint64 lastDone = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    store = new dw::fuzz::ScratchStore("dump", dw::fuzz::ScratchStore::Pages::InMemory);
    writer = new dw::MessageStoreWriter(store->path());
    countMessages.emplace(store->db().prepare(QStringLiteral("SELECT COUNT(*) FROM Messages")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer dump(&bytes);
    dump.open(QIODevice::ReadOnly);
    CountingProgress progress;
    double totalMessages = 0;
    int records = 0;
    dw::ImportTarget target{*writer, QTimeZone::utc(), totalMessages};
    records = dw::readBodyPartDump(dump, [&](QByteArrayView text) {
        dw::ParseMessageRecord(target, text);
        return true;
    }, &progress);
    writer->commit();
    // Every stored message came from one record, and every record holds at least one line feed or
    // ends the dump; the progress never counts more records than were read.
    if (records < 0 || totalMessages > records || progress.lastRecords > records || qsizetype(records) > bytes.size())
        std::abort();
    countMessages->first({});
    const qint64 stored = countMessages->integer(0);
    countMessages->reset();
    if (stored != qint64(totalMessages))
        std::abort();
    // Owners, messages and their search rows go, on the writer's own connection. A store that took
    // no message holds no owner either (an owner is added only right before its message, and a
    // failed write ends the run).
    if (stored > 0)
        writer->removeAll();
    return 0;
}
