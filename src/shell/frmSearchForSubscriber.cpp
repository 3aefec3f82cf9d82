/*
 * Builds the subscriber search dialog, runs the search against the live database and copies the
 * chosen row's fields into the public result strings. The grid's row 0 is its header row:
 * Form_Load leaves it as the only row, with the captions of SearchColumns. cmdSearch_Click closes
 * and reopens m_rs, refills the grid from it and then applies the column layout again. OK and a
 * double-click find each result field by its column key. Cancel and Escape only set bCancelHit and
 * close m_rs, so results from an earlier OK stay as they were.
 */
#include "shell/frmSearchForSubscriber.h"

#include "browse/GridFill.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"
#include "remote/RemoteDB.h"
#include "remote/SubscriberSearch.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace dw {

namespace {

// One grid column: key is what cmdOK_Click finds the column by (ColumnIndexOfKey), and caption is
// the header text written into row 0.
struct SearchColumn {
    const char* key;
    const char* caption; // none for a hidden column: it keeps the field name the fill wrote
};

// The search result's columns in query order.
constexpr SearchColumn SearchColumns[] = {
    {"Alias", "Alias"},
    {"DisplayName", "Display Name"},
    {"Extension", "Extension"},
    {"FirstName", "First Name"},
    {"LastName", "Last Name"},
    {"SubscriberObjectID", nullptr},
    {"CallHandlerObjectID", nullptr},
    {"SMTPAddress", nullptr},
};
// The first five entries have captions, and FitColumns fits columns 0 to 4, so this count must
// match the visible entries leading SearchColumns.
constexpr int VisibleColumns = 5;

// Any failure of one step of the search is skipped: the search goes on with the next step.
template <typename Step>
void quietly(Step&& step)
{
    // runStep gets a handler that drops the Failure, so nothing is reported for the step.
    runStep(std::forward<Step>(step), [](const Failure&) {});
}

} // namespace

// Form_Load runs here once, not on each show, so a dialog that is exec()ed again keeps its last
// search, option and results.
frmSearchForSubscriber::frmSearchForSubscriber(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmSearchForSubscriber"));
    setWindowTitle(QStringLiteral("Subscriber Search"));
    buildControls();
    Form_Load();
}

frmSearchForSubscriber::~frmSearchForSubscriber() = default;

void frmSearchForSubscriber::buildControls()
{
    txtSearchString = new QLineEdit(this);
    txtSearchString->setObjectName(QStringLiteral("txtSearchString"));

    Frame1 = new QGroupBox(QStringLiteral("Search By"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // All four radio buttons share the parent Frame1, which makes them mutually exclusive under
    // Qt's auto-exclusive rule.
    auto option = [this](const char* name, const QString& caption) {
        auto* o = new QRadioButton(caption, Frame1);
        o->setObjectName(QLatin1String(name));
        return o;
    };
    optSearchByFirstName = option("optSearchByFirstName", QStringLiteral("First Name"));
    optSearchByLastName = option("optSearchByLastName", QStringLiteral("Last Name"));
    optSearchByAlias = option("optSearchByAlias", QStringLiteral("Alias"));
    optSearchByExtension = option("optSearchByExtension", QStringLiteral("Extension"));
    auto* options = new QHBoxLayout(Frame1);
    for (QRadioButton* o : {optSearchByFirstName, optSearchByLastName, optSearchByAlias, optSearchByExtension})
        options->addWidget(o);
    options->addStretch();

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, focus on OK or Cancel does not make that button the default, so
        // Enter keeps going to cmdSearch.
        b->setAutoDefault(false);
        return b;
    };
    cmdSearch = button("cmdSearch", QStringLiteral("&Search"));
    cmdOK = button("cmdOK", QStringLiteral("&OK"));
    cmdCancel = button("cmdCancel", QStringLiteral("&Cancel"));
    // Enter in the search box searches.
    cmdSearch->setDefault(true);

    myGridTable = new QTableView(this);
    myGridTable->setObjectName(QStringLiteral("myGrid"));
    m_grid = std::make_unique<TableGrid>(myGridTable);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(txtSearchString, 1);
    searchRow->addWidget(cmdSearch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(Frame1);
    layout->addWidget(myGridTable, 1);
    layout->addLayout(buttons);
    resize(640, 420);
    QWidget* const tabOrder[] = {txtSearchString,  cmdSearch,            optSearchByFirstName, optSearchByLastName,
                                 optSearchByAlias, optSearchByExtension, myGridTable,          cmdOK,
                                 cmdCancel};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(cmdSearch, &QPushButton::clicked, this, &frmSearchForSubscriber::cmdSearch_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSearchForSubscriber::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSearchForSubscriber::cmdCancel_Click);
    // A double-click goes through myGrid_DblClick, which ignores the header row.
    m_grid->onDoubleClick = [this] { myGrid_DblClick(); };
}

void frmSearchForSubscriber::Form_Load()
{
    optSearchByLastName->setChecked(true);
    bCancelHit = false;
    strDisplayName.clear();
    strObjectID.clear();
    strCallHandlerObjectID.clear();
    myGridTable->setAlternatingRowColors(true);
    myGridTable->horizontalHeader()->setStretchLastSection(true);
    myGridTable->horizontalHeader()->setSectionsClickable(false);
    // Row 0 alone holds the captions; data rows exist only after a search.
    m_grid->setColumnCount(int(std::size(SearchColumns)));
    m_grid->setRowCount(1);
    applyColumnLayout();
    txtSearchString->setFocus();
}

void frmSearchForSubscriber::applyColumnLayout()
{
    for (int c = 0; c < int(std::size(SearchColumns)); ++c) {
        const SearchColumn& column = SearchColumns[c];
        // A null caption marks the last three entries as hidden.
        const bool hidden = column.caption == nullptr;
        if (!hidden)
            quietly([&] { m_grid->setCellProperty(Grid::CellText, 0, c, QString::fromLatin1(column.caption)); });
        quietly([&] { m_grid->setColumnHidden(c, hidden); });
        // Every column gets its key, hidden ones too, because cmdOK_Click reads
        // SubscriberObjectID, CallHandlerObjectID and SMTPAddress by key.
        quietly([&] { m_grid->setColumnKey(c, QString::fromLatin1(column.key)); });
    }
}

void frmSearchForSubscriber::cmdSearch_Click()
{
    // m_rs is reused for each search, so the previous result is closed before the new one opens.
    m_rs.close();
    WaitCursor hourglass;
    // Drops the previous rows and keeps header row 0.
    quietly([&] { m_grid->setRowCount(1); });
    // Each step is wrapped, so DrawOn at the end is still reached when the fill fails.
    quietly([&] { m_grid->setDrawMode(Grid::DrawSuspended); });

    // The options are tested in this order, and with none checked the search is by Extension.
    const SearchBy by = optSearchByFirstName->isChecked() ? SearchBy::FirstName
                        : optSearchByLastName->isChecked()  ? SearchBy::LastName
                        : optSearchByAlias->isChecked()     ? SearchBy::Alias
                                                            : SearchBy::Extension;
    const SubscriberQuery query = subscriberSearchQuery(txtSearchString->text(), by);
    QString errorText;
    bOpenRecordset(m_ctx, &m_rs, query.statement, errorText, query.params);
    quietly([&] { FillGridFromRecordset(*m_grid, &m_rs); });
    QCoreApplication::processEvents();

    // The fill may rewrite the header row, so captions, keys and hidden columns are set again
    // after it.
    applyColumnLayout();
    // Row 0 is the header, so OK pressed right after a search reports that no subscriber is
    // selected until a row is picked.
    quietly([&] { m_grid->setCurrentRow(0); });
    quietly([&] { m_grid->FitColumns(0, VisibleColumns - 1); });
    quietly([&] { m_grid->setDrawMode(Grid::DrawOn); });
}

void frmSearchForSubscriber::cmdOK_Click()
{
    const int row = m_grid->CurrentRow();
    // Row 0, the header, and a negative row, meaning no row, are both refused, and the dialog
    // stays open.
    if (row < 1) {
        m_ctx.dialogs->message(QStringLiteral("No subscriber selected"));
        return;
    }
    const auto report = [this](const Failure& failure) {
        m_ctx.dialogs->message(numberedReport(QStringLiteral("Error "), failure, QStringLiteral("cmdOK_Click"),
                                              OwnerKind::Form, QStringLiteral("frmSearchForSubscriber")));
    };
    // Pairs each column key with the member it fills; the Extension column feeds strDTMFAccessID.
    const std::pair<const char*, QString*> results[] = {
        {"SubscriberObjectID", &strObjectID}, {"CallHandlerObjectID", &strCallHandlerObjectID},
        {"DisplayName", &strDisplayName},     {"Alias", &strAlias},
        {"Extension", &strDTMFAccessID},      {"SMTPAddress", &strSMTPAddress},
    };
    // Each field runs as its own step, so a failed one is reported and the loop goes on; that
    // field keeps its earlier value.
    for (const auto& entry : results)
        runStep([&] {
            const int column = m_grid->ColumnIndexOfKey(QString::fromLatin1(entry.first));
            *entry.second = m_grid->CellProperty(Grid::CellText, row, column).toString();
        }, report);
    bCancelHit = false;
    m_rs.close();
    accept();
}

void frmSearchForSubscriber::cmdCancel_Click()
{
    // The result strings are not cleared, so callers must test bCancelHit.
    bCancelHit = true;
    m_rs.close();
    reject();
}

void frmSearchForSubscriber::myGrid_DblClick()
{
    if (m_grid->CurrentRow() >= 1)
        cmdOK_Click();
}

void frmSearchForSubscriber::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape cancels; every other key, Enter included, goes to QDialog, where Enter
    // presses the default cmdSearch.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dw
