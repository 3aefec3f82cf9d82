/*
 * Asks which messages to export, whether to add .eml files and into which folder, then runs the
 * export under a progress window that can be cancelled and reports the outcome.
 * exportMessagesWithDialog reads the last folder from the settings, shows ExportDialog and stores
 * the folder chosen. It then reads the chosen ids' messages from the message store and hands them,
 * with the folder made absolute, to exportWithProgress. exportWithProgress holds the work lock
 * only while messages are written, so the outcome box and the offer to open the folder come after
 * the lock is released. ProgressWindow adapts a QProgressDialog to ExportProgress: each report of
 * progress moves the bar and answers whether the user has pressed Cancel.
 */
#include "shell/ExportDialog.h"

#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Processes.h"
#include "store/MessageStoreReader.h"
#include "platform/WorkLock.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace dw {

namespace {

// Settings key of the last folder exported into. It is read as the dialog's starting folder and
// written after each accepted dialog.
const QString ExportFolderKey = QStringLiteral("Export/Folder");

class ProgressWindow : public ExportProgress {
public:
    ProgressWindow(QWidget* parent, int total)
        : m_window(QStringLiteral("Exporting messages..."), QStringLiteral("Cancel"), 0, total, parent)
    {
        // Window modal: only the parent window is blocked while the export runs.
        m_window.setWindowModality(Qt::WindowModal);
        // QProgressDialog shows itself only once the work has lasted 300 ms, so a short export
        // shows no window at all.
        m_window.setMinimumDuration(300);
        m_window.setValue(0);
    }
    // Called as messages are written. For done 3 of total 10 it reads "Exported 3 of 10
    // messages..." and moves the bar to 3. It returns false once Cancel has been pressed.
    bool exported(int done, int total) override
    {
        m_window.setLabelText(QStringLiteral("Exported %1 of %2 messages...").arg(done).arg(total));
        m_window.setValue(done);
        return !m_window.wasCanceled();
    }

private:
    QProgressDialog m_window;
};

// One line per fact, joined by newlines. First comes the count, in the singular wording only for
// exactly 1. Then the cancel note, the messages without audio as a count and a comma-joined id
// list, a line per failed message, and the error that stopped the export. For example, 2 exported
// with no audio for ids a and b gives "2 messages exported to F." and then "The backup holds no
// audio for 2 message(s): a, b."
QString outcomeText(const ExportOutcome& outcome, const QString& folder)
{
    QStringList lines;
    lines << (outcome.exported == 1 ? QStringLiteral("1 message exported to %1.").arg(folder)
                                    : QStringLiteral("%1 messages exported to %2.").arg(outcome.exported).arg(folder));
    if (outcome.cancelled)
        lines << QStringLiteral("The export was cancelled; messages.csv lists what was written.");
    if (!outcome.withoutAudio.isEmpty())
        lines << QStringLiteral("The backup holds no audio for %1 message(s): %2.")
                     .arg(outcome.withoutAudio.size())
                     .arg(outcome.withoutAudio.join(QStringLiteral(", ")));
    for (const ExportFailure& failure : outcome.failed)
        lines << QStringLiteral("Message %1 was not written: %2").arg(failure.objectId, failure.reason);
    if (!outcome.error.isEmpty())
        lines << QStringLiteral("The export stopped: %1").arg(outcome.error);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ExportDialog::ExportDialog(int selectedCount, int listedCount, const QString& owner, const QString& initialFolder,
                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportMessages"));
    setWindowTitle(QStringLiteral("Export messages"));
    optSelected = new QRadioButton(QStringLiteral("The &selected message(s) (%1)").arg(selectedCount), this);
    optSelected->setObjectName(QStringLiteral("optSelected"));
    // With no selection the "selected" choice is disabled, and the check goes to the listed choice
    // instead, so the checked option is always an enabled one.
    optSelected->setEnabled(selectedCount > 0);
    optListed = new QRadioButton(QStringLiteral("&All %1 messages listed for %2").arg(listedCount).arg(owner), this);
    optListed->setObjectName(QStringLiteral("optListed"));
    (selectedCount > 0 ? optSelected : optListed)->setChecked(true);
    chkEml = new QCheckBox(QStringLiteral("Also write each message as an .&eml file"), this);
    chkEml->setObjectName(QStringLiteral("chkEml"));
    txtFolder = new QLineEdit(initialFolder, this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("E&xport"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(txtFolder, 1);
    folderRow->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(optSelected);
    layout->addWidget(optListed);
    layout->addWidget(chkEml);
    auto* form = new QFormLayout;
    auto* folderLabel = new QLabel(QStringLiteral("&Folder:"), this);
    folderLabel->setBuddy(txtFolder);
    form->addRow(folderLabel, folderRow);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // 520 pixels wide, as tall as the layout needs.
    resize(520, sizeHint().height());

    // An empty result means the folder dialog was cancelled; the folder already typed stays.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Export into folder"), txtFolder->text());
        if (!chosen.isEmpty())
            txtFolder->setText(chosen);
    });
    // Export with a blank folder (blank after trimming) does nothing: the dialog stays open
    // instead of accepting without a folder.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!folder().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool ExportDialog::selectedOnly() const
{
    return optSelected->isChecked();
}

bool ExportDialog::withEml() const
{
    return chkEml->isChecked();
}

// Trimmed, so whitespace alone counts as no folder.
QString ExportDialog::folder() const
{
    return txtFolder->text().trimmed();
}

// Nothing runs, and nothing is shown from here, when holdWorkLock gives no lock.
void exportWithProgress(AppContext& ctx, QWidget* parent, const std::vector<StoredMessage>& messages,
                        const ExportOptions& options)
{
    std::unique_ptr<WorkLock> lock = holdWorkLock(ctx, QStringLiteral("exporting messages"));
    if (!lock)
        return;
    ExportOutcome outcome;
    {
        // Scoped so the progress window is destroyed, and so closed, before the outcome box
        // appears.
        ProgressWindow progress(parent, int(messages.size()));
        outcome = exportMessages(backupAudioSource(ctx), options, messages, &progress);
    }
    lock.reset(); // not while the user reads the outcome
    const QString text = outcomeText(outcome, QDir::toNativeSeparators(options.folder));
    // Nothing was written, so a plain box appears with no offer to open the folder.
    if (outcome.exported == 0) {
        ctx.dialogs->message(text);
        return;
    }
    // The folder is opened only on Yes. If the desktop cannot open it, a second box gives its
    // path.
    if (ctx.dialogs->message(text + QStringLiteral("\n\nOpen the folder?"), MsgButtons::YesNo) == MsgAnswer::Yes &&
        !ctx.processes->openWithDesktop(QUrl::fromLocalFile(options.folder)))
        ctx.dialogs->message(QStringLiteral("The exported files are in this folder, which could not be opened: ") +
                             QDir::toNativeSeparators(options.folder));
}

void exportMessagesWithDialog(AppContext& ctx, QWidget* parent, const QStringList& selected, const QStringList& listed,
                              const QString& listedFor)
{
    // Without a remembered folder, the dialog starts at the home folder.
    const QString lastFolder = ctx.settings()->value(ExportFolderKey, QDir::homePath()).toString();
    ExportDialog dialog(int(selected.size()), int(listed.size()), listedFor, lastFolder, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stored as accepted, before the store is read, so the folder is remembered even when reading
    // then fails.
    ctx.settings()->setValue(ExportFolderKey, dialog.folder());

    std::vector<StoredMessage> messages;
    // A store that cannot be read ends the flow with one box; nothing is exported and no lock is
    // taken.
    try {
        messages = MessageStoreReader(ctx.MessageStoreConnectString).messagesWithIds(dialog.selectedOnly() ? selected : listed);
    } catch (const Failure& failure) {
        ctx.dialogs->message(QStringLiteral("The message store could not be read: %1").arg(failure.description()));
        return;
    }
    ExportOptions options;
    // A relative folder is resolved against the current directory, so the outcome and the "open
    // the folder" step use the same full path.
    options.folder = QDir(dialog.folder()).absolutePath();
    options.eml = dialog.withEml();
    exportWithProgress(ctx, parent, messages, options);
}

} // namespace dw
