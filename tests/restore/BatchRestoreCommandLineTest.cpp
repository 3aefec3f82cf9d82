// dredgewell-cli restore: the batch over ODBC from the command line, its dry run and its exit statuses.
#include "BatchRestoreFixture.h"

#include "cli/CommandLine.h"
#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"

namespace dw::test {
namespace {

// The first run names Three before One and gives the alias in capitals, yet output follows arrival
// order and the alias still finds the target. The second run, by owner, sends only Two, since the
// journal already holds One and Three for this target and server. --again then sends One a fourth
// time despite the journal.
TEST_F(BatchRestoreTest, CommandLineRestoresOverOdbcSkipsOnTheSecondRunAndSendsAgainWithAgain)
{
    const CliRun first = restoreCli({Three, One, "--to", "JDOE"});
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, One + "\tsent\t250 Message accepted for delivery\n" + Three +
                             "\tsent\t250 Message accepted for delivery\n"
                             "Restore to Jane Doe <jdoe@convox.example>: 2 sent, 0 skipped (already restored), 0 failed.\n");
    EXPECT_EQ(server->received().size(), 2);

    const CliRun second = restoreCli({"--owner", "ann@corp.example", "--to", "jdoe"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, One + "\tskipped\talready restored\n" + Two + "\tsent\t250 Message accepted for delivery\n" + Three +
                              "\tskipped\talready restored\nRestore to Jane Doe <jdoe@convox.example>: 1 sent, 2 skipped (already "
                              "restored), 0 failed.\n");
    EXPECT_EQ(server->received().size(), 3);

    EXPECT_EQ(restoreCli({One, "--to", "jdoe", "--again"}).status, 0);
    EXPECT_EQ(server->received().size(), 4);
}

TEST_F(BatchRestoreTest, CommandLineDryRunListsAndContactsNoSmtpServer)
{
    // A journal entry for Two with the same target, address and server that restoreCli passes, so
    // the dry run must report it as already restored.
    RestoreJournal(RestoreJournal::pathFor(ctx())).record({Two, "sub-1", "jdoe@convox.example", "127.0.0.1", QDateTime::currentDateTimeUtc(), "250 OK"});
    const CliRun run = restoreCli({"--owner", "ann@corp.example", "--to", "jdoe", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Each line gives id, part count, audio bytes and state; One has a single part, so its byte
    // count is that part's size.
    EXPECT_EQ(lines[0], One + "\t1\t" + QString::number(parts[0][0].size()) + "\tnot restored");
    EXPECT_TRUE(lines[1].startsWith(Two + "\t2\t"));
    EXPECT_TRUE(lines[1].endsWith("\talready restored"));
    EXPECT_TRUE(lines[3].endsWith("nothing sent."));
    // Zero connections shows the dry run never reached the SMTP server.
    EXPECT_EQ(server->connectionCount(), 0);
}

// Each case expects its own exit status and a piece of stderr; an empty piece always matches,
// since every string contains it. Two entries whose aliases differ only in case make jdoe2
// ambiguous, so the error lists the candidates tab-separated.
TEST_F(BatchRestoreTest, CommandLineStopsWithItsOwnStatusForEachKindOfProblem)
{
    directory.add({"jdoe2", "John Doe", "sub-2", "john@convox.example"});
    // The alias is matched exactly, letter case ignored: two subscribers can still share one.
    directory.add({"JDOE2", "John Doe II", "sub-4", "john2@convox.example"});
    directory.add({"ann", "Ann Full", "sub-3", "ann@convox.example", 60000, 50000});
    const struct {
        const char* name;
        QStringList arguments;
        int status;
        QString err; // a part of what is said on stderr
    } cases[] = {
        {"NoTarget", {One, "--to", "nobody"}, 4, "no subscriber has the alias nobody"},
        {"SeveralTargets", {One, "--to", "jdoe2"}, 4, "jdoe2\tJohn Doe\tjohn@convox.example"},
        {"FullMailbox", {One, "--to", "ann"}, 5, ""},
        {"NoSuchMessage", {"0000000009ZZZZ", "--to", "jdoe"}, 1, ""},
        {"NoWhat", {"--to", "jdoe"}, 2, "give message object ids or --owner"},
        {"NoTo", {One}, 2, "--to ALIAS is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = restoreCli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
    }
    EXPECT_TRUE(server->received().isEmpty());

    // An opener that throws a Failure makes login fail. The command must exit with 3, name the
    // server in its message and not echo the password restoreCli put in the environment.
    ctx().openDirectoryConnection = [](const QString&) -> std::shared_ptr<DirectoryConnection> {
        throw Failure(-951, QStringLiteral("Incorrect password or user is not known on the database server."));
    };
    const CliRun refused = restoreCli({One, "--to", "jdoe"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_TRUE(refused.err.contains("login to 127.0.0.1 failed: Incorrect password"));
    EXPECT_FALSE(refused.err.contains("secret"));

    // Help exits 0 and documents the exit statuses.
    const CliRun help = cli({"restore", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("Exit status: 0 all sent or skipped, 1 some failed"));
}

} // namespace
} // namespace dw::test
