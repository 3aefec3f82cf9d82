// The archive extraction: the input is a backup TAR (or anything else), written to a file and
// extracted into a scratch folder twice, as the import takes the dump out of it (a full scan that
// records the member index) and as a message's files are taken out (through that index).

#include "FuzzSupport.h"

#include "components/ArchiveExtractor.h"
#include "platform/SqliteDb.h"
#include "store/ArchiveMemberIndex.h"

#include <QDir>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

dw::fuzz::ScratchStore* store = nullptr;
// The name of the last member the scan recorded, prepared once.
std::optional<dw::SqliteStatement> lastMember;
// Kept across inputs, with its connection to the store.
std::shared_ptr<dw::MemberIndex> memberIndex;
QString tarPath;
QString dumpFolder;
QString messageFolder;

// What a message extraction asks for: the files named after one object id, here the name of a
// member the scan recorded (the last one, as the last message's files close a backup).
QString messagePattern()
{
    QString name = lastMember->first({}) ? QString::fromUtf8(lastMember->utf8(0)) : QString();
    lastMember->reset();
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
    const std::vector<dw::fuzz::FolderEntry> written = dw::fuzz::folderEntries(folder);
    if (qsizetype(written.size()) != count)
        std::abort();
    for (const dw::fuzz::FolderEntry& file : written)
        if (!file.plainFile)
            std::abort();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    store = new dw::fuzz::ScratchStore("archive");
    memberIndex = dw::memberIndexOf(store->path());
    lastMember.emplace(store->db().prepare(QStringLiteral("SELECT Name FROM BackupArchiveMembers ORDER BY rowid DESC LIMIT 1")));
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
    QStringList scratch;
    for (const dw::fuzz::FolderEntry& entry : dw::fuzz::folderEntries(dw::fuzz::scratchFolder()))
        scratch.append(entry.name);
    if (scratch != QStringList{QStringLiteral("TEMPMsgs"), QStringLiteral("TempTAR"), QStringLiteral("archive.MDB"),
                               QStringLiteral("archive.MDB-shm"), QStringLiteral("archive.MDB-wal"),
                               QStringLiteral("backup.tar")})
        std::abort();
    dw::fuzz::emptyFolder(dumpFolder);
    dw::fuzz::emptyFolder(messageFolder);
    store->clear();
    return 0;
}
