// The man page of dredgewell-cli and its --help come from one declaration of the commands: the man
// page holds the sections made from it word for word, and --help names what the man page names.
#include "cli/CommandLine.h"
#include "cli/CommandDeclaration.h"
#include "cli/ManPage.h"

#include "CliRun.h"
#include "TestContext.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// Reads the man page from the source tree; it is not generated by the build.
QString manPage()
{
    return QString::fromUtf8(readFile(QStringLiteral(DW_SOURCE_DIR "/packaging/dredgewell-cli.1")));
}

TEST(ManPage, HoldsTheSynopsisCommandsOptionsAndStatusesOfTheDeclaration)
{
    const QString page = manPage();
    // An empty page would make every contains check below meaningless, so the test stops here.
    ASSERT_FALSE(page.isEmpty());
    // On a difference, the expected text is printed: paste it into the man page.
    EXPECT_TRUE(page.contains(manPageSynopsis())) << manPageSynopsis().toStdString();
    EXPECT_TRUE(page.contains(manPageReference())) << manPageReference().toStdString();
    // The page must also contain each of these exact texts.
    for (const char* text : {"restore", "DREDGEWELL_PASSWORD", ".B 3\n", ".B 4\n", ".B 5\n"})
        EXPECT_TRUE(page.contains(QLatin1String(text))) << text;
}

TEST(ManPage, AndHelpNameTheSameCommandsOptionsAndStatuses)
{
    application();
    TestContext t;
    const QString page = manPage();
    // The overview must list every command's usage line on a line of its own, indented two spaces.
    const CliRun overview = runCli(t.ctx, {"--help"});
    ASSERT_EQ(overview.status, 0);
    for (const CliCommand& command : cliCommands()) {
        SCOPED_TRACE(command.name);
        EXPECT_TRUE(overview.out.contains("  " + commandUsage(command) + "\n"));
        const CliRun help = runCli(t.ctx, {command.name, "--help"});
        ASSERT_EQ(help.status, 0);
        // Each command's own help must begin with the same usage line the overview shows.
        EXPECT_TRUE(help.out.startsWith("Usage: " + commandUsage(command) + "\n")) << help.out.toStdString();
        for (const CliOption& option : command.options) {
            EXPECT_TRUE(help.out.contains(QLatin1String(option.name))) << option.name;
            // Man page source writes hyphens as "\-", so "--to" is searched for as "\-\-to".
            EXPECT_TRUE(page.contains(QString::fromUtf8(option.name).replace("-", "\\-"))) << option.name;
        }
        for (const CliStatus& status : statusesOf(command))
            EXPECT_TRUE(help.out.contains(QStringLiteral("%1 ").arg(status.status))) << status.status;
        // Every declared option is read by the parser: none is unknown.
        QStringList all;
        for (const CliOption& option : command.options)
            all << QLatin1String(option.name) << (option.value ? QStringList{"x"} : QStringList{});
        EXPECT_TRUE(parseCommandArguments(command, all).problem.isEmpty());
    }
    for (const CliVariable& variable : cliEnvironment()) {
        EXPECT_TRUE(overview.out.contains(QLatin1String(variable.name))) << variable.name;
        EXPECT_TRUE(page.contains(QLatin1String(variable.name))) << variable.name;
    }
}

TEST(CommandArguments, AreReadAsDeclared)
{
    // Everything below assumes the declaration has an export command.
    const CliCommand& exportCommand = *std::find_if(cliCommands().begin(), cliCommands().end(),
                                                     [](const CliCommand& c) { return qstrcmp(c.name, "export") == 0; });
    const struct {
        QStringList arguments;
        QString problem;
        QString to;
        bool eml;
        QStringList rest;
    } cases[] = {
        {{"A", "--to", "dir", "B", "--eml"}, "", "dir", true, {"A", "B"}},
        {{"--to=dir one", "A"}, "", "dir one", false, {"A"}},
        {{"--to", "--eml"}, "", "--eml", false, {}}, // a value is taken as it is
        {{"A", "--to"}, "--to needs a value", "", false, {"A"}},
        {{"--eml=yes"}, "--eml takes no value", "", false, {}},
        {{"--wav", "A"}, "unknown option --wav", "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ParsedArguments parsed = parseCommandArguments(exportCommand, c.arguments);
        EXPECT_EQ(parsed.problem, c.problem);
        // When a problem is expected, the values, flags and other arguments are not checked.
        if (!c.problem.isEmpty())
            continue;
        // Values and flags are keyed by the option's full name, dashes included.
        EXPECT_EQ(parsed.values.value("--to"), c.to);
        EXPECT_EQ(parsed.flags.contains("--eml"), c.eml);
        EXPECT_EQ(parsed.rest, c.rest);
    }
}

} // namespace
