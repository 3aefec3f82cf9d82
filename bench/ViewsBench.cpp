// dw_bench_views TEMPLATE OWNERS MESSAGES: times the owner list and one owner's message list over a
// message store made from TEMPLATE (EmptyMessages.mdb) with that many owners and messages; half the
// messages belong to the first owner, the rest are spread over the others. Run with
// QT_QPA_PLATFORM=offscreen.

#include "browse/SubscriberViews.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/SqliteDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace dw;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: dw_bench_views TEMPLATE OWNERS MESSAGES\n");
        return 2;
    }
    const int owners = QByteArray(argv[2]).toInt();
    const int messages = QByteArray(argv[3]).toInt();
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("bench.MDB"));
    if (owners < 1 || !QFile::copy(QString::fromLocal8Bit(argv[1]), store)) {
        std::fprintf(stderr, "dw_bench_views: cannot make the store\n");
        return 1;
    }
    const auto address = [](int owner) { return QStringLiteral("owner%1@velvox.example.com").arg(owner); };
    {
        SqliteDb db(store);
        db.exec(QStringLiteral("BEGIN"));
        SqliteStatement user = db.prepare(QStringLiteral("INSERT INTO Users VALUES (?, ?, ?)"));
        for (int o = 0; o < owners; ++o)
            user.run({QStringLiteral("owner%1").arg(o), QStringLiteral("Owner %1").arg(o), address(o)});
        SqliteStatement message = db.prepare(QStringLiteral(
            "INSERT INTO Messages (ToAddress, ToDisplayName, MessageObjectID, FromAddress, FromDisplayName, ArrivalTime,"
            " MessageID, CallerANI, Subject, Read, PriorityUrgent, SensitivityPrivate, IsSecure)"
            " VALUES (?, 'Owner', ?, 'caller@velvox.example.com', 'Caller', '2026-03-07 09:38:50', ?, '5551310716',"
            " 'Voice message', 1, 0, 0, 0)"));
        for (int m = 0; m < messages; ++m) {
            const int owner = m % 2 == 0 || owners == 1 ? 0 : 1 + m % (owners - 1);
            const QString id = QStringLiteral("%1").arg(m, 32, 16, QLatin1Char('0')).toUpper();
            message.run({address(owner), id, QLatin1Char('<') + id + QLatin1Char('>')});
        }
        db.exec(QStringLiteral("COMMIT"));
    }

    struct SilentDialogs : Dialogs {
        MsgAnswer message(const QString& text, MsgButtons, const QString&) override
        {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return MsgAnswer::Ok;
        }
        QString openFile(const OpenFileRequest&) override { return QString(); }
    } dialogs;
    AppContext ctx;
    ctx.dialogs = &dialogs;
    ctx.MessageStoreConnectString = store;
    QTableWidget ownerTable, messageTable;
    TableGrid ownerGrid(&ownerTable), messageGrid(&messageTable);
    designMessageGrid(messageGrid, &messageTable);
    QLabel ownerCount, messageCount;
    const SubscriberViewControls controls{ownerGrid, messageGrid, &ownerCount, &messageCount};
    ownerGrid.onCurrentRowChanged = [&] { gridSubscribers_CurrentRowChanged(ctx, controls); };

    QElapsedTimer timer;
    timer.start();
    const RecordSet rsUsers = SqliteDb(store).query(QStringLiteral("SELECT Alias, DisplayName, SMTPAddress FROM Users"));
    FillSubscriberGrid(ctx, rsUsers, controls); // lists the first owner's messages too
    const double fill = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    ownerGrid.setCurrentRow(2);
    const double other = double(timer.nsecsElapsed()) / 1e9;
    const QString otherCount = messageCount.text();
    timer.restart();
    ownerGrid.setCurrentRow(1);
    const double first = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%d owners, %d messages: owner fill with the first owner's %s messages %.3f s; "
                "another owner's %s messages %.3f s; the first owner's again %.3f s\n",
                owners, messages, qPrintable(messageCount.text()), fill, qPrintable(otherCount), other, first);
    return 0;
}
