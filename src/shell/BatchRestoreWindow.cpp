/*
 * Adds batch restore to the main window. A menu offers two entries: the selected rows of the
 * message grid, or every stored message of the current subscriber. restore asks once for
 * confirmation, runs chooseRestoreDestination once for the whole batch, and builds a BatchPlan
 * under the work lock. It then asks how to treat messages the journal already knows and runs the
 * batch under the lock again. A progress window serves as the BatchObserver for that run. Message
 * rows are tinted from the restore journal after each batch and after rows are inserted into the
 * grid.
 */
#include "shell/BatchRestoreWindow.h"

#include "components/MailSession.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"
#include "platform/Dialogs.h"
#include "shell/TableGrid.h"
#include "platform/GridModel.h"
#include "platform/WaitCursor.h"
#include "platform/WorkLock.h"
#include "restore/BatchRestore.h"
#include "shell/QtRestoreUi.h"
#include "restore/RestoreWorkflow.h"
#include "store/RestoreJournal.h"
#include "platform/ErrorReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTableView>
#include <QTimer>

namespace dw {

namespace {

const QColor RestoredTint(0xDD, 0xF0, 0xDD);
// A message an earlier run was handing to the server when it ended.
const QColor UncertainTint(0xFA, 0xE3, 0xB4);

// Progress of a batch: "n of N", the current message, a bar and Cancel.
class BatchProgressWindow : public BatchObserver {
public:
    // The range is the message count, and starting sets the value to a message's index before that
    // message is handled.
    BatchProgressWindow(QWidget* parent, int count) : m_dialog(parent)
    {
        m_dialog.setWindowTitle(QStringLiteral("Restoring messages"));
        m_dialog.setCancelButtonText(QStringLiteral("&Cancel"));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(0);
        // With auto reset and auto close off, the window stays up when the value reaches the
        // maximum.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setRange(0, count);
        m_dialog.setMinimumWidth(420);
        // Cancel lets the message in flight finish.
        QObject::connect(&m_dialog, &QProgressDialog::canceled, &m_dialog, [this] {
            m_cancelled = true;
            // The note is appended to whatever label is showing at the moment of the click.
            m_dialog.setLabelText(m_dialog.labelText() + QStringLiteral("\nStopping after this message..."));
        });
        m_dialog.show();
    }
    void starting(int index, int count, const StoredMessage& message) override
    {
        // Example: the first of three messages shows "1 of 3" while the bar stands at 0 of 3.
        m_dialog.setValue(index);
        m_dialog.setLabelText(QStringLiteral("%1 of %2: %3\n%4  %5")
                                  .arg(index + 1)
                                  .arg(count)
                                  .arg(message.Subject.isEmpty() ? QStringLiteral("(no subject)") : message.Subject,
                                       QLocale().toString(message.ArrivalTime, QLocale::ShortFormat), message.MessageObjectID));
        QCoreApplication::processEvents();
    }
    bool cancelRequested() override
    {
        // Processing events here lets a Cancel click reach the canceled handler before the flag is
        // read.
        QCoreApplication::processEvents();
        return m_cancelled;
    }

private:
    QProgressDialog m_dialog;
    bool m_cancelled = false;
};

QString sizeText(qint64 bytes)
{
    // The traditional format counts in steps of 1024 with one decimal, so 1572864 bytes reads as
    // 1.5 MB.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString ownerCell(const Grid& owners, const char* key)
{
    const int row = owners.CurrentRow();
    // A row number below 1 means no subscriber row is current, which gives an empty text.
    return row >= 1 ? owners.CellProperty(Grid::CellText, row, owners.ColumnIndexOfKey(QLatin1String(key))).toString().trimmed()
                    : QString();
}

} // namespace

BatchRestoreWindow::BatchRestoreWindow(AppContext& ctx, QMainWindow* window, TableGrid& gridMessages,
                                       Grid& gridSubscribers)
    : QObject(window), m_ctx(ctx), m_window(window), m_gridMessages(gridMessages), m_gridSubscribers(gridSubscribers)
{
    QTableView* table = gridMessages.view();
    // Ctrl and Shift pick several rows; the current row is still the one the buttons work on.
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Between the window's own menus and Help; Alt+R stays the Restore button's.
    QMenu* menu = new QMenu(QStringLiteral("Ba&tch restore"), window);
    menu->setObjectName(QStringLiteral("mnuBatchRestore"));
    const QList<QAction*> menus = window->menuBar()->actions();
    // insertMenu places the new menu before the last existing one; with no menus yet, the null
    // pointer appends it.
    window->menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), menu);
    mnuRestoreSelected = menu->addAction(QStringLiteral("Restore &selected messages\u2026"), this,
                                         &BatchRestoreWindow::restoreSelectedMessages);
    mnuRestoreSelected->setObjectName(QStringLiteral("mnuRestoreSelected"));
    mnuRestoreOwner = menu->addAction(QStringLiteral("Restore &all messages of this owner\u2026"), this,
                                      &BatchRestoreWindow::restoreAllMessagesOfOwner);
    mnuRestoreOwner->setObjectName(QStringLiteral("mnuRestoreOwner"));

    // The grid may be refilled row by row: mark once the fill is over.
    connect(gridMessages.model(), &QAbstractItemModel::rowsInserted, this, &BatchRestoreWindow::scheduleMarks);
}

void BatchRestoreWindow::scheduleMarks()
{
    // Several rowsInserted signals during one fill lead to a single queued marking.
    if (m_markPending)
        return;
    m_markPending = true;
    // A zero-delay timer runs once control is back in the event loop, after the current run of
    // insertions.
    QTimer::singleShot(0, this, [this] {
        // Cleared before marking, so an insertion made during the marking schedules another pass.
        m_markPending = false;
        markRestoredRows();
    });
}

void BatchRestoreWindow::markRestoredRows()
{
    const int idColumn = m_gridMessages.ColumnIndexOfKey(QStringLiteral("MessageObjectID"));
    // Without the id column or a journal file, nothing is read and the grid's existing marks are
    // left as they are.
    if (idColumn < 0 || !QFileInfo::exists(RestoreJournal::pathFor(m_ctx)))
        return;
    QHash<QString, JournalEntry> restored, uncertain;
    try {
        RestoreJournal journal(RestoreJournal::pathFor(m_ctx));
        restored = journal.latestOfAll();
        uncertain = journal.uncertainOfAll();
    } catch (const Failure&) {
        return; // marks are a help, not a must
    }
    // Rows are marked by their object id as they come into view; an uncertain restore outweighs an
    // earlier one that went through.
    QHash<QString, GridModel::RowMark> marks;
    const auto when = [](const JournalEntry& entry) {
        return QLocale().toString(entry.restoredAt.toLocalTime(), QLocale::ShortFormat);
    };
    for (const JournalEntry& entry : std::as_const(restored))
        marks.insert(entry.messageObjectId,
                     {QStringLiteral("Restored to %1 on %2, %3").arg(entry.targetAddress, entry.server, when(entry)),
                      RestoredTint});
    // These are inserted after the restored entries, and QHash::insert replaces an existing key,
    // so an id in both lists keeps the uncertain mark.
    for (const JournalEntry& entry : std::as_const(uncertain))
        marks.insert(entry.messageObjectId,
                     {QStringLiteral("Uncertain: a run ended while sending it to %1 on %2, %3; it may have arrived")
                          .arg(entry.targetAddress, entry.server, when(entry)),
                      UncertainTint});
    // The marks are keyed by object id and matched against the id column.
    m_gridMessages.model()->setRowMarks(idColumn, marks);
}

void BatchRestoreWindow::restoreSelectedMessages()
{
    const int idColumn = m_gridMessages.ColumnIndexOfKey(QStringLiteral("MessageObjectID"));
    QStringList ids;
    // Every selected row counts, not only the current one.
    for (const int row : m_gridMessages.SelectedRows())
        ids.append(m_gridMessages.CellProperty(Grid::CellText, row, idColumn).toString());
    if (ids.isEmpty()) {
        m_ctx.dialogs->message(QStringLiteral("Select the messages to restore first (Ctrl or Shift and click)."));
        return;
    }
    std::vector<StoredMessage> messages;
    try {
        // Messages are read from the store open in the main window and looked up by the collected
        // ids.
        messages = MessageStoreReader(m_ctx.MessageStoreConnectString).messagesWithIds(ids);
    } catch (const Failure& failure) {
        m_ctx.dialogs->message(QStringLiteral("The message store cannot be read: ") + failure.description());
        return;
    }
    // The owner named in the question comes from the subscriber grid's current row.
    restore(messages, batchIntentText(int(messages.size()), false, ownerCell(m_gridSubscribers, "DisplayName"),
                                      ownerCell(m_gridSubscribers, "SMTPAddress")));
}

void BatchRestoreWindow::restoreAllMessagesOfOwner()
{
    QString owner;
    if (m_gridSubscribers.CurrentRow() >= 1)
        owner = m_gridSubscribers
                    .CellProperty(Grid::CellText, m_gridSubscribers.CurrentRow(),
                                  m_gridSubscribers.ColumnIndexOfKey(QStringLiteral("SMTPAddress")))
                    .toString();
    std::vector<StoredMessage> messages;
    try {
        // With no current subscriber row, the store is not read, and the empty list leads to the
        // message below.
        if (!owner.isEmpty())
            messages = MessageStoreReader(m_ctx.MessageStoreConnectString).storedMessagesOf(owner, MessageOrder::Arrival);
    } catch (const Failure& failure) {
        m_ctx.dialogs->message(QStringLiteral("The message store cannot be read: ") + failure.description());
        return;
    }
    if (messages.empty()) {
        m_ctx.dialogs->message(QStringLiteral("The selected owner has no messages to restore."));
        return;
    }
    restore(messages, batchIntentText(int(messages.size()), true, ownerCell(m_gridSubscribers, "DisplayName"), owner));
}

// Example: count 3 with wholeOwner true, an empty name and address A gives "Restore all 3 messages
// of A?" and then the note on the next steps; with a name N, the owner reads "N (A)".
QString BatchRestoreWindow::batchIntentText(int count, bool wholeOwner, const QString& ownerName,
                                            const QString& ownerAddress)
{
    const QString number = QLocale().toString(count);
    const QString messages = count == 1 ? QStringLiteral("message") : QStringLiteral("messages");
    const QString which = wholeOwner ? QStringLiteral("all %1 %2").arg(number, messages)
                                     : QStringLiteral("%1 selected %2").arg(number, messages);
    const QString owner = ownerName.isEmpty() ? ownerAddress : QStringLiteral("%1 (%2)").arg(ownerName, ownerAddress);
    return QStringLiteral("Restore %1 of %2?\n\nNext come the login to the server (unless you are logged in), "
                          "the target subscriber and a last confirmation before anything is sent.")
        .arg(which, owner);
}

void BatchRestoreWindow::restore(const std::vector<StoredMessage>& messages, const QString& intent)
{
    Dialogs& dialogs = *m_ctx.dialogs;
    // What the batch is about comes first: the login and the target search follow only if it is wanted.
    if (dialogs.message(intent, MsgButtons::OkCancel) != MsgAnswer::Ok)
        return;
    QtRestoreUi windowUi(m_ctx, m_window);
    // When m_ui is set, as a test sets it, its dialogs replace the window's; windowUi lives until
    // restore returns.
    RestoreUi& ui = m_ui ? *m_ui : windowUi;
    // Once per batch: login, SMTP connection, target, mailbox.
    const std::optional<RestoreDestination> destination = chooseRestoreDestination(m_ctx, ui);
    if (!destination)
        return;
    const RestoreTarget& target = destination->target;

    BatchRestore batch(m_ctx, target, destination->mailbox);
    BatchPlan plan;
    {
        // Reading the backup may write the store's member index.
        const std::unique_ptr<WorkLock> lock = holdWorkLock(m_ctx, QStringLiteral("restoring messages"));
        if (!lock)
            return;
        try {
            WaitCursor busy;
            plan = batch.plan(messages);
        } catch (const Failure& failure) {
            dialogs.message(QStringLiteral("The restore journal cannot be read: ") + failure.description());
            return;
        }
    }

    const int count = int(plan.messages.size());
    // A set difference, so a message in both sets is counted once, as uncertain; for example, 5
    // already restored of which 2 are uncertain give already 3 and uncertain 2.
    const int already = int((plan.alreadyRestored - plan.uncertain).size());
    const int uncertain = int(plan.uncertain.size());
    QString question = QStringLiteral("Restore %1 message(s) with %2 of audio to %3 <%4>?")
                           .arg(count)
                           .arg(sizeText(plan.audioBytes()), target.displayName, target.smtpAddress);
    bool sendAgain = false;
    // Yes, No and Cancel are offered only when the journal knows some of the messages; otherwise
    // the question is a plain OK/Cancel.
    if (already + uncertain > 0) {
        question += QStringLiteral("\n");
        if (already > 0)
            question += QStringLiteral("\n%1 of them already went to this subscriber (restore journal).").arg(already);
        if (uncertain > 0)
            question += QStringLiteral("\n%1 of them may have gone to this subscriber: an earlier restore ended while "
                                       "sending them (uncertain).")
                            .arg(uncertain);
        question += QStringLiteral("\nYes: skip those and send the others.\nNo: send them again as well.");
        const MsgAnswer answer = dialogs.message(question, MsgButtons::YesNoCancel);
        if (answer == MsgAnswer::Cancel)
            return;
        // Yes skips the known messages, and No sets sendAgain so that they are sent as well.
        sendAgain = answer == MsgAnswer::No;
    } else if (dialogs.message(question, MsgButtons::OkCancel) != MsgAnswer::Ok) {
        return;
    }

    // Not while the user answers the question: the lock is taken again for the sending, and each
    // message is checked against the journal just before it goes out.
    BatchReport report;
    {
        const std::unique_ptr<WorkLock> lock = holdWorkLock(m_ctx, QStringLiteral("restoring messages"));
        if (!lock)
            return;
        BatchProgressWindow progress(m_window, count);
        // Cancel must be clickable while the server is awaited.
        if (m_ctx.mailSession)
            m_ctx.mailSession->setWaitHook([] { QCoreApplication::processEvents(); });
        report = batch.run(plan, sendAgain, progress);
        if (m_ctx.mailSession)
            m_ctx.mailSession->setWaitHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    }
    // Runs after the block has closed the progress window and released the lock, so the rows show
    // the journal's new entries before the report appears.
    markRestoredRows();
    // The closing summary is built by the report for this target.
    dialogs.message(report.text(target));
}

} // namespace dw
