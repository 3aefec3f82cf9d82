// dw_bench_views TEMPLATE OWNERS MESSAGES: times the owner list and one owner's message list over a
// message store made from TEMPLATE (EmptyMessages.mdb) with that many owners and messages; half the
// messages belong to the first owner, the rest are spread over the others. Run with
// QT_QPA_PLATFORM=offscreen.

#include "BenchViews.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
    {
        SqliteDb db(store);
        db.exec(QStringLiteral("BEGIN"));
        bench::addBenchOwners(db, owners);
        SqliteStatement message = db.prepare(QStringLiteral(
            "INSERT INTO Messages (ToAddress, ToDisplayName, MessageObjectID, FromAddress, FromDisplayName, ArrivalTime,"
            " MessageID, CallerANI, Subject, Read, PriorityUrgent, SensitivityPrivate, IsSecure)"
            " VALUES (?, 'Owner', ?, 'caller@velvox.example.com', 'Caller', '2026-03-07 09:38:50', ?, '5551310716',"
            " 'Voice message', 1, 0, 0, 0)"));
        for (int m = 0; m < messages; ++m) {
            const int owner = m % 2 == 0 || owners == 1 ? 0 : 1 + m % (owners - 1);
            const QString id = QStringLiteral("%1").arg(m, 32, 16, QLatin1Char('0')).toUpper();
            message.run({bench::benchOwnerAddress(owner), id, QLatin1Char('<') + id + QLatin1Char('>')});
        }
        db.exec(QStringLiteral("COMMIT"));
    }

    bench::BenchViews views(store);
    TableGrid& ownerGrid = views.ownerGrid;
    QLabel& messageCount = views.messageCount;

    QElapsedTimer timer;
    timer.start();
    views.fillOwners(); // lists the first owner's messages too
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
