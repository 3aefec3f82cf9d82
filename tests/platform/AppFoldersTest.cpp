#include "platform/AppFolders.h"

#include <gtest/gtest.h>

using namespace dw;

// The program runs in place: everything it ships and writes is beside the executable, under the
// names the documentation gives.
TEST(AppFolders, EverythingLiesBesideTheProgram)
{
    const AppFolders folders = AppFolders::decide("/opt/dw");
    EXPECT_EQ(folders.shippedFolder(), "/opt/dw");
    EXPECT_EQ(folders.writableFolder(), "/opt/dw");
    const struct {
        QString path;
        const char* expected;
    } cases[] = {
        {folders.emptyMessageStoreTemplate(), "/opt/dw/EmptyMessages.mdb"},
        {folders.savedLoginsTemplate(), "/opt/dw/ServerInfo_clean.mdb"},
        {folders.beepFile(), "/opt/dw/beep.wav"},
        {folders.wavcatProgram(), "/opt/dw/wavcat"},
        {folders.helpPage(), "/opt/dw/Help/Dredgewell.htm"},
        {folders.messageStoreFolder(), "/opt/dw/MessageMDBs"},
        {folders.messageStore("week12.tar"), "/opt/dw/MessageMDBs/week12.tar.MDB"},
        {folders.dumpFolder(), "/opt/dw/TempTAR"},
        {folders.messageFilesFolder(), "/opt/dw/TEMPMsgs"},
        {folders.logFile(), "/opt/dw/Logs/Dredgewell.log"},
        {folders.savedLogins(), "/opt/dw/ServerInfo.mdb"},
        {folders.compoundMessage(), "/opt/dw/CompoundMessageOutput.wav"},
        {AppFolders::machineStoreFile(), "/etc/xdg/Dredgewell/MachineSettings.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.path, c.expected);
}
