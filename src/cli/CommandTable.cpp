// The commands of dredgewell-cli as the parser, --help and the man page know them.
#include "cli/CommandDeclaration.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/RestoreCommand.h"

namespace dw {

namespace {

// The shared exit status of every command that takes the work lock (import, extract, export, add
// and use), so `--help` and the man page show the same text for each of them.
const CliStatus BusyStatus{ExitBusy, "another Dredgewell (the window or another dredgewell-cli) is importing,\n"
                                     "extracting, exporting or restoring in the same data folder; try again\n"
                                     "when it has finished"};

// The `--from BACKUP` option shared by messages, extract, restore and export; find declares its
// own `--from` of the same name, which means the sender's text there and not a backup.
const CliOption FromOption{"--from", "BACKUP", "a backup of the library (its number in backups, or its path)\n"
                                                "instead of the backup imported last",
                           false};

} // namespace

// The table is built on the first call and kept for the whole run, so callers may hold references
// into it. The third field of each entry is the count of bare arguments: 1 or 0 means the parser
// checks the count, and -1 means any count, which the command checks itself.
const std::vector<CliCommand>& cliCommands()
{
    // The statuses a command lists are either added after the common 0, 1 and 2, or, when the list
    // starts with status 0, replace them (see hasOwnStatusList). So import's list yields 0, 1, 2,
    // ExitDamagedBackup and the busy status, while restore's list stands alone only if
    // RestoreAllDone is 0.
    static const std::vector<CliCommand> commands{
        {"import", "BACKUP.tar", 1,
         "Imports the backup into its message store (the same store and summary as the window);\n"
         "the summary goes to standard output, the progress to standard error.",
         "On a terminal the progress is one line, rewritten in place (records read, share of the dump,\n"
         "speed, time left); anywhere else (a pipe, a log file) a line every 40 records. Of a damaged\n"
         "backup (cut short, or with a member that stops the reading) the complete records before the\n"
         "damage are imported; after the summary a warning on standard error says how far the backup\n"
         "could be read.",
         {},
         {{ExitDamagedBackup, "import read a damaged backup: the complete records before the damage were\n"
                              "imported and summarised, and the warning is on standard error"},
          BusyStatus},
         importCommand},
        {"owners", "", 0, "Lists the owners of the backup imported last: alias, name, address (tab-separated).",
         "A store whose import did not run to its end (it was killed or failed) is refused until the\n"
         "backup is imported again.",
         {}, {}, ownersCommand},
        {"messages", "ADDRESS", 1, "Lists that owner's messages of the backup imported last, one tab-separated row each.",
         "A store whose import did not run to its end is refused, as by owners.", {FromOption}, {}, messagesCommand},
        {"extract", "OBJECTID", 1,
         "Extracts that message's files into the work folder TEMPMsgs/; prints the folder and the count.",
         "A store whose import did not run to its end is refused, as by owners.", {FromOption}, {BusyStatus}, extractCommand},
        {"restore", "(OBJECTID... | --owner ADDRESS) --to ALIAS", -1,
         "Restores messages of the backup imported last into the mailbox of the subscriber with that alias\n"
         "(exactly one must match), in arrival order, skipping those the restore journal lists as already\n"
         "restored to that subscriber on that server.",
         "The alias is matched exactly (letter case ignored, no wildcards). A message an earlier run was\n"
         "handing to the server when it ended is uncertain: listed as such and not sent without --again.\n"
         "Output: one tab-separated line per message (object id, sent/skipped/failed/uncertain, detail),\n"
         "then a summary line; messages of the program go to standard error.",
         {{"--owner", "ADDRESS", "all messages of that owner"},
          {"--to", "ALIAS", "the target subscriber, found by the subscriber search by alias"},
          {"--server", "HOST", "the directory login, with --port and --login; the password from\n"
                               "--password-file or DREDGEWELL_PASSWORD. Without them: your saved login."},
          {"--port", "N", "the directory server's port"},
          {"--login", "NAME", "the directory login name"},
          {"--password-file", "FILE", "the file whose first line is the password"},
          {"--smtp-port", "N", "the SMTP port (default: setting ApplicationSettings/SMTPPort, else 25);\n"
                               "the SMTP host is the server"},
          {"--dry-run", nullptr, "list what would be sent (object id, parts, bytes, already restored or\n"
                                 "uncertain); "
"no SMTP server is contacted"},
          {"--again", nullptr, "also send messages the journal lists as restored or uncertain"},
          FromOption},
         {{RestoreAllDone, "all sent or skipped"},
          {RestoreSomeFailed, "some failed or uncertain (or the restore could not start, or the restore\n"
                             "journal could not be written)"},
          {RestoreUsage, "usage"},
          {RestoreLoginFailed, "login failed"},
          {RestoreNoSuchTarget, "no such target (none or several subscribers match, or no mailbox)"},
          {RestoreMailboxFull, "mailbox or mail store full"},
          {RestoreBusy, "another Dredgewell is importing, extracting, exporting or restoring in the same\n"
                        "data folder"}},
         restoreCommand},
        {"find", "", -1,
         "Lists the messages of every owner that match (text anywhere, letter case and accents ignored;\n"
         "days as yyyy-MM-dd): the owner's address, then the columns of messages.",
         "All the options given must match; a caller number typed as a phone number matches on its\n"
         "digits alone; both ends of the day range are included.",
         {{"--caller", "TEXT", "the caller number holds TEXT"},
          {"--from", "TEXT", "the sender's address or name holds TEXT"},
          {"--subject", "TEXT", "the subject holds TEXT"},
          {"--since", "DAY", "arrived on DAY or later"},
          {"--until", "DAY", "arrived on DAY or earlier"},
          {"--all-backups", nullptr, "every backup of the library: each message once, with how many backups\n"
                                     "hold it and the first and last of them (paths, by backup date)"}},
         {}, findCommand},
        {"export", "(--owner ADDRESS | OBJECTID...) --to DIR", -1,
         "Writes the messages into DIR: one WAV each (parts joined with the beep), with --eml the message as\n"
         "a restore would submit it, and messages.csv; never overwrites a file.",
         "Names sort by arrival time and show the caller. A file that is already there stops the export\n"
         "before it writes anything. A message that cannot be written is named on standard error with\n"
         "the reason, which messages.csv shows in place of its file, and the others are written (status 1).\n"
         "Each file written is named on standard output.",
         {{"--owner", "ADDRESS", "every message of that owner"},
          {"--to", "DIR", "the folder to write into; made when missing"},
          {"--eml", nullptr, "also write each message as an .eml file"},
          FromOption},
         {BusyStatus}, exportCommand},
        {"backups", "", 0,
         "Lists the backup library, by backup date: number, path, backup date, owners, messages,\n"
         "complete, imported (tab-separated).",
         "Every backup imported (by the window, import, add or use) is kept in the library, once per\n"
         "path; the backup date is the newest arrival in it (the file's time when it has no message).",
         {}, {}, backupsCommand},
        {"add", "PATH...", -1,
         "Adds backup files, or folders searched for *.tar files, to the backup library; prints each\n"
         "backup taken in as backups lists it, the progress on standard error.",
         "A backup already listed whose file is unchanged is not imported again; a changed one is.\n"
         "Each import is the same as import's, so the backup imported last is the last one added.",
         {}, {BusyStatus}, addCommand},
        {"use", "BACKUP", 1,
         "Makes a backup of the library (its number in backups, or its path) the one later commands\n"
         "work on: at once when its file is unchanged, else after importing it again.",
         "Prints the backup as backups lists it (after the import's summary when it was imported).\n"
         "The next import or add ends its use.",
         {}, {BusyStatus}, useCommand},
        {"diff", "OLD NEW", -1,
         "Compares two backups of the library: the messages of OLD that NEW no longer holds and the\n"
         "ones new in NEW, by owner and arrival: gone or new, object id, owner, arrival, caller,\n"
         "subject (tab-separated).",
         "OLD and NEW are numbers in backups or paths. A message both hold with a changed row (read\n"
         "since, say) is neither gone nor new.",
         {{"--owner", "ADDRESS", "only that owner's messages"},
          {"--gone", nullptr, "only the messages gone"},
          {"--new", nullptr, "only the new messages"}},
         {}, diffCommand},
    };
    // Static local initialisation runs once even if the first calls come from several threads.
    return commands;
}

// The options every command accepts; the header says runCommandLine answers them and runs nothing.
const std::vector<CliOption>& cliCommonOptions()
{
    static const std::vector<CliOption> options{{"--help", nullptr, "show this help and exit"},
                                                 {"--version", nullptr, "show the version and exit"}};
    return options;
}

// These three match the exit statuses runCommandLine's header promises for every command.
const std::vector<CliStatus>& cliCommonStatuses()
{
    static const std::vector<CliStatus> statuses{
        {0, "the command succeeded"},
        {1, "the command failed; the reason is on standard error"},
        {2, "the command line was wrong; the usage is on standard error"},
    };
    return statuses;
}

// Only the text `--help` and the man page show; nothing here reads these variables.
const std::vector<CliVariable>& cliEnvironment()
{
    static const std::vector<CliVariable> environment{
        {"DREDGEWELL_PASSWORD", "the directory password of restore --server when no --password-file is given"},
        {"XDG_DATA_HOME", "parent of the data folder (default ~/.local/share)"},
        {"XDG_CONFIG_HOME", "parent of the settings folder (default ~/.config)"},
    };
    return environment;
}

// An empty list, or one whose first entry is not 0, means the command's statuses are additions to
// the common ones.
bool hasOwnStatusList(const CliCommand& command)
{
    return !command.statuses.empty() && command.statuses.front().status == 0;
}

// The result is a new list on each call. For example, extract's `{BusyStatus}` becomes 0, 1, 2,
// then ExitBusy.
std::vector<CliStatus> statusesOf(const CliCommand& command)
{
    if (hasOwnStatusList(command))
        return command.statuses;
    std::vector<CliStatus> statuses = cliCommonStatuses();
    // Appended after the common ones, so the order printed is common statuses first, then the
    // command's own.
    statuses.insert(statuses.end(), command.statuses.begin(), command.statuses.end());
    return statuses;
}

} // namespace dw
