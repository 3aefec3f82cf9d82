#include "cli/ImportProgressLine.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace dw;

namespace {

// The progress line on a string with a clock the test moves.
struct Terminal {
    qint64 now = 0;
    QString screen;
    QTextStream stream{&screen};
    std::unique_ptr<ImportProgressLine> line = std::make_unique<ImportProgressLine>(stream, [this] { return now; });

    // Each state drawn, in order (every redraw starts with a carriage return).
    QStringList drawn()
    {
        stream.flush();
        QStringList states = screen.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        for (QString& state : states)
            state = state.trimmed();
        return states;
    }
};

} // namespace

TEST(ImportProgressLine, ShowsRecordsShareOfTheDumpSpeedAndTimeLeftOnOneLine)
{
    Terminal t;
    t.line->bytesRead(1'000'000, 4'000'000); // taking the dump out of the backup
    t.now = 500;
    t.line->bytesRead(2'000'000, 4'000'000);
    t.now = 1000;
    t.line->bytesRead(1'000'000, 10'000'000); // reading the dump: the bytes start again
    t.now = 2000;
    t.line->recordsProcessed(400);
    t.now = 2050;
    t.line->recordsProcessed(440); // too soon to draw again
    EXPECT_EQ(t.drawn(), (QStringList{
                             "Extracting the dump, 25% of the backup",
                             "Extracting the dump, 50% of the backup, 4.0 MB/s, 0:00 left",
                             "Loading data: 0 records, 10% of the dump",
                             "Loading data: 400 records, 10% of the dump, 1.0 MB/s, 0:09 left",
                         }));
    t.line.reset(); // the import is over: the last state, then the line ends
    EXPECT_EQ(t.drawn().last(), "Loading data: 440 records, 10% of the dump, 1.0 MB/s, 0:09 left");
    EXPECT_TRUE(t.screen.endsWith('\n'));
    // A shorter state wipes what the longer one before it left.
    EXPECT_TRUE(t.screen.contains("of the backup, 4.0 MB/s, 0:00 left\rLoading data: 0 records, 10% of the dump    "));
}

TEST(ImportProgressLine, LongImportsShowHoursAndAnUnknownSizeShowsNoShareOrTimeLeft)
{
    Terminal big;
    big.line->bytesRead(1'000'000, 10'000'000'000);
    big.now = 1000;
    big.line->bytesRead(2'000'000, 10'000'000'000);
    EXPECT_EQ(big.drawn().last(), "Extracting the dump, 0% of the backup, 2.0 MB/s, 1:23:19 left");

    Terminal unknown;
    unknown.line->bytesRead(1'000'000, 0);
    unknown.now = 1000;
    unknown.line->bytesRead(3'000'000, 0);
    EXPECT_EQ(unknown.drawn().last(), "Extracting the dump, 3.0 MB/s");
}

TEST(ImportProgressLine, AnImportThatReadNothingLeavesTheTerminalAlone)
{
    Terminal t;
    t.line.reset();
    EXPECT_TRUE(t.screen.isEmpty());
}
