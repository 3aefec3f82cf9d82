/*
 * Checks how AppFolders chooses three roots from the program's folder and the user's data folder:
 * a shipped folder for read-only files, a helper folder for programs, and a writable folder for
 * stores, dumps and logs. AppFolders::decide takes both folders and looks at what lies beside the
 * executable; each file path is then one of these roots joined with a fixed name. The user's data
 * folder comes from XDG_DATA_HOME or HOME, and makeWritableFolder creates it with its parents.
 * Tests that change the environment put it back through a guard.
 */
#include "platform/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace dw;

namespace {

// Creates an empty file, making its parent folders first; a failed ASSERT_TRUE returns only from
// this helper, so the calling test carries on.
void makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Restores an environment variable when it goes.
class EnvironmentGuard {
public:
    // Records whether the variable was set at all, not just its value, since an unset variable and
    // an empty one must be restored differently.
    explicit EnvironmentGuard(const char* name) : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~EnvironmentGuard()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    // Copying is deleted so that only one guard restores each variable, and only once.
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

} // namespace

// A program that runs in place (a writable folder, not an installed prefix): everything it ships and
// writes is beside the executable, under the names the documentation gives.
TEST(AppFolders, EverythingLiesBesideTheProgram)
{
    QTemporaryDir dir;
    // cleanPath drops any trailing slash or dot segments so string comparisons with joined paths
    // match exactly.
    const QString app = QDir::cleanPath(dir.path());
    // The temporary folder is writable and holds no installed layout, so decide picks it for both
    // shipped and writable files and the user folder goes unused.
    const AppFolders folders = AppFolders::decide(app, app + "/user");
    EXPECT_EQ(folders.shippedFolder(), app);
    EXPECT_EQ(folders.writableFolder(), app);
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {folders.emptyMessageStoreTemplate(), app + "/EmptyMessages.mdb"},
        {folders.savedLoginsTemplate(), app + "/ServerInfo_clean.mdb"},
        {folders.beepFile(), app + "/beep.wav"},
        {folders.wavcatProgram(), app + "/wavcat"},
        {folders.helpPage(), app + "/Help/Dredgewell.htm"},
        {folders.messageStoreFolder(), app + "/MessageMDBs"},
        {folders.messageStore("week12.tar"), app + "/MessageMDBs/week12.tar.MDB"},
        {folders.dumpFolder(), app + "/TempTAR"},
        {folders.messageFilesFolder(), app + "/TEMPMsgs"},
        {folders.logFile(), app + "/Logs/Dredgewell.log"},
        {folders.savedLogins(), app + "/ServerInfo.mdb"},
        {folders.compoundMessage(), app + "/CompoundMessageOutput.wav"},
        {AppFolders::machineStoreFile(), "/etc/xdg/Dredgewell/MachineSettings.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.path, c.expected);
}

TEST(AppFolders, TheLayoutBesideTheExecutableDecidesWhereFilesAreReadAndWritten)
{
    struct Case {
        const char* name;
        // Lays out the tree under root; returns the executable's folder (relative to root).
        std::function<QString(const QString& root)> layOut;
        const char* shipped; // relative to root
        const char* helpers; // relative to root
        const char* writable; // relative to root; "user" for the per-user data folder
    };
    const Case cases[] = {
        {"a writable app folder (the build tree, a portable copy) is used for everything",
         [](const QString& root) {
             // The shipped template and helper sit directly in the app folder, which QTemporaryDir
             // leaves writable.
             makeFile(root + "/app/EmptyMessages.mdb");
             makeFile(root + "/app/wavcat");
             return QStringLiteral("app");
         },
         "app", "app", "app"},
        {"an app folder that cannot be written is read, and the user's data folder is written",
         [](const QString& root) {
             makeFile(root + "/blocker"); // a folder under a file: nothing can be created there
             // The executable's folder lies under a file, so it cannot exist or be created; decide
             // must fall back to the user's folder for writing while still reading from the app
             // path.
             return QStringLiteral("blocker/app");
         },
         "blocker/app", "blocker/app", "user"},
        {"an installed program reads from the prefix and writes the user's data folder, even when the "
         "bin folder could be written",
         [](const QString& root) {
             // A bin folder with share/dredgewell and lib/dredgewell beside it is read as an
             // installed prefix: shipped files from share, helpers from lib.
             makeFile(root + "/usr/bin/dredgewell");
             makeFile(root + "/usr/share/dredgewell/EmptyMessages.mdb");
             makeFile(root + "/usr/lib/dredgewell/wavcat");
             return QStringLiteral("usr/bin");
         },
         "usr/share/dredgewell", "usr/lib/dredgewell", "user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString root = QDir::cleanPath(dir.path());
        const QString user = root + "/home/.local/share/Dredgewell";
        // layOut builds the tree before decide runs, so decide sees the files it looks for.
        const QString programFolder = root + "/" + c.layOut(root);
        // The marker "user" stands for the per-user data folder rather than a path under root.
        const QString writable = QString(c.writable) == "user" ? user : root + "/" + c.writable;

        const AppFolders folders = AppFolders::decide(programFolder, user);
        EXPECT_EQ(folders.shippedFolder(), root + "/" + c.shipped);
        EXPECT_EQ(folders.helperFolder(), root + "/" + c.helpers);
        EXPECT_EQ(folders.writableFolder(), writable);
        EXPECT_EQ(folders.emptyMessageStoreTemplate(), root + "/" + c.shipped + "/EmptyMessages.mdb");
        EXPECT_EQ(folders.helpPage(), root + "/" + c.shipped + "/Help/Dredgewell.htm");
        EXPECT_EQ(folders.wavcatProgram(), root + "/" + c.helpers + "/wavcat");
        // Stores and logs follow the writable folder, while the template, help page and wavcat
        // follow the shipped or helper folder.
        EXPECT_EQ(folders.messageStore("week12.tar"), writable + "/MessageMDBs/week12.tar.MDB");
        EXPECT_EQ(folders.logFile(), writable + "/Logs/Dredgewell.log");
    }
}

TEST(AppFolders, TheUsersDataFolderFollowsXdgDataHomeAndDefaultsUnderTheHomeFolder)
{
    // Both guards are made before any change, so the environment is restored even when an
    // expectation fails.
    EnvironmentGuard dataHome("XDG_DATA_HOME");
    EnvironmentGuard home("HOME");
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    EXPECT_EQ(AppFolders::userDataFolder(), dir.path() + "/data/Dredgewell");
    // Without XDG_DATA_HOME the folder falls back to .local/share under HOME.
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AppFolders::userDataFolder(), dir.path() + "/.local/share/Dredgewell");
}

TEST(AppFolders, TheUsersDataFolderIsMadeWithItsParents)
{
    QTemporaryDir dir;
    makeFile(dir.path() + "/blocker");
    const AppFolders folders = AppFolders::decide(dir.path() + "/blocker/app", dir.path() + "/home/.local/share/Dredgewell");
    EXPECT_TRUE(folders.makeWritableFolder());
    EXPECT_TRUE(QFileInfo(dir.path() + "/home/.local/share/Dredgewell").isDir());
    // Here the data folder's parent is a file, so no folder can be made and the call returns
    // false.
    const AppFolders blocked = AppFolders::decide(dir.path() + "/blocker/app", dir.path() + "/blocker/data");
    EXPECT_FALSE(blocked.makeWritableFolder());
}
