// Opening a backup: the chosen TAR imported with progress and summary, cancel, the dump found in
// TARs of every writer, bad input, a backup chosen at start-up, the backup path kept with its store.
#include "import/BackupLoader.h"
#include "shell/OpenBackup.h"
#include "shell/ProgressWindow.h"
#include "shell/MainWindow.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"

#include "BackupLoaderFixture.h"
#include "TarFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

frmSplash* anySplash()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<frmSplash*>(w))
            return splash;
    return nullptr;
}

frmSplash* visibleSplash()
{
    frmSplash* splash = anySplash();
    return splash && splash->isVisible() ? splash : nullptr;
}

} // namespace

TEST(ConnectToTARFile, ImportsTheChosenBackupWithProgressAndSummary)
{
    application();
    TestContext t;
    QList<FixtureMessage> messages;
    for (int i = 0; i < 82; ++i)
        messages.append({"00000000" + QByteArray::number(1000 + i), "\"Owner " + QByteArray::number(i % 3) +
                                                                     "\" <owner" + QByteArray::number(i % 3) + "@corp.example>",
                         "Message " + QByteArray::number(i)});
    const QString tar = writeBackup(t, "week12.tar", dumpOf(messages) + "\n\n");
    t.dialogs.files.push_back(tar);

    QWidget mainWindow;
    mainWindow.show();
    MainFormState form;
    QString labelAtSummary;
    int barAtSummary = -1;
    bool disabledAtSummary = false;
    bool splashAtSummary = true;
    t.dialogs.onMessage = [&](const ShownMessage&) {
        disabledAtSummary = !mainWindow.isEnabled();
        if (frmSplash* splash = anySplash()) {
            labelAtSummary = splash->lblProgress->text();
            barAtSummary = splash->progressBar->value();
            splashAtSummary = splash->isVisible();
        }
    };
    ConnectToTARFile(t.ctx, form, &mainWindow, Berlin);

    EXPECT_EQ(t.dialogs.texts(), QStringList{"82 total messages found in backup, 84 records read from the TAR file."});
    EXPECT_EQ(labelAtSummary, "Loading data: 80 records processed.");
    EXPECT_EQ(barAtSummary, 1000);
    EXPECT_TRUE(disabledAtSummary);
    // The progress window has left the screen before the summary that ends its work appears.
    EXPECT_FALSE(splashAtSummary);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(visibleSplash(), nullptr);

    const QString store = t.appFolder() + "/MessageMDBs/week12.tar.MDB";
    EXPECT_EQ(t.ctx.MessageStoreConnectString, store);
    EXPECT_EQ(t.ctx.BackupTarPath, tar);
    EXPECT_EQ(storeRows(store, "SELECT COUNT(*) FROM Messages"), QStringList{"82"});
    EXPECT_EQ(storeRows(store, "SELECT ToAlias, ToDisplayName, ToAddress, FromAddress, FromDisplayName, ArrivalTime, "
                          "MessageID, CallerANI, Subject, Read FROM Messages WHERE MessageObjectID = '000000001001'"),
              QStringList{"owner1|Owner 1|owner1@corp.example|vm@corp.example|Voice Mail|2026-01-12T11:00:00.000|"
                          "<000000001001@vm.corp.example>|5550100|Message 1|false"});
    ASSERT_TRUE(form.rsUsers.isOpen());
    EXPECT_EQ(form.rsUsers.recordCount(), 3);
    EXPECT_EQ(form.LastFolder, t.appFolder() + "/backups");
    EXPECT_EQ(QSettings(t.ctx.settingsFile, QSettings::IniFormat).value("ApplicationSettings/LastFolderPath"),
              t.appFolder() + "/backups");
}

TEST(ConnectToTARFile, CancelChangesNothing)
{
    application();
    TestContext t;
    t.ctx.BackupTarPath = "earlier.tar";
    t.ctx.MessageStoreConnectString = "earlier.tar.MDB";
    MainFormState form;
    ConnectToTARFile(t.ctx, form, nullptr, Berlin);
    ASSERT_EQ(t.dialogs.fileRequests.size(), 1);
    EXPECT_EQ(t.dialogs.fileRequests[0].folder, t.appFolder());
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
    EXPECT_EQ(t.ctx.BackupTarPath, "earlier.tar");
    EXPECT_EQ(t.ctx.MessageStoreConnectString, "earlier.tar.MDB");
    EXPECT_FALSE(QDir(t.appFolder() + "/MessageMDBs").exists());
    EXPECT_FALSE(QSettings(t.ctx.settingsFile, QSettings::IniFormat).contains("ApplicationSettings/LastFolderPath"));
}

TEST(ConnectToTARFile, FindsTheDumpInTarsOfEveryWriter)
{
    application();
    struct Case {
        const char* name;
        std::function<QString(const TestContext&)> write;
    } cases[] = {
        {"libarchive, plain", [](const TestContext& t) { return writeBackup(t, "plain.tar", smallDump()); }},
        {"libarchive, gzip, mixed case",
         [](const TestContext& t) { return writeBackup(t, "zipped.tar", smallDump(), "Backup/TBL_BodyPart.DATA", true); }},
        {"GNU tar, under a directory path, mixed case",
         [](const TestContext& t) {
             const QString source = t.appFolder() + "/source";
             QDir().mkpath(source + "/Quorvel/DB");
             writeFile(source + "/Quorvel/DB/TBL_BODYPART.DATA", smallDump());
             const QString tar = t.appFolder() + "/gnu.tar";
             EXPECT_EQ(QProcess::execute("tar", {"-cf", tar, "-C", source, "Quorvel"}), 0);
             return tar;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        openBackup(t, form, c.write(t));
        EXPECT_EQ(t.dialogs.texts(), QStringList{SmallSummary});
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT SMTPAddress, DisplayName FROM Users ORDER BY rowid"),
                  (QStringList{"ann@corp.example|Ann Owner", "bob@corp.example|Bob Brown"}));
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT MessageObjectID FROM Messages ORDER BY rowid"),
                  (QStringList{"0000000001AAAA", "0000000002BBBB", "0000000003CCCC"}));
    }
}

TEST(ConnectToTARFile, BadInputNeverBreaksTheStore)
{
    application();
    struct Case {
        const char* name;
        std::function<QString(const TestContext&)> write;
        QStringList texts;
        int messages;
        bool damaged = false; // a warning follows the texts
    } cases[] = {
        {"not a TAR", [](const TestContext& t) { return writeFile(t.appFolder() + "/notes.tar", QByteArray(10000, 'x')); },
         {NoDump}, 0},
        {"empty file", [](const TestContext& t) { return writeFile(t.appFolder() + "/empty.tar", ""); }, {NoDump}, 0},
        {"missing file", [](const TestContext& t) { return t.appFolder() + "/gone.tar"; }, {NoDump}, 0},
        {"TAR without the dump", [](const TestContext& t) {
             const QString path = t.appFolder() + "/nodump.tar";
             writeTar(path, {{"audio/0000000001AAAA_1.wav", "RIFF"}});
             return path;
         }, {NoDump}, 0},
        {"truncated TAR", [](const TestContext& t) {
             const QString path = writeBackup(t, "cut.tar", smallDump());
             QFile f(path);
             f.resize(1024 + smallDump().size() / 2);
             return path;
         }, // the dump is cut inside its second record: only the first is complete (the warning is tested below)
         {"1 total messages found in backup, 1 records read from the TAR file."}, 1, true},
        {"garbage, binary bytes and a message without headers", [](const TestContext& t) {
             QByteArray dump = "||||\n" + QByteArray("\x00\xff\xfe|\x01\\", 6) + "\n";
             dump += dumpRecord("\r\nno headers at all, only a body that is long enough");
             dump += dumpRecord(messageText({"0000000009ZZZZ", "\"Zed\" <zed@corp.example>", "Kept"}));
             dump += QByteArray(3000, '|') + "\n" + QByteArray(5000, '\\');
             return writeBackup(t, "garbage.tar", dump);
         }, {"1 total messages found in backup, 5 records read from the TAR file."}, 1},
        {"empty dump", [](const TestContext& t) { return writeBackup(t, "nothing.tar", ""); }, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        openBackup(t, form, c.write(t));
        QStringList texts = t.dialogs.texts();
        if (c.damaged) {
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_TRUE(texts.takeLast().startsWith("The backup file is damaged ("));
        }
        EXPECT_EQ(texts, c.texts);
        // The store of the chosen backup exists, is sound and current, and the owner list is open on it.
        ASSERT_TRUE(storeIsSound(t.ctx.MessageStoreConnectString));
        EXPECT_EQ(storeRows(t.ctx.MessageStoreConnectString, "SELECT COUNT(*) FROM Messages"),
                  QStringList{QString::number(c.messages)});
        EXPECT_TRUE(form.rsUsers.isOpen());
    }
}

TEST(FormLoad, ABackupChosenAtStartUpEndsWithTheOwnerGridFilled)
{
    application();
    TestContext t;
    t.dialogs.files.push_back(writeBackup(t, "start.tar", smallDump()));
    frmMain window(t.ctx);
    window.Form_Load();
    EXPECT_EQ(t.dialogs.texts(), QStringList{SmallSummary});
    EXPECT_EQ(window.gridSubscribers().RowCount(), 3); // header row and two owners
    EXPECT_TRUE(window.isEnabled());
}

TEST(ConnectToTARFile, TheBackupPathChangesOnlyWithItsStore)
{
    application();
    TestContext t;
    MainFormState form;
    const QString first = writeBackup(t, "first.tar", smallDump());
    openBackup(t, form, first);
    ASSERT_EQ(t.ctx.BackupTarPath, first);

    // No fresh store can be made for the second backup: the grids still show the first one, and
    // extraction and restore keep reading it.
    QFile::remove(t.appFolder() + "/EmptyMessages.mdb");
    openBackup(t, form, writeBackup(t, "second.tar", smallDump()));
    EXPECT_EQ(t.ctx.BackupTarPath, first);
    EXPECT_TRUE(t.ctx.MessageStoreConnectString.endsWith("/first.tar.MDB"));
}
