// ImportBackup on its own: its outcome given without any dialog, and line ends that do not matter.
#include "import/BackupLoader.h"
#include "shell/OpenBackup.h"
#include "shell/ProgressWindow.h"
#include "shell/MainWindow.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"

#include "BackupLoaderFixture.h"
#include "TarFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

TEST(ImportBackup, GivesItsOutcomeWithoutAnyDialog)
{
    // No window and nobody to answer: what the import found comes back to the caller, in order.
    struct Case {
        const char* name;
        std::function<QString(TestContext&)> prepare;
        int records;
        QStringList problems;
        double messages;
    } cases[] = {
        {"a whole backup", [](TestContext& t) { return writeBackup(t, "whole.tar", smallDump()); }, 5, {}, 3},
        {"no dump in the TAR", [](TestContext& t) {
             const QString path = t.appFolder() + "/nodump.tar";
             writeTar(path, {{"audio/0000000001AAAA_1.wav", "RIFF"}});
             return path;
         }, 0, {NoDump}, 0},
        {"no store template", [](TestContext& t) {
             QFile::remove(t.appFolder() + "/EmptyMessages.mdb");
             return writeBackup(t, "whole.tar", smallDump());
         }, 0, {"Can't find the empty messages MDB file - try reinstalling Dredgewell."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        MainFormState form;
        const ImportOutcome outcome = importBackup(t.ctx, form, c.prepare(t), nullptr, Berlin);
        EXPECT_EQ(outcome.recordCount, c.records);
        EXPECT_EQ(outcome.problems, c.problems);
        EXPECT_EQ(form.TotalMessages, c.messages);
        EXPECT_TRUE(t.dialogs.shown.isEmpty());
    }
}

TEST(ImportBackup, LineFeedAndWindowsLineEndsGiveTheSameStore)
{
    // The same corpus written by a program on Windows: every line end CR LF, so a break inside a
    // message is CR "\" CR LF.
    QByteArray windows = smallDump();
    windows.replace("\n", "\r\n");
    QList<QStringList> stores;
    for (const QByteArray& dump : {smallDump(), windows}) {
        TestContext t;
        MainFormState form;
        const ImportOutcome outcome = importBackup(t.ctx, form, writeBackup(t, "week12.tar", dump), nullptr, Berlin);
        EXPECT_EQ(outcome.recordCount, 5);
        EXPECT_EQ(form.TotalMessages, 3);
        const QString store = t.ctx.MessageStoreConnectString;
        stores.append(storeRows(store, "SELECT * FROM Users ORDER BY rowid") + storeRows(store, "SELECT * FROM Messages ORDER BY rowid")
                      + storeRows(store, "SELECT * FROM MessageOwners ORDER BY OwnerId")
                      + storeRows(store, "SELECT * FROM MessageSearch ORDER BY MessageRowId"));
    }
    EXPECT_EQ(stores[0].size(), 2 + 3 + 2 + 3);
    EXPECT_EQ(stores[1], stores[0]);
}
