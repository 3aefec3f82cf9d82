#pragma once
// What every procedure of the program reaches: the app folder, the seams that tests replace, and the
// program-wide state that lives as long as the process.

#include "platform/AppFolders.h"

#include <QString>

#include <functional>
#include <memory>

class QLockFile;
class QSettings;

namespace dw {

class Dialogs;
class Processes;
class Log;
class DirectoryConnection;
class WorkStationInfo;
class MailSession;

struct AppContext {
    // Folder of the executable; no trailing separator. Where files are read and written: folders().
    QString appFolder;
    Dialogs* dialogs = nullptr;
    Processes* processes = nullptr;
    Log* log = nullptr;
    // Per-user settings file; empty means the user's own settings store (organisation and
    // application "Dredgewell"). Tests pass a file of their own.
    QString settingsFile;
    // The machine-wide store of saved logins (an INI file in a machine-wide location).
    QString machineStoreFile = AppFolders::machineStoreFile();
    // Ends the process at once. Never returns: tests install one that throws ProcessEnded.
    std::function<void(int)> endProcess;
    // Opens the directory connection with a connect string (throws Failure when refused); empty means
    // ODBC. Tests hand over a fake or an SQLite database behind the SQLite ODBC driver.
    std::function<std::shared_ptr<DirectoryConnection>(const QString& connectString)> openDirectoryConnection;
    // The single-instance lock file.
    QString instanceLockFile = AppFolders::instanceLockFile();
    // The per-user data folder, written to when the folder beside the executable is not the app
    // folder (see AppFolders::decide). Tests pass one of their own.
    QString userFolder = AppFolders::userDataFolder();

    // Program-wide state.
    QString MessageStoreConnectString; // full path of the current message store; empty until one is made
    QString BackupTarPath;             // the backup opened last
    std::shared_ptr<DirectoryConnection> cnRemoteDB;
    QString strRemoteConnectString;    // holds the password: never logged, never shown
    QString environmentPassword;       // DREDGEWELL_PASSWORD, taken out of the environment (takeEnvironmentPassword)
    QString remoteServerName;          // the login dialog's server box at the last successful login (the SMTP host)
    std::shared_ptr<WorkStationInfo> oWorkStation;
    std::shared_ptr<MailSession> mailSession;
    std::shared_ptr<QLockFile> instanceLock; // held while this process is the running instance

    // The shipped and the writable files of the program in appFolder.
    AppFolders folders() const { return AppFolders::decide(appFolder, userFolder); }
    std::unique_ptr<QSettings> settings() const;
};

// The running program's context: the organisation and application names of its settings, the app
// folder beside the executable (and the folder it writes to, made when missing), the given seams, and
// an end of process that exits at once. Call once the application object exists.
void setUpProgramContext(AppContext& ctx, Dialogs& dialogs, Processes& processes, Log& log);

// Moves DREDGEWELL_PASSWORD (the command line's login password) out of the environment into
// ctx.environmentPassword, so that no program started later inherits it. The set-up does it first.
void takeEnvironmentPassword(AppContext& ctx);

// Thrown by a test's endProcess so that the code after an exit path never runs.
struct ProcessEnded {
    int code = 0;
};

} // namespace dw
