#pragma once
// frmSearchForSubscriber: finds one subscriber of the live server, the target of a restore. The caller
// sets the caption, exec()s the dialog and reads the results, which stay readable after it closes.

#include "platform/AppContext.h"
#include "shell/TableGrid.h"
#include "platform/RecordSet.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace dw {

class frmSearchForSubscriber : public QDialog {
    Q_OBJECT
public:
    explicit frmSearchForSubscriber(AppContext& ctx, QWidget* parent = nullptr);
    ~frmSearchForSubscriber() override;

    // Event handlers.
    void cmdSearch_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void myGrid_DblClick();

    Grid& myGrid() { return *m_grid; }

    // Controls, by their names.
    QLineEdit* txtSearchString;
    QGroupBox* Frame1;
    QRadioButton* optSearchByFirstName;
    QRadioButton* optSearchByLastName;
    QRadioButton* optSearchByAlias;
    QRadioButton* optSearchByExtension;
    QPushButton* cmdSearch;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QTableView* myGridTable;

    // Results of the last OK (or Cancel).
    QString strObjectID;
    QString strCallHandlerObjectID;
    QString strDisplayName;
    QString strAlias;
    QString strDTMFAccessID;
    QString strSMTPAddress;
    bool bCancelHit = false;

protected:
    // Escape is Cancel. The close box is not: it leaves the results as they were.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    // Captions, keys and hidden columns of the search result; each write that does not fit the grid
    // (a search that gave fewer columns) is skipped.
    void applyColumnLayout();

    AppContext& m_ctx;
    std::unique_ptr<TableGrid> m_grid;
    RecordSet m_rs; // the last search's result, until the dialog closes
};

} // namespace dw
