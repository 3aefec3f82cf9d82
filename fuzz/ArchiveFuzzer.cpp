// The archive extraction: the input is a backup TAR (or anything else), written to a file and
// extracted into a scratch folder twice, as the import takes the dump out of it (a full scan that
// records the member index) and as a message's files are taken out (through that index).

#include "FuzzSupport.h"

#include "components/ArchiveExtractor.h"
#include "platform/SqliteDb.h"
#include "store/ArchiveMemberIndex.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace {

dw::fuzz::ScratchStore* store = nullptr;
// Kept across inputs, with its connection to the store.
std::shared_ptr<dw::MemberIndex> memberIndex;
QString tarPath;
QString dumpFolder;
QString messageFolder;

// What a message extraction asks for: the files named after one object id, here the name of a
// member the scan recorded (the last one, as the last message's files close a backup).
QString messagePattern()
{
    dw::RecordSet last = store->db().query(QStringLiteral("SELECT Name FROM BackupArchiveMembers ORDER BY rowid DESC LIMIT 1"));
    QString name = last.eof() ? QString() : last.value(0).toString();
    name = name.mid(name.lastIndexOf(u'/') + 1).left(40);
    if (name.size() < 3)
        name = QStringLiteral("_part1.wav");
    return QLatin1Char('*') + name + QLatin1Char('*');
}

int extract(const QString& folder, const QString& pattern)
{
    dw::ArchiveExtractor archive;
    archive.setExtractionFolder(folder);
    archive.setOption(1);
    archive.setPattern(pattern);
    archive.setMemberIndex(memberIndex);
    archive.setProgress([](qint64 done, qint64 total) {
        if (done < 0 || done > total)
            std::abort(); // the bar would run past its end
    });
    const int count = archive.extract(tarPath);
    // Only what was counted is there, and only as plain files.
    const QFileInfoList written = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (written.size() != count)
        std::abort();
    for (const QFileInfo& file : written)
        if (!file.isFile() || file.isSymLink())
            std::abort();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    store = new dw::fuzz::ScratchStore("archive");
    memberIndex = dw::memberIndexOf(store->path());
    const QString& scratch = dw::fuzz::scratchFolder();
    tarPath = scratch + QStringLiteral("/backup.tar");
    dumpFolder = scratch + QStringLiteral("/TempTAR");
    messageFolder = scratch + QStringLiteral("/TEMPMsgs");
    QDir().mkpath(dumpFolder);
    QDir().mkpath(messageFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dw::fuzz::writeFile(tarPath, dw::fuzz::bytesOf(data, size));
    extract(dumpFolder, QStringLiteral("*tbl_bodypart.data"));
    extract(messageFolder, messagePattern());
    // Nothing was written beside the two folders, whatever the members' names said.
    QStringList scratch =
        QDir(dw::fuzz::scratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    scratch.sort();
    if (scratch != QStringList{QStringLiteral("TEMPMsgs"), QStringLiteral("TempTAR"), QStringLiteral("archive.MDB"),
                               QStringLiteral("archive.MDB-shm"), QStringLiteral("archive.MDB-wal"),
                               QStringLiteral("backup.tar")})
        std::abort();
    dw::fuzz::emptyFolder(dumpFolder);
    dw::fuzz::emptyFolder(messageFolder);
    store->clear();
    return 0;
}
