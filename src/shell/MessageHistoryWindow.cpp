/*
 * Builds the dialog that lists the library backups holding one message. showMessage sets up the
 * grid columns, asks the BackupLibrary at the catalog path for the object id's history, adds one
 * row per entry and sums up the count, naming the first and the last entry. The Show button and a
 * double click both run openCurrent. openCurrent passes the selected row's backup number, with the
 * remembered owner and object id, to onOpen.
 */
#include "shell/MessageHistoryWindow.h"

#include "shell/LibraryGrids.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace dw {

MessageHistoryWindow::MessageHistoryWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmMessageHistory"));
    setWindowTitle(QStringLiteral("Backups holding this message"));
    lblHistory = new QLabel(this);
    lblHistory->setObjectName(QStringLiteral("lblHistory"));
    lblHistory->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gridHistory = new QTableView(this);
    gridHistory->setObjectName(QStringLiteral("gridHistory"));
    gridHistory->horizontalHeader()->setStretchLastSection(true);
    m_history = std::make_unique<TableGrid>(gridHistory);

    auto* buttons = new QDialogButtonBox(this);
    cmdOpenBackup = buttons->addButton(QStringLiteral("&Show in this backup"), QDialogButtonBox::ActionRole);
    cmdOpenBackup->setObjectName(QStringLiteral("cmdOpenBackup"));
    buttons->addButton(QDialogButtonBox::Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHistory);
    layout->addWidget(gridHistory, 1);
    layout->addWidget(buttons);
    resize(720, 300);

    connect(cmdOpenBackup, &QPushButton::clicked, this, &MessageHistoryWindow::openCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click on a row does the same as the Show button.
    m_history->onDoubleClick = [this] { openCurrent(); };
}

MessageHistoryWindow::~MessageHistoryWindow() = default;

void MessageHistoryWindow::showMessage(const QString& ownerAddress, const QString& objectId)
{
    // Kept so openCurrent can pass them on with the number of whichever row is chosen later.
    m_owner = ownerAddress;
    m_objectId = objectId;
    // openCurrent reads the entry number back through this "BackupId" key.
    setGridColumns(*m_history, {{"BackupDate", "Backup date"}, {"Path", "Path"}, {"BackupId", "Number", true}});
    std::vector<BackupEntry> holding;
    try {
        holding = BackupLibrary(BackupLibrary::catalogPath(m_ctx.folders())).history(objectId);
    } catch (const Failure& failure) {
        lblHistory->setText(QStringLiteral("The backup library cannot be read: %1").arg(failure.description()));
        return;
    }
    for (const BackupEntry& entry : holding)
        appendGridRow(*m_history, {entry.backupDate(), QDir::toNativeSeparators(entry.path), entry.number});
    m_history->FitColumns(0, 1);
    // Show has nothing to act on when no backup holds the message.
    cmdOpenBackup->setEnabled(!holding.empty());
    if (holding.empty()) {
        lblHistory->setText(QStringLiteral("No backup of the library holds message %1.").arg(objectId));
        return;
    }
    // With three entries the label reads "Message X is in 3 backup(s) of the library" and names
    // the entries holding.front() and holding.back().
    lblHistory->setText(QStringLiteral("Message %1 is in %2 backup(s) of the library.\nFirst: %3\nLast: %4")
                            .arg(objectId)
                            .arg(holding.size())
                            .arg(entryName(holding.front()), entryName(holding.back())));
}

void MessageHistoryWindow::openCurrent()
{
    const int row = m_history->CurrentRow();
    // Rows count from 1, so nothing happens when there is no current row or no onOpen handler is
    // set.
    if (row >= 1 && onOpen)
        onOpen(gridText(*m_history, row, "BackupId").toLongLong(), m_owner, m_objectId);
}

} // namespace dw
