#pragma once
// "Find messages": searches every owner's messages of the opened backup by caller number, sender,
// subject text and arrival days, and lists the hits with their owner. Choosing a hit (double click,
// Enter or "Show") hands its owner and object id to the main window, which selects them; the dialog
// stays open for the next hit.

#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace dw {

struct AppContext;

class frmFindMessages : public QDialog {
public:
    frmFindMessages(AppContext& ctx, QWidget* parent);

    // Runs the search with what the boxes hold.
    void find();
    // Hands the hit in the current row to onChosen.
    void showCurrent();

    std::function<void(const QString& ownerAddress, const QString& objectId)> onChosen;

    QLineEdit* txtCaller;
    QLineEdit* txtFrom;
    QLineEdit* txtSubject;
    QDateEdit* dateSince;
    QDateEdit* dateUntil;
    QPushButton* cmdFind;
    QPushButton* cmdShow;
    QTableWidget* gridHits;
    QLabel* lblHits;

private:
    AppContext& m_ctx;
};

} // namespace dw
