#include "backup/MessageParts.h"

#include "components/ArchiveExtractor.h"
#include "components/WavJoin.h"
#include "platform/PrintableText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace dw {

namespace {

// The message-body dump: it names every message, and is never a part of one.
const QString DumpName = QStringLiteral("tbl_BodyPart.data");

QString bareName(const QString& name)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

bool readInfo(const QString& path, AudioFileInfo& info)
{
    return readAudioInfo(QFile::encodeName(path).toStdString(), info);
}

} // namespace

bool isMessageMember(const QString& memberName, const QString& objectId)
{
    const QString bare = bareName(memberName);
    // An empty id never matches, although every name contains it. For example, "dir/ab12.wav"
    // matches id "AB12" because the comparison ignores case.
    return !objectId.isEmpty() && bare.contains(objectId, Qt::CaseInsensitive)
        && bare.compare(DumpName, Qt::CaseInsensitive) != 0;
}

void selectMessageMembers(ArchiveExtractor& archive, const QString& objectId)
{
    // The id is captured by value, so the filter keeps working after the caller's string is gone.
    archive.setMemberFilter(objectId, [objectId](const QString& name) { return isMessageMember(name, objectId); });
}

MessageParts messageParts(const QStringList& files)
{
    MessageParts parts;
    for (const QString& file : files) {
        AudioFileInfo info;
        // Any file readInfo cannot read goes to skipped by its bare name, never into the join.
        if (readInfo(file, info))
            parts.audio.append(file);
        else
            parts.skipped.append(QFileInfo(file).fileName());
    }
    // Case-insensitive and lexicographic: "part10" sorts before "Part2", since '1' is below '2'.
    // Names equal but for case keep their extraction order.
    std::stable_sort(parts.audio.begin(), parts.audio.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return parts;
}

bool isWavFile(const QString& path)
{
    AudioFileInfo info;
    return readInfo(path, info) && info.wav;
}

QString noAudioText(const QString& objectId)
{
    return objectId + QStringLiteral(" has no audio in this backup");
}

QString skippedFilesLine(const QString& objectId, const QStringList& skipped)
{
    return QStringLiteral("(warning) message %1: files carrying its id that are not audio were left out: %2")
        .arg(printable(objectId), printable(skipped.join(QStringLiteral(", "))));
}

QString attachmentProblem(const QString& file, const QStringList& parts)
{
    AudioFileInfo attached;
    // An empty path, an unreadable file or one that is not a WAV is refused before any part is
    // read.
    if (file.isEmpty() || !readInfo(file, attached) || !attached.wav)
        return QStringLiteral("the audio to attach is not a WAV file");
    double seconds = 0;
    for (const QString& part : parts) {
        AudioFileInfo info;
        if (!readInfo(part, info))
            return QStringLiteral("a part of the message cannot be read as audio: ") + QFileInfo(part).fileName();
        seconds += info.seconds();
    }
    // A resampled join may lose a few frames at each part's end, never more.
    if (attached.seconds() + 0.01 * double(parts.size()) < seconds)
        return QStringLiteral("the joined audio is shorter than the message's parts");
    return QString();
}

} // namespace dw
