#pragma once
// "Backups holding this message": for one message (its object id), the backups of the library that
// hold it, by backup date, the first and the last named above the list. Open (or a double click)
// shows the message in the chosen backup.

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace dw {

struct AppContext;
class TableGrid;

class MessageHistoryWindow : public QDialog {
public:
    MessageHistoryWindow(AppContext& ctx, QWidget* parent);
    ~MessageHistoryWindow() override;

    // Lists the backups that hold the message of that owner and object id.
    void showMessage(const QString& ownerAddress, const QString& objectId);

    // Shows the message in the backup with that entry number.
    std::function<void(qint64 number, const QString& ownerAddress, const QString& objectId)> onOpen;

    QLabel* lblHistory;
    QTableView* gridHistory;
    QPushButton* cmdOpenBackup;

    TableGrid& history() { return *m_history; }

private:
    void openCurrent();

    AppContext& m_ctx;
    std::unique_ptr<TableGrid> m_history;
    QString m_owner;
    QString m_objectId;
};

} // namespace dw
