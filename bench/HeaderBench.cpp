// dw_bench_headers TEMPLATE [RECORDS] [FROM_KB]: imports three dumps of RECORDS records each into fresh
// copies of the store template and prints the time of each: ordinary messages, messages whose From
// header is one name of FROM_KB KB, and messages whose From header is a list of addresses of FROM_KB KB.
// The import reads each header block in time linear in its size, so the long headers cost what
// their bytes cost, not minutes.

#include "DumpFixture.h"
#include "import/DumpReader.h"
#include "import/MessageParser.h"
#include "store/MessageStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A fixture message with its From line replaced.
QByteArray withFrom(const QByteArray& objectId, const QByteArray& from)
{
    QByteArray text = dw::test::messageText({objectId, "\"Ann Smith\" <ann@corp.example>", "Voice message"});
    const QByteArray ordinary = "From: \"Voice Mail\" <vm@corp.example>\r\n";
    return text.replace(text.indexOf(ordinary), ordinary.size(), "From: " + from + "\r\n");
}

QByteArray longName(int bytes)
{
    return '"' + QByteArray(bytes, 'n') + "\" <vm@corp.example>";
}

// Folded the way mail programs fold long lists: one address per line.
QByteArray addressList(int bytes)
{
    QByteArray list;
    for (int i = 0; list.size() < bytes; ++i)
        list += (i ? ",\r\n " : "") + QByteArray("\"Caller ") + QByteArray::number(i) + "\" <caller" + QByteArray::number(i)
              + "@corp.example>";
    return list;
}

struct Result {
    double seconds = 0;
    int records = 0;
    double totalMessages = 0;
    qint64 bytes = 0;
};

Result import(const QString& templatePath, const QString& storePath, const QByteArray& dump)
{
    QFile::remove(storePath);
    QFile::copy(templatePath, storePath);
    QFile::setPermissions(storePath, QFile::permissions(storePath) | QFileDevice::WriteOwner);
    QBuffer input;
    input.setData(dump);
    input.open(QIODevice::ReadOnly);
    Result result;
    result.bytes = dump.size();
    QElapsedTimer timer;
    timer.start();
    dw::MessageStoreWriter store(storePath);
    dw::ImportTarget target{store, QTimeZone::utc(), result.totalMessages};
    result.records = dw::readBodyPartDump(input, [&](QByteArrayView text) {
        dw::ParseMessageRecord(target, text);
        return true;
    }, nullptr);
    store.commit();
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

void print(const char* what, const Result& r, const Result& ordinary)
{
    std::printf("  %-30s %8.3f s  %6d records  %6.0f stored  %9.0f records/s  %7.1f MB/s  %5.2fx ordinary time\n",
                what, r.seconds, r.records, r.totalMessages, r.records / r.seconds, double(r.bytes) / 1e6 / r.seconds,
                r.seconds / ordinary.seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: dw_bench_headers TEMPLATE [RECORDS] [FROM_KB]\n");
        return 2;
    }
    const int records = args.size() > 2 ? args[2].toInt() : 2000;
    const int fromBytes = (args.size() > 3 ? args[3].toInt() : 100) * 1024;
    QTemporaryDir work;
    const QString store = work.filePath("bench.tar.MDB");

    QByteArray ordinary, named, listed;
    for (int i = 0; i < records; ++i) {
        const QByteArray id = "MSG" + QByteArray::number(100000000 + i);
        ordinary += dw::test::dumpRecord(withFrom(id, "\"Voice Mail\" <vm@corp.example>"));
        named += dw::test::dumpRecord(withFrom(id, longName(fromBytes)));
        listed += dw::test::dumpRecord(withFrom(id, addressList(fromBytes)));
    }
    std::printf("import of %d records (From headers of %d KB in the long ones)\n", records, fromBytes / 1024);
    const Result base = import(args[1], store, ordinary);
    print("ordinary From", base, base);
    print("From: one long name", import(args[1], store, named), base);
    print("From: a long address list", import(args[1], store, listed), base);
    return 0;
}
