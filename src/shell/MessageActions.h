#pragma once
// What the main window offers beside its documented controls to find, narrow, sort, hear and hand
// over messages: the "Messages" menu button above the message grid (Find messages... with Ctrl+F,
// Play, Export messages...), the Play button
// beside the documented buttons (and Space or the context menu on a message row), the filter bar
// above the message grid, and sorting by a click on a column header of either grid. frmMain builds
// it once and calls its hooks after the documented fills and layout.

#include "audio/AudioPlayer.h"

#include <QDate>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QPushButton;
class QToolButton;
class QRect;
class QWidget;

namespace dw {

struct AppContext;
class GridSorting;
class MessageFilterBar;
class TableGrid;
class frmFindMessages;
class frmPlayMessage;

class MessageActions : public QObject {
public:
    MessageActions(AppContext& ctx, QWidget* window, TableGrid& gridSubscribers, TableGrid& gridMessages);
    ~MessageActions() override;

    // After the owner grid was filled (a backup opened): the owners in the store's order again.
    void ownersFilled();
    // After the message grid was refilled for an owner: the user's order and filter again.
    void messagesLoaded();
    // Puts the filter bar and the menu button on the row of the message count, over the message
    // grid's width, and the
    // Play button between the Restore and Exit buttons (hidden when the window is too narrow for it).
    void place(int left, int top, int right, const QRect& restoreButton, const QRect& exitButton);

    // Shows the owner and, in the message grid, the message with this object id.
    void showMessage(const QString& ownerAddress, const QString& objectId);
    void findMessages();
    void exportMessages();
    // Plays the current message of the message grid.
    void playMessage();

    QAction* mnuFindMessages;
    QAction* mnuPlayMessage;
    QAction* mnuExportMessages;
    QAction* mnuPlayRow; // Space on a message row, and the row's context menu
    QPushButton* cmdPlayMessage;
    QToolButton* cmdMessagesMenu;
    // Makes the player of the play window; the computer's sound output unless a test says otherwise.
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer = makeSystemAudioPlayer;
    // A hit of Find messages across the library: shown in the backup of that entry number, or in one
    // the user picks.
    std::function<void(qint64 number, const QString& ownerAddress, const QString& objectId)> showInBackup;
    std::function<void(const QString& ownerAddress, const QString& objectId)> pickBackup;
    MessageFilterBar* filterBar() const { return m_filterBar; }

private:
    // The newest arrival day of the owner (of the whole backup for an empty address); invalid when
    // the store cannot say.
    QDate newestDay(const QString& ownerAddress) const;

    AppContext& m_ctx;
    QWidget* m_window;
    TableGrid& m_gridSubscribers;
    TableGrid& m_gridMessages;
    GridSorting* m_sortOwners;
    GridSorting* m_sortMessages;
    MessageFilterBar* m_filterBar;
    std::unique_ptr<frmFindMessages> m_find;
    std::unique_ptr<frmPlayMessage> m_player;
};

} // namespace dw
