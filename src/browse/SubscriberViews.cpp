#include "browse/SubscriberViews.h"

#include "browse/GridFill.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Grid.h"
#include "platform/RecordSet.h"
#include "platform/Twips.h"
#include "platform/WaitCursor.h"
#include "store/MessageStoreReader.h"

#include <QLabel>
#include <QTableWidget>

namespace dw {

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

// Text cells in the order they are written; the flags follow.
const char* const TextKeys[] = {"MessageObjectID", "MessageID", "FromAddress", "FromDisplayName", "ToAddress",
                                "ToDisplayName", "ArrivalTime", "Subject", "CallerANI"};
const char* const FlagKeys[] = {"Read", "SensitivityPrivate", "PriorityUrgent", "IsSecure"};

void ignore(const Failure&) {}

void clearMessages(const SubscriberViewControls& controls)
{
    controls.gridMessages.setRowCount(1);
    controls.txtMessageCount->setText(QStringLiteral("0"));
}

} // namespace

void designMessageGrid(Grid& grid, QTableWidget* table)
{
    const int columns = int(std::size(MessageColumns));
    grid.setRowCount(1);
    grid.setColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
        const MessageColumn& column = MessageColumns[c];
        grid.setCellProperty(Grid::CellText, 0, c, QString::fromLatin1(column.caption));
        grid.setColumnKey(c, QString::fromLatin1(column.key));
        grid.setColumnHidden(c, column.hidden);
        table->setColumnWidth(c, twipsToPixels(float(column.widthTwips)));
    }
}

void FillSubscriberGrid(AppContext& ctx, const RecordSet& rsUsers, const SubscriberViewControls& controls)
{
    if (!rsUsers.isOpen())
        return;
    WaitCursor busy;
    Grid& owners = controls.gridSubscribers;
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

    if (owners.CurrentRow() < 1)
        return;
    QString address;
    step([&] {
        address = owners.CellProperty(Grid::CellText, owners.CurrentRow(), owners.ColumnIndexOfKey(QStringLiteral("SMTPAddress")))
                      .toString();
    });
    if (address.size() < 4)
        return;
    controls.txtMessageCount->setText(QStringLiteral("0"));

    RecordSet rs;
    step([&] { rs = MessageStoreReader(ctx.MessageStoreConnectString).messagesOf(address); });
    if (!rs.isOpen())
        return;
    if (rs.recordCount() < 1) {
        // The grid would still list the previous owner's messages under a count of 0; a message
        // extracted or restored from there would not be this owner's.
        step([&] { messages.setRowCount(1); });
        return;
    }
    step([&] { messages.setDrawMode(Grid::DrawSuspended); });
    step([&] { messages.setRowCount(1); });
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        messages.AppendRow(QStringLiteral("xxx"));
        const int row = messages.RowCount() - 1;
        const auto column = [&messages](const char* key) { return messages.ColumnIndexOfKey(QString::fromLatin1(key)); };
        for (const char* key : TextKeys)
            step([&] { messages.setCellProperty(Grid::CellText, row, column(key), rs.value(QString::fromLatin1(key))); });
        step([&] { messages.setCellProperty(Grid::CellChecked, row, column("Selected"), 0); });
        for (const char* key : FlagKeys)
            step([&] { messages.setCellProperty(Grid::CellChecked, row, column(key), rs.value(QString::fromLatin1(key)).toBool()); });
    }
    step([&] { controls.txtMessageCount->setText(QString::number(rs.recordCount())); });
    step([&] { messages.FitColumns(1, messages.ColumnCount() - 1); });
    step([&] { messages.setDrawMode(Grid::DrawOn); });
}

void gridSubscribers_CurrentRowChanged(AppContext& ctx, const SubscriberViewControls& controls)
{
    if (controls.gridSubscribers.DrawMode() != Grid::DrawSuspended)
        LoadMessages(ctx, controls);
}

} // namespace dw
