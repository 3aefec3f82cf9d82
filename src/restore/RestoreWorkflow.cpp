#include "restore/RestoreWorkflow.h"

#include "components/ArchiveExtractor.h"
#include "components/MailSession.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Grid.h"
#include "platform/Processes.h"
#include "remote/DirectoryConnection.h"
#include "restore/QuotaChecks.h"
#include "restore/SmtpSubmission.h"
#include "store/ArchiveMemberIndex.h"
#include "support/Log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <optional>
#include <set>

namespace dw {

namespace {

// Each join waits at most this long for wavcat (its 5000 ms and the 200 ms pause after it in one).
constexpr int JoinTimeoutMs = 5200;

struct CaseInsensitiveLess {
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};

// A cell of the current row by column key; a cell that cannot be read gives an empty text or an
// unchecked flag.
class CurrentMessageRow {
public:
    explicit CurrentMessageRow(const Grid& grid) : m_grid(grid) {}

    QString text(const QString& key) const
    {
        QString value;
        runStep([&] { value = cell(Grid::CellText, key).toString(); }, [](const Failure&) {});
        return value;
    }
    bool checked(const QString& key) const
    {
        bool value = false;
        runStep([&] { value = cell(Grid::CellChecked, key).toInt() == 1; }, [](const Failure&) {});
        return value;
    }

private:
    QVariant cell(int selector, const QString& key) const
    {
        return m_grid.CellProperty(selector, m_grid.CurrentRow(), m_grid.ColumnIndexOfKey(key));
    }
    const Grid& m_grid;
};

// The grid's text of a date-time (its "yyyy-MM-dd HH:mm:ss" form, the date alone at midnight; ISO or
// the user's locale from elsewhere) as wall-clock time in the zone; the zero date-time
// (30 December 1899 00:00:00) when it cannot be read.
QDateTime arrivalTimeFromText(const QString& text, const QTimeZone& zone)
{
    const QString trimmed = text.trimmed();
    QDateTime parsed;
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd")})
        if (!parsed.isValid())
            parsed = QDateTime::fromString(trimmed, format);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat})
        if (!parsed.isValid())
            parsed = QLocale().toDateTime(trimmed, format);
    if (!parsed.isValid())
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0), zone);
    if (parsed.timeSpec() != Qt::LocalTime)
        return parsed.toTimeZone(zone); // the text named its own offset
    return QDateTime(parsed.date(), parsed.time(), zone);
}

// Joins the parts in sorted order into the compound file, a beep between two parts. A part that
// wavcat does not join in time is left out. Empty when the first part cannot be put in place: the
// compound file of an earlier restore must never go out as this message.
QString joinParts(AppContext& ctx, RestoreUi& ui, const QStringList& files)
{
    const std::multiset<QString, CaseInsensitiveLess> listSorted(files.begin(), files.end());

    const QString compound = ctx.folders().compoundMessage();
    if (QFileInfo::exists(compound)) {
        QFile::setPermissions(compound, QFile::permissions(compound) | QFileDevice::WriteOwner);
        QFile::remove(compound);
    }
    if (listSorted.empty() || !QFile::copy(*listSorted.begin(), compound))
        return QString();

    // Each join's output goes to a folder of this process alone.
    QTemporaryDir scratchFolder;
    const QString scratch = scratchFolder.filePath(QStringLiteral("compound2.wav"));
    const QString wavcat = ctx.folders().wavcatProgram();
    const QString beep = ctx.folders().beepFile();
    const int parts = static_cast<int>(listSorted.size());
    int index = 1;
    for (auto part = std::next(listSorted.begin()); part != listSorted.end(); ++part) {
        ++index;
        ui.progress(QStringLiteral("Joining audio part %1 of %2...").arg(index).arg(parts), index - 2, parts - 1);
        if (scratchFolder.isValid())
            ctx.processes->runAndWait(wavcat, {compound, beep, *part, scratch}, JoinTimeoutMs);
        if (QFileInfo::exists(scratch)) {
            QFile::remove(compound);
            QFile::rename(scratch, compound);
        }
    }
    return compound;
}

// Clears the progress feedback when the long part of the restore ends, however it ends.
struct ProgressScope {
    RestoreUi& ui;
    ~ProgressScope() { ui.progressDone(); }
};

// The message's audio out of the backup, its parts joined, and the send. Nothing when the backup
// holds no file of the message, or when its files could not all be extracted (problem says why);
// otherwise whether the server accepted the message.
std::optional<bool> extractJoinAndSend(AppContext& ctx, RestoreUi& ui, const CurrentMessageRow& row,
                                       const SubscriberChoice& target, const QString& objectId, const QTimeZone& zone,
                                       QString& problem)
{
    ui.progress(QStringLiteral("Extracting the message's audio from the backup..."), 0, 0);
    // Only the files this extraction wrote are the message: nothing else that sits in the folder.
    const ExtractedMessage extracted = extractMessageFiles(ctx.folders().messageFilesFolder(), ctx.BackupTarPath,
                                                           objectId, memberIndexOf(ctx.MessageStoreConnectString));
    problem = extracted.problem;
    if (extracted.count < 1 || !problem.isEmpty())
        return std::nullopt;

    SonaraMessage message;
    message.wavPath = extracted.count == 1 ? extracted.files.first() : joinParts(ctx, ui, extracted.files);
    message.recipientAddress = target.strSMTPAddress;
    message.recipientName = target.strDisplayName;
    // Read in this order, each from the current row as it is now.
    message.senderAddress = row.text(QStringLiteral("FromAddress"));
    message.subject = row.text(QStringLiteral("Subject"));
    message.callerNumber = row.text(QStringLiteral("CallerANI"));
    message.arrivalTime = arrivalTimeFromText(row.text(QStringLiteral("ArrivalTime")), zone);
    message.secure = row.checked(QStringLiteral("IsSecure"));
    message.urgent = row.checked(QStringLiteral("PriorityUrgent"));
    message.isPrivate = row.checked(QStringLiteral("SensitivityPrivate"));
    message.messageId = row.text(QStringLiteral("MessageID"));
    message.messageObjectId = objectId;
    // A restored message always arrives as new.
    message.read = false;
    ui.progress(QStringLiteral("Sending the message..."), 0, 0);
    return SendMessageToServer_Sonara(ctx, message);
}

// One line tells what became of the restore: sent, refused by the server (with its reply) or failed.
void logRestoreOutcome(AppContext& ctx, bool sent, const QString& target, const QString& objectId)
{
    const int reply = ctx.mailSession ? ctx.mailSession->lastReplyCode() : 0;
    const QString what = QStringLiteral(": message ") + objectId + QStringLiteral(" to ") + target;
    if (sent)
        ctx.log->WriteLogLine(QStringLiteral("[restore] sent") + what);
    else if (reply >= 400)
        ctx.log->WriteLogLine(QStringLiteral("(error) restore refused") + what + QStringLiteral(" (server reply %1)").arg(reply));
    else
        ctx.log->WriteLogLine(QStringLiteral("(error) restore failed") + what);
}

} // namespace

void cmdRestoreMessages_Click(AppContext& ctx, const Grid& gridMessages, RestoreUi& ui, const QTimeZone& zone)
{
    Dialogs& dialogs = *ctx.dialogs;
    if (gridMessages.CurrentRow() < 1) {
        dialogs.message(QStringLiteral("You must select a message to restore first"));
        return;
    }
    const CurrentMessageRow row(gridMessages);
    const QString objectId = row.text(QStringLiteral("MessageObjectID"));
    if (objectId.size() < 10) {
        dialogs.message(QStringLiteral("Invalid message objectID value found for that message:") + objectId);
        return;
    }

    if (!ctx.cnRemoteDB || !ctx.cnRemoteDB->isOpen()) {
        ui.showLogin();
        if (!ctx.cnRemoteDB || !ctx.cnRemoteDB->isOpen())
            return;
    }
    if (!InitMessageConnection(ctx))
        return;
    const SubscriberChoice target = ui.searchForSubscriber(QStringLiteral("Select Subscriber as a Recipient"));
    if (target.bCancelHit)
        return;

    QString mailDatabase;
    QString mailboxId;
    GetQuotasForUsersMailbox(ctx, target.strObjectID, mailDatabase, mailboxId);
    if (mailDatabase.isEmpty() || mailboxId.isEmpty()) {
        dialogs.message(QStringLiteral(
            "Could not fetch target subscriber's mailbox information.  Make sure the user is fully functional on "
            "the Convox server and try again or select a different target user."));
        return;
    }
    if (bIsMailboxOverReceiveQuota(ctx, mailboxId, mailDatabase)) {
        dialogs.message(QStringLiteral(
            "The selected target users mailbox is over quota.  Please adjust the quota for this user, delete some "
            "messages or select a different target user."));
        return;
    }

    std::optional<bool> sent;
    QString problem;
    {
        ProgressScope scope{ui};
        BoxesEndProgress progressGoesFirst(ctx.dialogs, [&ui] { ui.progressDone(); });
        sent = extractJoinAndSend(ctx, ui, row, target, objectId, zone, problem);
    }
    logRestoreOutcome(ctx, sent.value_or(false), target.strSMTPAddress, objectId);
    if (!problem.isEmpty())
        dialogs.message(QStringLiteral("The message's audio could not be taken out of the backup, so nothing was sent: ")
                        + problem);
    else if (!sent)
        dialogs.message(QStringLiteral("No WAV files found in the tar file for that message."));
    else
        dialogs.message(*sent ? QStringLiteral("Message sent")
                              : QStringLiteral("There was a problem sending the message - check the log file for details"));
}

} // namespace dw
