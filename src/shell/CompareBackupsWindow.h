#pragma once
// "Compare backups": an older and a newer backup of the library; the messages of the older one that
// the newer one no longer holds ("gone") and the ones new in it, with an owner list that counts them
// per owner and narrows the list to one owner, and arrival days that narrow both. "Restore gone
// messages..." hands the chosen gone messages to the batch restore from the older backup; "Export..."
// exports the chosen messages of one side from the backup that holds them.

#include <QDialog>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace dw {

struct AppContext;
class DayBox;
class TableGrid;

class CompareBackupsWindow : public QDialog {
public:
    CompareBackupsWindow(AppContext& ctx, QWidget* parent);
    ~CompareBackupsWindow() override;

    // Lists the library's backups in both boxes: the older one (or the oldest), the newest as the newer.
    void choose(qint64 older = 0);
    // Compares the two chosen backups with the chosen sides and days.
    void compare();
    // Lists the changes of one owner (an empty address: of every owner).
    void showOwner(const QString& ownerAddress);
    void restoreGone();
    void exportChosen();

    // Restores these messages (object ids) from the backup with that entry number.
    std::function<void(qint64 number, const QStringList& objectIds)> onRestore;
    // Exports messages of the backup with that entry number: the chosen ones or every listed one.
    std::function<void(qint64 number, const QStringList& chosen, const QStringList& listed, const QString& side)> onExport;

    QComboBox* cboOlder;
    QComboBox* cboNewer;
    QCheckBox* chkGone;
    QCheckBox* chkNew;
    DayBox* dateSince;
    DayBox* dateUntil;
    QPushButton* cmdCompare;
    QTableView* gridOwners;
    QTableView* gridChanges;
    QLabel* lblChanges;
    QPushButton* cmdRestoreGone;
    QPushButton* cmdExport;

    TableGrid& owners() { return *m_owners; }
    TableGrid& changes() { return *m_changes; }

private:
    struct Change {
        QString side; // "gone" or "new"
        QString objectId;
        QString owner;
        QVariant arrival; // as stored: shown as the message grid shows it
        QString caller;
        QString subject;
    };
    // The object ids of the listed rows of that side: the selected ones, or every one.
    QStringList idsOf(const QString& side, bool selectedOnly) const;

    AppContext& m_ctx;
    std::unique_ptr<TableGrid> m_owners;
    std::unique_ptr<TableGrid> m_changes;
    std::vector<Change> m_found;
    qint64 m_older = 0;
    qint64 m_newer = 0;
};

} // namespace dw
