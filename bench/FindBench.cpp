// dw_bench_find TEMPLATE [MESSAGES OWNERS ONE_OWNER]: a message store made from TEMPLATE
// (EmptyMessages.mdb) with 200,000 messages over 5,000 owners, 40,000 of them for one owner (by
// default). Times, in one run: that owner's plain message list in the grid, filter steps over it,
// and finds across the whole store as the find window runs them; each against the plain list's time.
// Run with QT_QPA_PLATFORM=offscreen.

#include "BenchViews.h"
#include "shell/MessageFilter.h"
#include "shell/frmFindMessages.h"
#include "shell/TableGrid.h"
#include "store/StoreSchema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace dw;

namespace {

// Measures the wall time of a single call to work, in seconds.
double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Two arguments mean the defaults. Five give all three counts. Any other count prints the
    // usage.
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: dw_bench_find TEMPLATE [MESSAGES OWNERS ONE_OWNER]\n");
        return 2;
    }
    const int messages = argc == 5 ? QByteArray(argv[2]).toInt() : 200000;
    const int owners = argc == 5 ? QByteArray(argv[3]).toInt() : 5000;
    const int oneOwner = argc == 5 ? QByteArray(argv[4]).toInt() : 40000;
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("bench.MDB"));
    // owners must be at least 2, because messages after the one owner's share are spread with m %
    // (owners - 1). One owner would make that a modulo by zero.
    if (owners < 2 || !QFile::copy(QString::fromLocal8Bit(argv[1]), store)) {
        std::fprintf(stderr, "dw_bench_find: cannot make the store\n");
        return 1;
    }
    const QStringList names = {QStringLiteral("Renée Dupré"), QStringLiteral("John Smith"), QStringLiteral("Zoë Ångström"),
                               QStringLiteral("MARIA GARCÍA"), QStringLiteral("li wei")};
    const QStringList subjects = {QStringLiteral("Voice message"), QStringLiteral("Rückruf bitte"),
                                  QStringLiteral("Invoice question"), QStringLiteral("Été plans")};
    QElapsedTimer writing;
    writing.start();
    {
        // The fixed seed writes the same store on every run, so timings from different runs
        // compare.
        QRandomGenerator random(7);
        SqliteDb db(store);
        // As the import writes them: through the triggers that keep the search table.
        prepareMessageStore(db, store);
        // All owners and messages go in one transaction, committed after the loop.
        db.exec(QStringLiteral("BEGIN"));
        bench::addBenchOwners(db, owners);
        SqliteStatement message = db.prepare(QStringLiteral(
            "INSERT INTO Messages (ToAddress, ToDisplayName, MessageObjectID, FromAddress, FromDisplayName, ArrivalTime,"
            " MessageID, CallerANI, Subject, Read, PriorityUrgent, SensitivityPrivate, IsSecure)"
            " VALUES (?, 'Owner', ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"));
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
        for (int m = 0; m < messages; ++m) {
            // The first oneOwner messages go to owner 0, and the rest cycle over owners 1 to
            // owners - 1. With the defaults, m = 40000 gives 1 + 40000 % 4999 = 1 + 8 = owner 9.
            const int owner = m < oneOwner ? 0 : 1 + m % (owners - 1);
            // The message index as 32 upper-case hex digits, zero-padded, so ids are unique. For
            // example, m = 255 ends in 0FF. MessageID wraps the same id in angle brackets.
            const QString id = QStringLiteral("%1").arg(m, 32, 16, QLatin1Char('0')).toUpper();
            const QString name = names[int(random.bounded(names.size()))];
            // The sender address is the name's first word in lower case. The arrival time falls
            // within 365 days of the start. CallerANI is 555 followed by a random number padded to
            // 7 digits. About half the messages are marked read.
            message.run({bench::benchOwnerAddress(owner), id, name.section(' ', 0, 0).toLower() + QStringLiteral("@caller.example"), name,
                         start.addSecs(qint64(random.bounded(365 * 86400))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         QLatin1Char('<') + id + QLatin1Char('>'),
                         QStringLiteral("555%1").arg(random.bounded(10000000), 7, 10, QLatin1Char('0')),
                         subjects[int(random.bounded(subjects.size()))], random.bounded(2) == 1});
        }
        db.exec(QStringLiteral("COMMIT"));
    }
    std::printf("store written in %.2f s (each message through the search table's trigger, as an import writes it)\n",
                double(writing.nsecsElapsed()) / 1e9);

    // Moving the owner grid to row 2 first means the timed call below changes the current row.
    // That change runs the handler BenchViews wired to onCurrentRowChanged, which fills the
    // message grid.
    bench::BenchViews views(store);
    TableGrid& ownerGrid = views.ownerGrid;
    views.fillOwners();
    ownerGrid.setCurrentRow(2);

    // This plain-list time is the baseline that every filter and find below is divided by.
    const double plain = seconds([&] { ownerGrid.setCurrentRow(1); });
    std::printf("%d messages, %d owners; the owner's plain list of %s messages: %.3f s\n", messages, owners,
                qPrintable(views.messageCount.text()), plain);

    // The filters are applied in order to the grid that already holds the owner's list. The final
    // empty criteria clears the filter, and each step prints how many of the total rows it shows.
    const struct {
        const char* what;
        MessageCriteria criteria;
    } filters[] = {
        {"filter text \"renee\"", {.anyText = QStringLiteral("renee")}},
        {"filter caller \"555-01\"", {.anyText = QStringLiteral("555-01")}},
        {"filter text \"x\" (a letter at a time)", {.anyText = QStringLiteral("x")}},
        {"filter March 2025", {.since = QDate(2025, 3, 1), .until = QDate(2025, 3, 31)}},
        {"filter cleared", {}},
    };
    for (const auto& f : filters) {
        FilterCount count;
        // Only applyMessageFilter is timed, not the printing.
        const double time = seconds([&] { count = applyMessageFilter(views.messageGrid, f.criteria); });
        std::printf("  %-40s %6d of %d shown  %.3f s  (%.2f x the plain list)\n", f.what, count.shown, count.total, time,
                    time / plain);
    }
    const struct {
        const char* what;
        MessageCriteria criteria;
    } finds[] = {
        {"find caller \"555-0199\"", {.caller = QStringLiteral("555-0199")}},
        {"find sender \"zoe\" in March 2025", {.from = QStringLiteral("zoe"), .since = QDate(2025, 3, 1),
                                               .until = QDate(2025, 3, 31)}},
        {"find subject \"ruckruf\"", {.subject = QStringLiteral("ruckruf")}},
    };
    // As the find window runs them: the hits' ids, then the cells of the rows it shows.
    frmFindMessages window(views.ctx, nullptr);
    // One window is reused for every find. Each time covers the find and reading its hit count.
    for (const auto& f : finds) {
        int hits = 0;
        const double time = seconds([&] {
            window.find(f.criteria);
            hits = window.hits().RowCount() - 1;
        });
        std::printf("  %-40s %6d hits           %.3f s  (%.2f x the plain list)\n", f.what, hits, time, time / plain);
    }
    return 0;
}
