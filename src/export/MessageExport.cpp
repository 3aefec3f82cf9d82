#include "export/MessageExport.h"

#include "components/MailDate.h"
#include "components/MimeMessage.h"
#include "components/WavJoin.h"
#include "mail/OutgoingMessage.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <stdexcept>

#include <unistd.h>

namespace dw {

namespace {

const QString CsvName = QStringLiteral("messages.csv");
// In the export's scratch folder: a message's files, and its parts joined.
const QString PartsFolder = QStringLiteral("parts");
const QString CompoundName = QStringLiteral("CompoundMessageOutput.wav");

// Letters, digits, "+" and "-" stay; anything else a file name could trip over becomes "_".
QString nameSafe(const QString& text)
{
    QString safe;
    for (const QChar c : text)
        safe.append((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('+') || c == QLatin1Char('-')
                        ? c
                        : QLatin1Char('_'));
    return safe;
}

// A cell a spreadsheet would take for a formula (=, +, -, @) or whose first character it would drop
// (tab, CR) starts with an apostrophe, so a stored sender name such as "=HYPERLINK(...)" stays text.
QString csvField(const QString& text)
{
    static const QString FormulaStarts = QStringLiteral("=+-@\t\r");
    const QString value = !text.isEmpty() && FormulaStarts.contains(text.front()) ? QLatin1Char('\'') + text : text;
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')) &&
        !value.contains(QLatin1Char('\r')))
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("True") : QStringLiteral("False");
}

// One message and the names it gets in the folder.
struct Planned {
    const StoredMessage* message;
    QString stem;
};

std::vector<Planned> plan(const std::vector<StoredMessage>& messages)
{
    std::vector<Planned> planned;
    QSet<QString> taken;
    for (const StoredMessage& m : messages) {
        const QString base = exportFileStem(m);
        QString stem = base;
        for (int n = 2; taken.contains(stem.toLower()); ++n)
            stem = base + QStringLiteral("_%1").arg(n);
        taken.insert(stem.toLower());
        planned.push_back({&m, stem});
    }
    return planned;
}

// The message's audio as a restore sends it: its only part unchanged, or its parts joined into
// "CompoundMessageOutput.wav" (the restore's name for it). Empty when the backup holds none of its files.
QString messageAudio(const BackupAudioSource& source, const StoredMessage& m, const QDir& scratch)
{
    const QStringList parts = extractMessageParts(source, m.MessageObjectID, scratch.filePath(PartsFolder));
    if (parts.size() <= 1)
        return parts.value(0);
    const QString compound = scratch.filePath(CompoundName);
    joinWavFiles(joinInputs(source, parts), QFile::encodeName(compound).toStdString());
    return compound;
}

void writeNewFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw std::runtime_error(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()).toStdString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, reason).toStdString());
    }
}

// The scratch file under a new name in the folder (never one that is taken): a second name for the
// same file where both are on one file system, so its bytes are written once; a copy elsewhere.
void placeNewFile(const QString& scratchFile, const QString& path)
{
    if (::link(QFile::encodeName(scratchFile).constData(), QFile::encodeName(path).constData()) == 0)
        return;
    if (errno == EEXIST)
        throw std::runtime_error(QStringLiteral("cannot create %1: it already exists").arg(path).toStdString());
    QFile file(scratchFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1").arg(scratchFile).toStdString());
    writeNewFile(path, file.readAll());
}

// What the restore would submit to the owner's own mailbox, for a mail program: the Date in the
// standard form with its offset (the server's own form is for the server), and the audio attached
// under the exported WAV's name.
QByteArray emlOf(const StoredMessage& m, const QString& wavPath, const QTimeZone& zone)
{
    const SonaraMessage message = outgoingMessage(m, m.ToAddress, m.ToDisplayName, wavPath, zone);
    MimeMessage mime;
    if (!buildSonaraMessage(message, mime)) {
        const QString problem = addressProblem(message);
        throw std::runtime_error((problem.isEmpty() ? mime.lastError() : problem).toStdString());
    }
    mime.setHeader(QStringLiteral("Date"), mailDateText(message.arrivalTime));
    return mime.toBytes();
}

} // namespace

QString exportFileStem(const StoredMessage& m)
{
    // The caller and the id are cut so that a name, with a number against a clash and its extension,
    // stays far below the 255 bytes of the common file systems (and the 143 of an encrypted home).
    constexpr int CallerLength = 40;
    constexpr int IdLength = 32;
    const QString caller = nameSafe(m.CallerANI.trimmed()).left(CallerLength);
    return m.ArrivalTime.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QLatin1Char('_') +
           (caller.isEmpty() ? QStringLiteral("unknown") : caller) + QLatin1Char('_') +
           nameSafe(m.MessageObjectID).left(IdLength);
}

ExportOutcome exportMessages(const BackupAudioSource& source, const ExportOptions& options,
                             const std::vector<StoredMessage>& messages, ExportProgress* progress)
{
    ExportOutcome outcome;
    // A folder named for the export (typed in the box, or given on the command line) is made.
    const QDir folder(options.folder);
    if (!folder.exists() && !QDir().mkpath(options.folder)) {
        outcome.error = QStringLiteral("The folder %1 does not exist and could not be made.").arg(options.folder);
        return outcome;
    }
    const std::vector<Planned> planned = plan(messages);
    // Every name is checked before anything is written, so an export either fits beside what is
    // there or leaves the folder as it was.
    QStringList names{CsvName};
    for (const Planned& p : planned) {
        names << p.stem + QStringLiteral(".wav");
        if (options.eml)
            names << p.stem + QStringLiteral(".eml");
    }
    for (const QString& name : names)
        if (QFileInfo::exists(folder.filePath(name))) {
            outcome.error = QStringLiteral("%1 already exists in %2; nothing was exported. Choose another folder "
                                           "or move the file away.")
                                .arg(name, options.folder);
            return outcome;
        }

    QString csv = csvLine({QStringLiteral("Owner"), QStringLiteral("Arrival Time"), QStringLiteral("Arrival Time (UTC)"),
                           QStringLiteral("Sender Address"), QStringLiteral("Sender Name"), QStringLiteral("Caller ANI"),
                           QStringLiteral("Subject"), QStringLiteral("Read"), QStringLiteral("Urgent"),
                           QStringLiteral("Private"), QStringLiteral("Secure"), QStringLiteral("MessageObjectID"),
                           QStringLiteral("WAV File"), QStringLiteral("EML File")});
    // The messages' files are found through one index for the whole export, and pass one message at
    // a time through one scratch folder.
    QStringList objectIds;
    for (const Planned& p : planned)
        objectIds << p.message->MessageObjectID;
    const BackupAudioSource batch = withBatchIndex(source, objectIds);
    QTemporaryDir scratchFolder;
    const QDir scratch(scratchFolder.path());
    int done = 0;
    for (const Planned& p : planned) {
        const StoredMessage& m = *p.message;
        // A file that was not written is named by the reason in its column.
        QString wavCell;
        QString emlCell;
        try {
            if (!scratchFolder.isValid())
                throw std::runtime_error("cannot make a temporary folder: " + scratchFolder.errorString().toStdString());
            const QString audio = messageAudio(batch, m, scratch);
            if (audio.isEmpty()) {
                outcome.withoutAudio << m.MessageObjectID;
            } else {
                const QString wavName = p.stem + QStringLiteral(".wav");
                placeNewFile(audio, folder.filePath(wavName));
                outcome.files << wavName;
                wavCell = wavName;
                ++outcome.exported;
                if (options.eml) {
                    const QString emlName = p.stem + QStringLiteral(".eml");
                    writeNewFile(folder.filePath(emlName), emlOf(m, folder.filePath(wavName), options.zone));
                    outcome.files << emlName;
                    emlCell = emlName;
                }
            }
        } catch (const std::exception& e) {
            const QString reason = QString::fromStdString(e.what());
            outcome.failed.push_back({m.MessageObjectID, reason});
            (wavCell.isEmpty() ? wavCell : emlCell) = QStringLiteral("not written: ") + reason;
        }
        // The message's files go, the folders stay for the next one.
        if (scratchFolder.isValid()) {
            PrepareFolder(scratch.filePath(PartsFolder), true);
            QFile::remove(scratch.filePath(CompoundName));
        }
        const QDateTime local(m.ArrivalTime.date(), m.ArrivalTime.time(), options.zone);
        csv += csvLine({m.ToAddress, m.ArrivalTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                        local.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), m.FromAddress,
                        m.FromDisplayName, m.CallerANI, m.Subject, flagText(m.Read), flagText(m.PriorityUrgent),
                        flagText(m.SensitivityPrivate), flagText(m.IsSecure), m.MessageObjectID, wavCell, emlCell});
        ++done;
        if (progress && !progress->exported(done, int(planned.size())) && done < int(planned.size())) {
            outcome.cancelled = true;
            break;
        }
    }
    // The list is written however the export ended, so what is in the folder is always described.
    try {
        // With a byte-order mark, spreadsheet programs read it as UTF-8 and show accents.
        writeNewFile(folder.filePath(CsvName), QByteArrayLiteral("\xEF\xBB\xBF") + csv.toUtf8());
        outcome.files << CsvName;
    } catch (const std::exception& e) {
        if (outcome.error.isEmpty())
            outcome.error = QString::fromStdString(e.what());
    }
    return outcome;
}

} // namespace dw
