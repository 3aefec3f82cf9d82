#pragma once
// "Find messages": searches every owner's messages of the opened backup by caller number, sender,
// subject text and arrival days, and lists the hits with their owner. Choosing a hit (double click,
// Enter or "Show") hands its owner and object id to the main window, which selects them; the dialog
// stays open for the next hit. "In all backups" searches every backup of the library instead: each hit
// once, with how many backups hold it and the first and last of them; "Show" shows it in the last one,
// "Show in backup..." lets the user pick the backup.

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QDate;
class QLabel;
class QRect;
class QLineEdit;
class QPushButton;
class QTableView;

namespace dw {

struct AppContext;
struct MessageCriteria;
class DayBox;
class GridSorting;
class TableGrid;

class frmFindMessages : public QDialog {
public:
    frmFindMessages(AppContext& ctx, QWidget* parent);
    ~frmFindMessages() override;

    // Runs the search with what the boxes hold.
    void find();
    // Runs the search with these criteria (what find() takes from the boxes) and lists its hits.
    void find(const MessageCriteria& criteria);
    // Hands the hit in the current row to onChosen.
    void showCurrent();
    // Empty boxes and no hits, for another backup; the day boxes' calendars open at newestDay.
    void startOver(const QDate& newestDay);
    // Moves the window off the screen rectangle (a row the main window selected) when it covers it.
    void keepClearOf(const QRect& area);

    std::function<void(const QString& ownerAddress, const QString& objectId)> onChosen;
    // A hit of the find across backups: to be shown in the backup of that entry number, or in one the
    // user picks among those that hold it.
    std::function<void(qint64 number, const QString& ownerAddress, const QString& objectId)> onChosenInBackup;
    std::function<void(const QString& ownerAddress, const QString& objectId)> onPickBackup;

    QLineEdit* txtCaller;
    QLineEdit* txtFrom;
    QLineEdit* txtSubject;
    DayBox* dateSince;
    DayBox* dateUntil;
    QPushButton* cmdFind;
    QCheckBox* chkAllBackups;
    QPushButton* cmdShow;
    QPushButton* cmdShowInBackup;
    // The hits, read a page at a time as they are shown; sorted by a click on a column header.
    QTableView* gridHits;
    QLabel* lblHits;

    TableGrid& hits() { return *m_hits; }

private:
    // The owner and object id of the current hit; empty without one.
    QString currentText(const char* key) const;
    // Narrows the fitted columns, in proportion, until they all show within the list's width.
    void fitColumnsToWidth();
    // After the list was filled with `count` hits: the columns fitted, the buttons and the count.
    void showHits(int count);

    AppContext& m_ctx;
    std::unique_ptr<TableGrid> m_hits;
    GridSorting* m_sorting;
};

} // namespace dw
