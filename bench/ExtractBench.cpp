// dw_bench_extract BACKUP STORE OBJECTID RUNS: times the extraction of one message's files from a
// backup three ways in the same run: through the member index kept in STORE, by a full scan of the
// archive (the fallback), and by GNU tar with a wildcard.

#include "components/ArchiveExtractor.h"
#include "platform/Folders.h"
#include "store/ArchiveMemberIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Holds the fastest and the median run time in seconds, and the file count that the last run
// returned.
struct Timing {
    double min = 0;
    double median = 0;
    int files = 0;
};

// Calls once runs times and times each call in nanoseconds, converted to seconds. After the sort,
// front() is the minimum and index size/2 is the median. With an even count this is the upper
// middle: for 4 runs it is index 2, the third fastest. runs must be at least 1, because front() on
// an empty vector is undefined; main clamps it.
Timing measure(int runs, const std::function<int()>& once)
{
    std::vector<double> seconds;
    int files = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Only the last run's count is kept, so the runs are expected to agree.
        files = once();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2], files};
}

// Extracts the members that match pattern into folder, using the member index of store. main
// passes an empty store path for the run labelled as the full scan.
int extract(const QString& backup, const QString& folder, const QString& pattern, const QString& store)
{
    dw::PrepareFolder(folder, true);
    dw::ArchiveExtractor x;
    x.setExtractionFolder(folder);
    x.setOption(1);
    x.setPattern(pattern);
    x.setMemberIndex(dw::memberIndexOf(store));
    return x.extract(backup);
}

void print(const char* what, const Timing& t)
{
    std::printf("  %-34s min %9.4f s  median %9.4f s  (%d files)\n", what, t.min, t.median, t.files);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: dw_bench_extract BACKUP STORE OBJECTID RUNS\n");
        return 2;
    }
    const QString backup = args[1];
    const QString store = args[2];
    // Wraps the object id in wildcards, so ABC becomes *ABC* and matches any member name
    // containing it. The same pattern goes to tar's --wildcards, so all three ways select the same
    // members.
    const QString pattern = "*" + args[3] + "*";
    // A RUNS argument that is not a number, or is 0 or negative, gives one run.
    const int runs = std::max(1, args[4].toInt());
    QTemporaryDir work;
    const QString folder = work.filePath("TEMPMsgs");

    // The import's extraction of the dump records the index; it is timed once, for information.
    const Timing indexing = measure(1, [&] { return extract(backup, work.filePath("TempTAR"), "*tbl_bodypart.data", store); });
    // The indexed and scanned runs share one folder and one pattern, so their counts can be
    // compared at the end.
    const Timing indexed = measure(runs, [&] { return extract(backup, folder, pattern, store); });
    const Timing scanned = measure(runs, [&] { return extract(backup, folder, pattern, QString()); });
    // The target folder is removed and recreated on each run, so the count covers only this run's
    // files. waitForFinished(-1) waits with no timeout. Files are counted recursively because tar
    // recreates member paths. A nonzero exit status reports -1 files.
    const Timing gnuTar = measure(runs, [&] {
        const QString target = work.filePath("tar");
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        QProcess tar;
        tar.start("tar", {"-xf", backup, "-C", target, "--wildcards", pattern});
        tar.waitForFinished(-1);
        int files = 0;
        for (QDirIterator it(target, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++files;
        return tar.exitCode() == 0 ? files : -1;
    });

    std::printf("extraction of %s (%d runs each)\n", qPrintable(pattern), runs);
    print("dump extraction + index recording", indexing);
    print("indexed", indexed);
    print("full scan (fallback)", scanned);
    print("GNU tar --wildcards", gnuTar);
    // Ratios of medians: a value above 1 means the indexed extraction was that many times faster.
    std::printf("  full scan / indexed (median): %.0fx   GNU tar / indexed (median): %.0fx\n",
                scanned.median / indexed.median, gnuTar.median / indexed.median);
    // Success needs the indexed and scanned extractions to agree on a nonzero count; tar's count
    // is not checked.
    return indexed.files == scanned.files && indexed.files > 0 ? 0 : 1;
}
