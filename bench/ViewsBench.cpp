// dw_bench_views TEMPLATE [OWNERS MESSAGES]: a message store made from TEMPLATE (EmptyMessages.mdb)
// with 5,000 owners and 200,000 messages (by default): half of them for the first owner, 20 each for
// the second and the third, the rest spread over the others. Times, in one run, the owner list and
// (a) choosing the second owner after the third (20 messages after 20), (b) choosing it after the
// first (20 after 100,000), (c) showing the first owner's messages; each until the message grid has
// painted its first page. Prints the medians, the ratios b/a and c/a, the memory while (c) is
// shown, and the time of sorting (c) by a column. Run with QT_QPA_PLATFORM=offscreen.

#include "BenchViews.h"
#include "store/StoreSchema.h"
#include "platform/GridModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace dw;

namespace {

constexpr int SmallOwner = 20;

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Resident memory now, in MB (from /proc/self/statm).
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(getpagesize()) / 1048576.0 : 0;
}

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: dw_bench_views TEMPLATE [OWNERS MESSAGES]\n");
        return 2;
    }
    const int owners = argc == 4 ? QByteArray(argv[2]).toInt() : 5000;
    const int messages = argc == 4 ? QByteArray(argv[3]).toInt() : 200000;
    const int bigOwner = messages / 2;
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("bench.MDB"));
    if (owners < 4 || messages < bigOwner + 2 * SmallOwner || !QFile::copy(QString::fromLocal8Bit(argv[1]), store)) {
        std::fprintf(stderr, "dw_bench_views: cannot make the store (at least 4 owners and 80 messages)\n");
        return 1;
    }
    {
        SqliteDb db(store);
        prepareMessageStore(db, store);
        db.exec(QStringLiteral("BEGIN"));
        bench::addBenchOwners(db, owners);
        SqliteStatement message = db.prepare(QStringLiteral(
            "INSERT INTO Messages (ToAddress, ToDisplayName, MessageObjectID, FromAddress, FromDisplayName, ArrivalTime,"
            " MessageID, CallerANI, Subject, Read, PriorityUrgent, SensitivityPrivate, IsSecure)"
            " VALUES (?, 'Owner', ?, 'caller@velvox.example.com', 'Caller', ?, ?, '5551310716',"
            " 'Voice message', ?, 0, 0, 0)"));
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
        for (int m = 0; m < messages; ++m) {
            // Interleaved, as an import of a real backup leaves them.
            int owner;
            if (m % 2 == 0 && m / 2 < bigOwner)
                owner = 0;
            else if (m % 50 == 1 && m / 50 < 2 * SmallOwner)
                owner = 1 + (m / 50) % 2;
            else
                owner = 3 + (m * 7919) % std::max(owners - 3, 1);
            const QString id = QStringLiteral("%1").arg(m, 32, 16, QLatin1Char('0')).toUpper();
            message.run({bench::benchOwnerAddress(owner), id, start.addSecs(qint64(m) * 97).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         QLatin1Char('<') + id + QLatin1Char('>'), m % 3 == 0});
        }
        db.exec(QStringLiteral("COMMIT"));
    }

    bench::BenchViews views(store);
    TableGrid& ownerGrid = views.ownerGrid;
    QTableView& messageTable = views.messageTable;
    // The message grid on screen, so that a choice ends with its first page painted.
    messageTable.resize(1000, 700);
    messageTable.show();
    const auto choose = [&](int owner) {
        ownerGrid.setCurrentRow(owner + 1);
        messageTable.viewport()->repaint();
    };

    const double fill = seconds([&] { views.fillOwners(); });
    std::printf("%d owners, %d messages; the owner list (with the first owner's messages) %.3f s\n", owners, messages, fill);

    std::vector<double> a, b, c;
    QString countA, countB, countC;
    double residentShown = 0;
    int cachedShown = 0;
    const double residentBefore = residentMb();
    for (int round = 0; round < 7; ++round) {
        choose(2);
        a.push_back(seconds([&] { choose(1); }));
        countA = views.messageCount.text();
        c.push_back(seconds([&] { choose(0); }));
        countC = views.messageCount.text();
        residentShown = std::max(residentShown, residentMb());
        cachedShown = std::max(cachedShown, views.messageGrid.model()->cachedRows());
        b.push_back(seconds([&] { choose(1); }));
        countB = views.messageCount.text();
    }
    const double ma = median(a), mb = median(b), mc = median(c);
    std::printf("  (a) %s messages after 20:      %.4f s\n", qPrintable(countA), ma);
    std::printf("  (b) %s messages after %s:  %.4f s  b/a = %.2f (goal <= 2)\n", qPrintable(countB), qPrintable(countC), mb,
                mb / ma);
    std::printf("  (c) the %s messages shown: %.4f s  c/a = %.2f (goal <= 10)\n", qPrintable(countC), mc, mc / ma);
    std::printf("  memory while (c) is shown: %d rows held by the grid (of %s), resident %.1f MB (%.1f MB before the"
                " choices), peak %.1f MB\n",
                cachedShown, qPrintable(countC), residentShown, residentBefore, peakResidentMb());

    // Sorting the shown 100,000 by a date, a text and a flag column (what a header click does).
    choose(0);
    for (const char* key : {"ArrivalTime", "FromDisplayName", "Read"}) {
        const int column = views.messageGrid.ColumnIndexOfKey(QLatin1String(key));
        const double sorted = seconds([&] {
            views.messageGrid.model()->sort(column, Qt::DescendingOrder);
            messageTable.viewport()->repaint();
        });
        std::printf("  sorting the %s messages by %s: %.3f s\n", qPrintable(countC), key, sorted);
    }
    return 0;
}
