#pragma once
// "Backups": every backup of the library by backup date, with its path, file time, owners, messages,
// whether its import ran to its end and when it was imported. Open (or a double click) makes the
// chosen one the opened backup; "Add backups..." takes backup files or a whole folder of them in with
// one progress window; Remove takes an entry out after a question; Compare... compares two.

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;
class QTableView;

namespace dw {

struct AppContext;
class TableGrid;

class BackupsWindow : public QDialog {
public:
    BackupsWindow(AppContext& ctx, QWidget* parent);
    ~BackupsWindow() override;

    // Lists the library's entries again.
    void refresh();
    // Adds these backup files and folders, with the progress window, and says what came of it.
    void addBackups(const QStringList& paths);
    // Removes the entry of the current row, when the user agrees.
    void removeCurrent();
    // The entry number of the current row; 0 without one.
    qint64 currentNumber() const;

    // Makes the entry the opened backup.
    std::function<void(qint64 number)> onOpen;
    // Opens the comparison with the entry as the older backup.
    std::function<void(qint64 number)> onCompare;
    // Asks for the backups to add, files or (folder true) one folder; empty when cancelled. A file
    // dialog unless a test says otherwise.
    std::function<QStringList(bool folder)> chooseBackups;

    QTableView* gridBackups;
    QPushButton* cmdOpenBackup;
    QPushButton* cmdAddBackups;
    QPushButton* cmdRemoveBackup;
    QPushButton* cmdCompareBackups;

    TableGrid& backups() { return *m_backups; }

private:
    AppContext& m_ctx;
    std::unique_ptr<TableGrid> m_backups;
};

} // namespace dw
