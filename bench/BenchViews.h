#pragma once
// The main window's two grids without the window, over a store, as the views benchmarks drive them.

#include "shell/SubscriberViews.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "shell/TableGrid.h"
#include "platform/RecordSet.h"
#include "platform/SqliteDb.h"

#include <QLabel>
#include <QTableView>

#include <cstdio>

namespace dw::bench {

inline QString benchOwnerAddress(int owner)
{
    return QStringLiteral("owner%1@velvox.example.com").arg(owner);
}

// Owners 0 to owners - 1 into the store's Users table (inside the caller's transaction).
inline void addBenchOwners(SqliteDb& db, int owners)
{
    SqliteStatement user = db.prepare(QStringLiteral("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES (?, ?, ?)"));
    for (int o = 0; o < owners; ++o)
        user.run({QStringLiteral("owner%1").arg(o), QStringLiteral("Owner %1").arg(o), benchOwnerAddress(o)});
}

// A message box is printed, answered and never waited for.
struct PrintedDialogs : Dialogs {
    MsgAnswer message(const QString& text, MsgButtons, const QString&) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return MsgAnswer::Ok;
    }
    QString openFile(const OpenFileRequest&) override { return QString(); }
};

struct BenchViews {
    explicit BenchViews(const QString& store)
    {
        ctx.dialogs = &dialogs;
        ctx.MessageStoreConnectString = store;
        designMessageGrid(messageGrid, &messageTable);
        ownerGrid.onCurrentRowChanged = [this] { gridSubscribers_CurrentRowChanged(ctx, controls); };
    }
    // The owner list, with the first owner's messages.
    void fillOwners()
    {
        const RecordSet rsUsers = SqliteDb(ctx.MessageStoreConnectString)
                                      .query(QStringLiteral("SELECT Alias, DisplayName, SMTPAddress FROM Users"));
        FillSubscriberGrid(ctx, rsUsers, controls);
    }

    PrintedDialogs dialogs;
    AppContext ctx;
    QTableView ownerTable, messageTable;
    TableGrid ownerGrid{&ownerTable}, messageGrid{&messageTable};
    QLabel ownerCount, messageCount;
    const SubscriberViewControls controls{ownerGrid, messageGrid, &ownerCount, &messageCount};
};

} // namespace dw::bench
