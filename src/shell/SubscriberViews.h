#pragma once
// The main window's two lists: the mailbox owners of the opened backup (gridSubscribers) and the
// messages of the owner in its current row (gridMessages), each with its count.

#include <QString>

class QLabel;
class QTableView;
class QWidget;

namespace dw {

struct AppContext;
class Grid;
class RecordSet;

// The controls of frmMain the views write to.
struct SubscriberViewControls {
    Grid& gridSubscribers;
    Grid& gridMessages;
    QLabel* txtObjectCount;
    QLabel* txtMessageCount;
};

// One designed column of gridMessages; the key is the Messages column it is written from.
struct MessageColumn {
    const char* key;
    const char* caption;
    int widthTwips;
    bool checkBox;
    bool hidden;
};
extern const MessageColumn MessageColumns[14];

// Gives gridMessages its designed columns: keys, captions, widths, hidden columns.
void designMessageGrid(Grid& grid, QTableView* table);

// Refills the owner grid from rsUsers and lists the first owner's messages. Errors are ignored.
void FillSubscriberGrid(AppContext& ctx, const RecordSet& rsUsers, const SubscriberViewControls& controls);

// Refills the message grid for the owner in the owner grid's current row: the rows are the owner's
// messages in the store, their cells read as they come into view. Errors are reported in a message
// box and the next step goes on.
void LoadMessages(AppContext& ctx, const SubscriberViewControls& controls);

// The owner grid's current row changed: loads that owner's messages unless the grid is being filled.
void gridSubscribers_CurrentRowChanged(AppContext& ctx, const SubscriberViewControls& controls);

} // namespace dw
