#include "import/BackupLoader.h"

#include "components/ArchiveExtractor.h"
#include "import/MessageParser.h"
#include "import/MessageStore.h"
#include "import/ProgressWindow.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "support/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace dw {

namespace {

const QString DumpName = QStringLiteral("tbl_BodyPart.data");

// The main window takes no input while an import runs, and takes it again however the import ends.
class DisabledWhileImporting {
public:
    explicit DisabledWhileImporting(QWidget* window) : m_window(window)
    {
        if (m_window)
            m_window->setEnabled(false);
    }
    ~DisabledWhileImporting()
    {
        if (m_window)
            m_window->setEnabled(true);
    }
    DisabledWhileImporting(const DisabledWhileImporting&) = delete;
    DisabledWhileImporting& operator=(const DisabledWhileImporting&) = delete;

private:
    QWidget* m_window;
};

// The extracted dump: its member name may be in any letter case.
QString extractedDump(const QString& folder)
{
    const QString exact = folder + QLatin1Char('/') + DumpName;
    if (QFile::exists(exact))
        return exact;
    const QStringList found = QDir(folder).entryList({DumpName}, QDir::Files); // case-insensitive filter
    return found.isEmpty() ? exact : folder + QLatin1Char('/') + found.first();
}

void openOwners(const AppContext& ctx, MainFormState& form)
{
    if (!form.rsUsers.isOpen())
        form.rsUsers = SqliteDb(ctx.MessageStoreConnectString)
                           .query(QStringLiteral("SELECT Alias, DisplayName, SMTPAddress FROM Users"));
}

} // namespace

QString importSummaryText(double totalMessages, int recordCount)
{
    return QString::number(qint64(totalMessages)) + QStringLiteral(" total messages found in backup, ")
         + QString::number(recordCount) + QStringLiteral(" records read from the TAR file.");
}

void ReadBodyPartFile(AppContext& ctx, MainFormState& form, const QString& tarPath, int& recordCount,
                      DumpProgress* progress, const QTimeZone& zone)
{
    recordCount = 0;
    const QString folder = ctx.appPath(QStringLiteral("TempTAR"));
    PrepareFolder(folder, true);

    ArchiveExtractor archive;
    archive.setExtractionFolder(folder);
    archive.setOption(1);
    archive.setPattern(QStringLiteral("*tbl_bodypart.data"));
    // The scan that finds the dump also records where every member lies, for the later extractions.
    archive.setMemberIndexStore(ctx.MessageStoreConnectString);
    // Taking a large dump out of the backup takes a while: the bar follows it too.
    if (progress)
        archive.setProgress([progress](qint64 done, qint64 total) { progress->bytesRead(done, total); });
    if (archive.extract(tarPath) < 1) {
        ctx.dialogs->message(QStringLiteral(
            "No tbl_BodyPart.data file found in that TAR file - make sure you select a TAR file created for "
            "message backups by the Quorvel process."));
        return;
    }

    QFile dump(extractedDump(folder));
    if (!dump.open(QIODevice::ReadOnly)) {
        ctx.dialogs->message(QStringLiteral("The extracted tbl_BodyPart.data file could not be opened: ")
                             + dump.errorString());
        return;
    }
    std::optional<Failure> storeFailure;
    runStep([&] {
        MessageStoreWriter store(ctx.MessageStoreConnectString);
        ImportTarget target{store, zone, form.TotalMessages};
        recordCount = readBodyPartDump(dump, [&](QByteArrayView text) {
            // A store that cannot be written ends the import; what was stored before stays.
            if (!storeFailure)
                runStep([&] { ParseMessageRecord(target, text); }, [&](const Failure& f) { storeFailure = f; });
            return !storeFailure;
        }, progress);
        store.commit();
    }, [&](const Failure& f) {
        // The first failure is the cause; a commit refused after it only repeats it.
        if (!storeFailure)
            storeFailure = f;
    });
    // A failed write can take its whole open batch with it: the summary counts the rows the store holds.
    runStep([&] { form.TotalMessages = countStoredMessages(ctx.MessageStoreConnectString); }, [](const Failure&) {});
    if (storeFailure)
        ctx.dialogs->message(QStringLiteral("The message store could not be written (") + storeFailure->description()
                             + QStringLiteral("). It keeps the messages stored before this happened."));
}

int importBackup(AppContext& ctx, MainFormState& form, const QString& tarPath, DumpProgress* progress,
                 const QTimeZone& zone)
{
    // Without a fresh store the dump would be read into the store of the backup opened before. The
    // backup path goes with its store: Extract and Restore must not read a backup the grids do not show.
    if (!StartNewMessageFile(ctx, QFileInfo(tarPath).fileName()))
        return 0;
    ctx.BackupTarPath = tarPath;
    ctx.settings()->setValue(QLatin1String(LastBackupPathKey), tarPath);
    int recordCount = 0;
    ReadBodyPartFile(ctx, form, tarPath, recordCount, progress, zone);
    runStep([&] { openOwners(ctx, form); }, [](const Failure&) {});
    return recordCount;
}

void ConnectToTARFile(AppContext& ctx, MainFormState& form, QWidget* mainWindow, const QTimeZone& zone)
{
    QString chosen;
    runStep([&] {
        if (form.LastFolder.isEmpty())
            form.LastFolder = ctx.settings()
                                  ->value(QStringLiteral("ApplicationSettings/LastFolderPath"), ctx.appFolder)
                                  .toString();
        chosen = ctx.dialogs->openFile({QStringLiteral("Select Quorvel backup file to view"), form.LastFolder,
                                        QStringLiteral("Quorvel Backup TAR files | *.tar")});
    }, [&](const Failure& failure) {
        ctx.dialogs->message(numberedReport(QStringLiteral("Error "), failure, QStringLiteral("ConnectToTARFile"),
                                            OwnerKind::Form, QStringLiteral("frmMain")));
    });
    if (chosen.size() < 3)
        return;

    DisabledWhileImporting disabled(mainWindow);
    frmSplash splash;
    splash.showTopmost();
    BoxesEndProgress splashGoesFirst(ctx.dialogs, [&splash] { splash.hide(); });
    form.LastFolder = QFileInfo(chosen).absolutePath();
    const int recordCount = importBackup(ctx, form, chosen, &splash, zone);
    if (recordCount > 0)
        ctx.dialogs->message(importSummaryText(form.TotalMessages, recordCount));
    splash.hide();
    ctx.settings()->setValue(QStringLiteral("ApplicationSettings/LastFolderPath"), form.LastFolder);
}

} // namespace dw
