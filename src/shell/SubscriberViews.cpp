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

namespace {

// A shown column of a Messages field: captioned as declared, a flag with a check box.
consteval MessageColumn shownColumn(const char* key, int widthTwips)
{
    const StoredColumn* column = declaredColumn(key);
    return {column->name, column->caption, widthTwips, column->kind == ColumnKind::Flag, false};
}

// A hidden column of a Messages field, captioned by its key.
consteval MessageColumn hiddenColumn(const char* key, int widthTwips)
{
    const StoredColumn* column = declaredColumn(key);
    return {column->name, column->name, widthTwips, false, true};
}

} // namespace

const MessageColumn MessageColumns[14] = {
    {"Selected", "", 240, true, true},
    shownColumn("ArrivalTime", 960),
    shownColumn("Read", 960),
    shownColumn("IsSecure", 630),
    shownColumn("PriorityUrgent", 735),
    shownColumn("SensitivityPrivate", 690),
    shownColumn("FromAddress", 1305),
    shownColumn("FromDisplayName", 1170),
    shownColumn("CallerANI", 1395),
    shownColumn("Subject", 960),
    hiddenColumn("MessageID", 960),
    hiddenColumn("ToAddress", 960),
    hiddenColumn("ToDisplayName", 960),
    hiddenColumn("MessageObjectID", 960),
};

namespace {

void ignore(const Failure&) {}

void clearMessages(const SubscriberViewControls& controls)
{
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

    // The cells are written in the grid's columns found by key, as each row is read.
    std::vector<CellRule> rules;
    const auto rule = [&](const char* key, bool checked) {
        step([&] {
            const int column = messages.ColumnIndexOfKey(QString::fromLatin1(key));
            if (column < 0 || column >= messages.ColumnCount())
                throw Failure(381, QStringLiteral("Subscript out of range"));
            rules.push_back(checked ? CellRule{column, MessageGridRows::fieldOf(key), true, false}
                                    : MessageGridRows::textRule(column, key));
        });
    };
    for (const StoredColumn* column : MessageTextColumns)
        rule(column->name, false);
    rule("Selected", true);
    for (const StoredColumn* column : MessageFlagColumns)
        rule(column->name, true);

    std::shared_ptr<MessageGridRows> rows;
    step([&] {
        rows = std::make_shared<MessageGridRows>(std::make_unique<MessageRows>(MessageStoreReader(ctx.MessageStoreConnectString).messageRowsOf(address)), rules,
                                                 messages.ColumnCount());
    });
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
    step([&] { messages.FitColumns(1, messages.ColumnCount() - 1); });
    step([&] { messages.setDrawMode(Grid::DrawOn); });
}

void gridSubscribers_CurrentRowChanged(AppContext& ctx, const SubscriberViewControls& controls)
{
    if (controls.gridSubscribers.DrawMode() != Grid::DrawSuspended)
        LoadMessages(ctx, controls);
}

} // namespace dw
