/*
 * Fills the main window's owner and message grids, where row 0 is the header row.
 * FillSubscriberGrid copies the owner recordset into gridSubscribers with drawing suspended, then
 * lists the current owner's messages through LoadMessages, or empties the message grid when there
 * are no owners. LoadMessages builds one cell rule per message column, found by key, and hands
 * gridMessages a row source over the store's messages for the owner's SMTP address.
 * gridSubscribers_CurrentRowChanged does nothing while drawing is suspended, so a refill of the
 * owners loads messages only once, at its end.
 */
#include "shell/SubscriberViews.h"

#include "browse/GridFill.h"
#include "shell/MessageGridRows.h"
#include "shell/MessageFilter.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Grid.h"
#include "platform/GridModel.h"
#include "platform/RecordSet.h"
#include "platform/Twips.h"
#include "platform/WaitCursor.h"
#include "platform/ValueText.h"
#include "store/MessageStoreReader.h"

#include <QLabel>
#include <QTableView>

namespace dw {

// The order here is the grid's column order; designMessageGrid gives each column its key, its
// caption in header row 0, its hidden flag and its width.
const MessageColumn MessageColumns[14] = {
    {"Selected", "", 240, true, true},
    {"ArrivalTime", "Arrival Time", 960, false, false},
    {"Read", "Read", 960, true, false},
    {"IsSecure", "Secure", 630, true, false},
    {"PriorityUrgent", "Urgent", 735, true, false},
    {"SensitivityPrivate", "Private", 690, true, false},
    {"FromAddress", "Sender Address", 1305, false, false},
    {"FromDisplayName", "Sender Name", 1170, false, false},
    {"CallerANI", "Caller ANI", 1395, false, false},
    {"Subject", "Subject", 960, false, false},
    {"MessageID", "MessageID", 960, false, true},
    {"ToAddress", "ToAddress", 960, false, true},
    {"ToDisplayName", "ToDisplayName", 960, false, true},
    {"MessageObjectID", "MessageObjectID", 960, false, true},
};

namespace {

void ignore(const Failure&) {}

void clearMessages(const SubscriberViewControls& controls)
{
    // A row count of 1 leaves only the header row.
    controls.gridMessages.setRowCount(1);
    controls.txtMessageCount->setText(QStringLiteral("0"));
}

} // namespace

void designMessageGrid(Grid& grid, QTableView* table)
{
    const int columns = int(std::size(MessageColumns));
    grid.setRowCount(1);
    grid.setColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
        const MessageColumn& column = MessageColumns[c];
        grid.setCellProperty(Grid::CellText, 0, c, QString::fromLatin1(column.caption));
        grid.setColumnKey(c, QString::fromLatin1(column.key));
        grid.setColumnHidden(c, column.hidden);
        // Widths are kept in twips and turned into pixels for the view.
        table->setColumnWidth(c, twipsToPixels(float(column.widthTwips)));
    }
}

void FillSubscriberGrid(AppContext& ctx, const RecordSet& rsUsers, const SubscriberViewControls& controls)
{
    if (!rsUsers.isOpen())
        return;
    WaitCursor busy;
    Grid& owners = controls.gridSubscribers;
    // Every step runs on its own with failures ignored, so drawing is switched back on even when
    // an earlier step fails.
    runStep([&] { owners.setRowCount(1); }, ignore);
    runStep([&] { owners.setDrawMode(Grid::DrawSuspended); }, ignore);
    runStep([&] { controls.txtObjectCount->setText(QString::number(rsUsers.recordCount())); }, ignore);
    runStep([&] { FillGridFromRecordset(owners, &rsUsers); }, ignore);
    runStep([&] { owners.FitColumns(0, 2); }, ignore);
    runStep([&] { owners.setDrawMode(Grid::DrawOn); }, ignore);
    // Without owners nothing of the backup opened before may stay listed.
    runStep([&] { owners.RowCount() >= 2 ? LoadMessages(ctx, controls) : clearMessages(controls); }, ignore);
}

void LoadMessages(AppContext& ctx, const SubscriberViewControls& controls)
{
    const auto report = [&ctx](const Failure& f) {
        ctx.dialogs->message(numberedReport(QStringLiteral("Error "), f, QStringLiteral("LoadMessages"), OwnerKind::Form,
                                            QStringLiteral("frmMain")));
    };
    const auto step = [&report](auto&& body) { runStep(body, report); };
    Grid& owners = controls.gridSubscribers;
    Grid& messages = controls.gridMessages;

    // Row 0 means the header row or no current row: nothing to load.
    if (owners.CurrentRow() < 1)
        return;
    QString address;
    step([&] {
        address = owners.CellProperty(Grid::CellText, owners.CurrentRow(), owners.ColumnIndexOfKey(QStringLiteral("SMTPAddress")))
                      .toString();
    });
    // A missing SMTPAddress column makes CellProperty fail, so the address stays empty and the
    // load stops here; any address shorter than four characters stops it too.
    if (address.size() < 4)
        return;
    controls.txtMessageCount->setText(QStringLiteral("0"));

    // The cells are written in the grid's columns found by key, as each row is read.
    std::vector<CellRule> rules;
    const auto rule = [&](const char* key, bool checked) {
        step([&] {
            const int column = messages.ColumnIndexOfKey(QString::fromLatin1(key));
            // A key the grid lacks is reported as error 381 and that column gets no rule; the
            // other columns still get theirs.
            if (column < 0 || column >= messages.ColumnCount())
                throw Failure(381, QStringLiteral("Subscript out of range"));
            rules.push_back(checked ? CellRule{column, MessageGridRows::fieldOf(key), true, false}
                                    : MessageGridRows::textRule(column, key));
        });
    };
    // Rules are made in this order: the text columns, then Selected, then the flag columns.
    for (const char* key : MessageTextKeys)
        rule(key, false);
    rule("Selected", true);
    for (const char* key : MessageFlagKeys)
        rule(key, true);

    std::shared_ptr<MessageGridRows> rows;
    step([&] {
        rows = std::make_shared<MessageGridRows>(std::make_unique<MessageRows>(MessageStoreReader(ctx.MessageStoreConnectString).messageRowsOf(address)), rules,
                                                 messages.ColumnCount());
    });
    // A failed read of the store has been reported by step and ends the load here.
    if (!rows)
        return;
    const int count = rows->rowCount();
    if (count < 1) {
        // The grid would still list the previous owner's messages under a count of 0; a message
        // extracted or restored from there would not be this owner's.
        step([&] { messages.setRowCount(1); });
        return;
    }
    step([&] { messages.setDrawMode(Grid::DrawSuspended); });
    step([&] { messages.setRowCount(1); });
    step([&] { messages.setRows(rows); });
    step([&] { controls.txtMessageCount->setText(QString::number(count)); });
    // Column 0, the Selected column, keeps its designed width.
    step([&] { messages.FitColumns(1, messages.ColumnCount() - 1); });
    step([&] { messages.setDrawMode(Grid::DrawOn); });
}

void gridSubscribers_CurrentRowChanged(AppContext& ctx, const SubscriberViewControls& controls)
{
    // The draw mode is DrawSuspended while FillSubscriberGrid refills the owners, and that fill
    // loads the messages itself when done.
    if (controls.gridSubscribers.DrawMode() != Grid::DrawSuspended)
        LoadMessages(ctx, controls);
}

} // namespace dw
