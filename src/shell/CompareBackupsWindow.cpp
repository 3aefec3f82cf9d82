/*
 * Compares two backups of the library in a dialog. compare reads the chosen entry numbers and runs
 * BackupLibrary::compare with the chosen sides and days. It keeps each result row as a Change in
 * m_found, then fills the owner grid with counts under an "(every owner)" row. Choosing an owner
 * row calls showOwner, which refills the change grid from m_found. idsOf reads back what that grid
 * shows, so restoreGone and exportChosen act only on the shown owner's rows and pass the backup
 * numbers of the last compare. Data rows start at 1 in both grids, and setRowCount(1) empties a
 * grid.
 */
#include "shell/CompareBackupsWindow.h"

#include "shell/DayBox.h"
#include "shell/LibraryGrids.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"
#include "platform/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace dw {

namespace {

// The side texts the comparison returns in its first column; any side other than Gone is counted
// as new below.
constexpr const char* Gone = "gone";
constexpr const char* New = "new";

QTableView* listIn(QWidget* parent, const char* name)
{
    auto* table = new QTableView(parent);
    table->setObjectName(QLatin1String(name));
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

CompareBackupsWindow::CompareBackupsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmCompareBackups"));
    setWindowTitle(QStringLiteral("Compare backups"));
    cboOlder = new QComboBox(this);
    cboOlder->setObjectName(QStringLiteral("cboOlder"));
    cboNewer = new QComboBox(this);
    cboNewer->setObjectName(QStringLiteral("cboNewer"));
    chkGone = new QCheckBox(QStringLiteral("&Gone (in the older, not in the newer)"), this);
    chkGone->setObjectName(QStringLiteral("chkGone"));
    chkGone->setChecked(true);
    chkNew = new QCheckBox(QStringLiteral("&New (in the newer only)"), this);
    chkNew->setObjectName(QStringLiteral("chkNew"));
    chkNew->setChecked(true);
    dateSince = makeDayBox(this, QStringLiteral("dateSince"));
    dateUntil = makeDayBox(this, QStringLiteral("dateUntil"));
    cmdCompare = new QPushButton(QStringLiteral("&Compare"), this);
    cmdCompare->setObjectName(QStringLiteral("cmdCompare"));
    cmdCompare->setDefault(true);

    auto* choice = new QFormLayout;
    choice->addRow(QStringLiteral("&Older backup:"), cboOlder);
    choice->addRow(QStringLiteral("Ne&wer backup:"), cboNewer);
    auto* sides = new QHBoxLayout;
    sides->addWidget(chkGone);
    sides->addWidget(chkNew);
    sides->addStretch(1);
    choice->addRow(QStringLiteral("Show:"), sides);
    auto* days = new QHBoxLayout;
    days->addWidget(dateSince);
    days->addWidget(new QLabel(QStringLiteral("to"), this));
    days->addWidget(dateUntil);
    days->addStretch(1);
    days->addWidget(cmdCompare);
    auto* arrived = new QLabel(QStringLiteral("&Arrived from:"), this);
    arrived->setBuddy(dateSince);
    choice->addRow(arrived, days);

    auto* lists = new QSplitter(this);
    gridOwners = listIn(lists, "gridOwners");
    // The TableGrid works on the view just created, and the unique_ptr keeps it as long as the
    // dialog.
    m_owners = std::make_unique<TableGrid>(gridOwners);
    gridChanges = listIn(lists, "gridChanges");
    m_changes = std::make_unique<TableGrid>(gridChanges);
    // Several changes may be selected at once, for restore and export.
    gridChanges->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lists->setSizes({340, 660});
    lblChanges = new QLabel(this);
    lblChanges->setObjectName(QStringLiteral("lblChanges"));

    auto* buttons = new QDialogButtonBox(this);
    cmdRestoreGone = buttons->addButton(QStringLiteral("&Restore gone messages\u2026"), QDialogButtonBox::ActionRole);
    cmdRestoreGone->setObjectName(QStringLiteral("cmdRestoreGone"));
    cmdExport = buttons->addButton(QStringLiteral("&Export\u2026"), QDialogButtonBox::ActionRole);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    buttons->addButton(QDialogButtonBox::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(lists, 1);
    layout->addWidget(lblChanges);
    layout->addWidget(buttons);
    resize(1040, 560);

    // OwnerKey holds the lower-cased address that showOwner filters on; the "(every owner)" row
    // leaves it empty.
    setGridColumns(*m_owners, {{"Owner", "Owner"}, {"Gone", "Gone"}, {"New", "New"}, {"OwnerKey", "", true}});
    setGridColumns(*m_changes, {{"Change", "Change"}, {"ToAddress", "Owner"}, {"ArrivalTime", "Arrival Time"},
                                {"CallerANI", "Caller ANI"}, {"Subject", "Subject"}, {"MessageObjectID", "MessageObjectID"}});
    connect(cmdCompare, &QPushButton::clicked, this, &CompareBackupsWindow::compare);
    connect(cmdRestoreGone, &QPushButton::clicked, this, &CompareBackupsWindow::restoreGone);
    connect(cmdExport, &QPushButton::clicked, this, &CompareBackupsWindow::exportChosen);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Row 1 has an empty OwnerKey, so choosing it lists every change.
    m_owners->onCurrentRowChanged = [this] {
        const int row = m_owners->CurrentRow();
        if (row >= 1)
            showOwner(gridText(*m_owners, row, "OwnerKey"));
    };
}

CompareBackupsWindow::~CompareBackupsWindow() = default;

void CompareBackupsWindow::choose(qint64 older)
{
    std::vector<BackupEntry> entries;
    try {
        // On failure entries stays empty, so both boxes end up cleared and the label gives the
        // reason.
        entries = BackupLibrary(BackupLibrary::catalogPath(m_ctx.folders())).entries();
    } catch (const Failure& failure) {
        lblChanges->setText(QStringLiteral("The backup library cannot be read: %1").arg(failure.description()));
    }
    for (QComboBox* box : {cboOlder, cboNewer}) {
        box->clear();
        for (const BackupEntry& entry : entries)
            box->addItem(entryName(entry), entry.number);
    }
    // findData gives -1 for a number the library lacks, and std::max turns that into the first
    // entry, which is also what an older of 0 takes.
    const int olderAt = older > 0 ? cboOlder->findData(older) : 0;
    cboOlder->setCurrentIndex(std::max(olderAt, 0));
    // With no entries this is index -1: currentData is invalid, so compare reads 0 and asks for
    // two different backups.
    cboNewer->setCurrentIndex(cboNewer->count() - 1);
}

void CompareBackupsWindow::compare()
{
    // These numbers are kept for restoreGone and exportChosen, so changing the boxes afterwards
    // has no effect on them until the next compare.
    m_older = cboOlder->currentData().toLongLong();
    m_newer = cboNewer->currentData().toLongLong();
    m_found.clear();
    if (m_older <= 0 || m_newer <= 0 || m_older == m_newer) {
        showOwner({});
        lblChanges->setText(QStringLiteral("Choose two different backups of the library."));
        return;
    }
    ComparisonFilter filter;
    filter.gone = chkGone->isChecked();
    filter.added = chkNew->isChecked();
    const QString day = QStringLiteral("yyyy-MM-dd");
    filter.since = dayBound(dateSince).toString(day);
    filter.until = dayBound(dateUntil).toString(day);
    try {
        WaitCursor busy;
        // The columns come in the order side, object id, owner, arrival, caller, subject, the
        // order of Change's fields.
        BackupLibrary(BackupLibrary::catalogPath(m_ctx.folders())).compare(m_older, m_newer, filter, [this](const SqliteStatement& row) {
            m_found.push_back({row.column(0).toString(), row.column(1).toString(), row.column(2).toString(),
                               row.column(3), row.column(4).toString(), row.column(5).toString()});
        });
    } catch (const Failure& failure) {
        // Rows appended before the failure are dropped, so no partial result is listed.
        m_found.clear();
        showOwner({});
        lblChanges->setText(QStringLiteral("The backups could not be compared: %1").arg(failure.description()));
        return;
    }

    // The owners in the comparison's order (by address, letter case ignored), each with its counts.
    struct Counts {
        QString address;
        int gone = 0;
        int added = 0;
    };
    // QMap sorts by the lower-cased key, so owners come in address order with letter case ignored,
    // and spellings that differ only in case share one row.
    QMap<QString, Counts> byOwner;
    int gone = 0;
    for (const Change& change : m_found) {
        // For example "Ann@X" gone and "ann@x" new share the key "ann@x" and make one row "Ann@X"
        // with 1 gone and 1 new, the first spelling met.
        Counts& counts = byOwner[change.owner.toLower()];
        if (counts.address.isEmpty())
            counts.address = change.owner;
        (change.side == QLatin1String(Gone) ? counts.gone : counts.added)++;
        gone += change.side == QLatin1String(Gone);
    }
    // Every change that is not gone is new: 5 changes with 2 gone give 3 new.
    const int added = int(m_found.size()) - gone;
    m_owners->setRowCount(1);
    appendGridRow(*m_owners, {QStringLiteral("(every owner)"), gone, added, QString()});
    for (auto it = byOwner.cbegin(); it != byOwner.cend(); ++it)
        appendGridRow(*m_owners, {it->address, it->gone, it->added, it.key()});
    // Fits the three visible columns, leaving OwnerKey alone.
    m_owners->FitColumns(0, 2);
    m_owners->setCurrentRow(1);
    // The change grid is filled directly with every change, matching row 1, even if selecting row
    // 1 raises no onCurrentRowChanged.
    showOwner({});
    lblChanges->setText(QStringLiteral("%1 gone, %2 new, for %3 owner(s).").arg(gone).arg(added).arg(byOwner.size()));
}

void CompareBackupsWindow::showOwner(const QString& ownerAddress)
{
    m_changes->setRowCount(1);
    for (const Change& change : m_found)
        if (ownerAddress.isEmpty() || change.owner.compare(ownerAddress, Qt::CaseInsensitive) == 0)
            appendGridRow(*m_changes, {change.side, change.owner, change.arrival, change.caller, change.subject, change.objectId});
    // Columns are fitted only when there is a row to fit them to.
    if (m_changes->RowCount() > 1)
        m_changes->FitColumns(0, m_changes->ColumnCount() - 1);
}

QStringList CompareBackupsWindow::idsOf(const QString& side, bool selectedOnly) const
{
    QStringList ids;
    // Only rows still in the grid are read, so selected changes of owners not shown are never
    // taken.
    const QList<int> rows = m_changes->SelectedRows();
    for (int row = 1; row < m_changes->RowCount(); ++row)
        if ((!selectedOnly || rows.contains(row)) && gridText(*m_changes, row, "Change") == side)
            ids << gridText(*m_changes, row, "MessageObjectID");
    return ids;
}

void CompareBackupsWindow::restoreGone()
{
    // Selected new rows are ignored; only the gone ones are restored.
    const QStringList ids = idsOf(QLatin1String(Gone), true);
    if (ids.isEmpty()) {
        m_ctx.dialogs->message(QStringLiteral("Select the gone messages to restore first (Ctrl or Shift and click)."));
        return;
    }
    // Gone messages exist only in the older backup of the last compare.
    if (onRestore)
        onRestore(m_older, ids);
}

void CompareBackupsWindow::exportChosen()
{
    const QStringList gone = idsOf(QLatin1String(Gone), true);
    const QStringList added = idsOf(QLatin1String(New), true);
    // Gone messages come from the older backup and new ones from the newer, so one onExport call
    // cannot carry both.
    if (!gone.isEmpty() && !added.isEmpty()) {
        m_ctx.dialogs->message(QStringLiteral("Select gone or new messages, not both: they come from different backups."));
        return;
    }
    // Without a selection: every listed message of the side shown first.
    const QString side = !added.isEmpty() || (gone.isEmpty() && m_changes->RowCount() > 1 &&
                                              gridText(*m_changes, 1, "Change") == QLatin1String(New))
        ? QLatin1String(New) : QLatin1String(Gone);
    // Every listed id of that side goes along; chosen is empty when nothing of that side was
    // selected.
    const QStringList listed = idsOf(side, false);
    if (listed.isEmpty()) {
        m_ctx.dialogs->message(QStringLiteral("There are no messages to export."));
        return;
    }
    if (onExport)
        onExport(side == QLatin1String(Gone) ? m_older : m_newer, side == QLatin1String(Gone) ? gone : added, listed,
                 side == QLatin1String(Gone) ? QStringLiteral("gone from the newer backup")
                                             : QStringLiteral("new in the newer backup"));
}

} // namespace dw
