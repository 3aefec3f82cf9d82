/*
 * A dialog for searching the whole message store. The caller, sender, subject and an arrival-day
 * range are gathered into criteria, and the rows findMessageRows returns fill a sortable hit list,
 * one row per message. Each row's first cell also keeps the message's object id. Choosing a hit,
 * by button or double click, hands the owner and id to onChosen when it is set.
 */
#include "browse/frmFindMessages.h"

#include "browse/DayBox.h"
#include "platform/AppContext.h"
#include "platform/RecordSet.h"
#include "platform/ValueText.h"
#include "platform/WaitCursor.h"
#include "store/MessageQueries.h"
#include "platform/ErrorReport.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dw {

namespace {

// The columns of the hit list: the owner, then what tells the messages apart.
const struct {
    // Column read from the rows findMessageRows returns.
    const char* field;
    const char* caption;
} HitColumns[] = {
    {"Owner", "Owner"},         {"ArrivalTime", "Arrival Time"}, {"FromAddress", "Sender Address"},
    {"FromDisplayName", "Sender Name"}, {"CallerANI", "Caller ANI"}, {"Subject", "Subject"},
};
// Item data role under which the owner cell holds the message's object id, which no column shows.
constexpr int ObjectIdRole = Qt::UserRole + 1;

} // namespace

frmFindMessages::frmFindMessages(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmFindMessages"));
    setWindowTitle(QStringLiteral("Find messages"));
    txtCaller = new QLineEdit(this);
    txtCaller->setObjectName(QStringLiteral("txtCaller"));
    txtCaller->setPlaceholderText(QStringLiteral("e.g. 555-0199"));
    txtFrom = new QLineEdit(this);
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    txtFrom->setPlaceholderText(QStringLiteral("sender address or name"));
    txtSubject = new QLineEdit(this);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    // Both boxes start at "any", so the dialog opens with no day range.
    dateSince = makeDayBox(this, QStringLiteral("dateSince"));
    dateUntil = makeDayBox(this, QStringLiteral("dateUntil"));

    auto* criteria = new QFormLayout;
    criteria->addRow(QStringLiteral("&Caller number:"), txtCaller);
    criteria->addRow(QStringLiteral("&Sender:"), txtFrom);
    criteria->addRow(QStringLiteral("Su&bject:"), txtSubject);
    auto* days = new QHBoxLayout;
    days->addWidget(dateSince);
    days->addWidget(new QLabel(QStringLiteral("to"), this));
    days->addWidget(dateUntil);
    days->addStretch(1);
    auto* arrived = new QLabel(QStringLiteral("&Arrived from:"), this);
    // The label's mnemonic moves focus to the first day box.
    arrived->setBuddy(dateSince);
    criteria->addRow(arrived, days);

    gridHits = new QTableWidget(0, int(std::size(HitColumns)), this);
    gridHits->setObjectName(QStringLiteral("gridHits"));
    QStringList captions;
    for (const auto& column : HitColumns)
        captions << QLatin1String(column.caption);
    gridHits->setHorizontalHeaderLabels(captions);
    gridHits->verticalHeader()->hide();
    gridHits->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridHits->setSelectionMode(QAbstractItemView::SingleSelection);
    gridHits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting is on for header clicks; find turns it off while it fills the list.
    gridHits->setSortingEnabled(true);
    gridHits->horizontalHeader()->setStretchLastSection(true);
    lblHits = new QLabel(this);
    lblHits->setObjectName(QStringLiteral("lblHits"));

    auto* buttons = new QDialogButtonBox(this);
    cmdFind = buttons->addButton(QStringLiteral("&Find"), QDialogButtonBox::ActionRole);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setDefault(true);
    cmdShow = buttons->addButton(QStringLiteral("S&how in main window"), QDialogButtonBox::ActionRole);
    cmdShow->setObjectName(QStringLiteral("cmdShow"));
    // Stays off until a hit becomes current, through the currentCellChanged connection below.
    cmdShow->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(gridHits, 1);
    layout->addWidget(lblHits);
    layout->addWidget(buttons);
    resize(760, 460);

    connect(cmdFind, &QPushButton::clicked, this, &frmFindMessages::find);
    connect(cmdShow, &QPushButton::clicked, this, &frmFindMessages::showCurrent);
    // Close has the rejecting role, so it simply closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(gridHits, &QTableWidget::cellDoubleClicked, this, [this](int, int) { showCurrent(); });
    connect(gridHits, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { cmdShow->setEnabled(row >= 0); });
}

void frmFindMessages::find()
{
    MessageCriteria criteria;
    criteria.caller = txtCaller->text();
    criteria.from = txtFrom->text();
    criteria.subject = txtSubject->text();
    criteria.since = dayBound(dateSince);
    criteria.until = dayBound(dateUntil);

    // Sorting is off while rows are written, so a newly set item cannot move its row away from the
    // index the loop writes to next.
    gridHits->setSortingEnabled(false);
    // The old hits are cleared first, so a failing read leaves an empty list with the message
    // below it.
    gridHits->setRowCount(0);
    RecordSet rows;
    try {
        WaitCursor busy;
        // The wait cursor lasts only for the read, and the catch runs after it is restored.
        rows = findMessageRows(m_ctx.MessageStoreConnectString, criteria);
    } catch (const Failure& failure) {
        lblHits->setText(QStringLiteral("The message store could not be read: %1").arg(failure.description()));
        return;
    }
    // Rows are made up front from recordCount; the loop stops at the end of the records, or at
    // once when moveFirst finds none.
    gridHits->setRowCount(rows.recordCount());
    int row = 0;
    for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext(), ++row) {
        for (int c = 0; c < int(std::size(HitColumns)); ++c) {
            auto* item = new QTableWidgetItem(valueText(rows.value(QLatin1String(HitColumns[c].field))));
            // Only column 0 carries the object id, which is why showCurrent reads column 0
            // whichever column was clicked.
            if (c == 0)
                item->setData(ObjectIdRole, rows.value(QStringLiteral("MessageObjectID")));
            gridHits->setItem(row, c, item);
        }
    }
    gridHits->setSortingEnabled(true);
    gridHits->resizeColumnsToContents();
    // The wording follows the count: 0 gives "No message matches.", 3 gives "3 messages found."
    lblHits->setText(rows.recordCount() == 0 ? QStringLiteral("No message matches.")
                     : rows.recordCount() == 1 ? QStringLiteral("1 message found.")
                                               : QStringLiteral("%1 messages found.").arg(rows.recordCount()));
    // Making the first hit current also enables Show, through currentCellChanged.
    if (rows.recordCount() > 0)
        gridHits->setCurrentCell(0, 0);
}

void frmFindMessages::showCurrent()
{
    const int row = gridHits->currentRow();
    // Nothing happens when no hit is current or no onChosen is set.
    if (row < 0 || !onChosen)
        return;
    // Sorting may have reordered the rows, but column 0 of the current row is still that message's
    // owner cell.
    const QTableWidgetItem* owner = gridHits->item(row, 0);
    onChosen(owner->text(), owner->data(ObjectIdRole).toString());
}

} // namespace dw
