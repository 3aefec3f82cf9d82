#include "support/ErrorReport.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dw;

TEST(ErrorReport, BuildsTheNumberedAndNamedShapes)
{
    EXPECT_EQ(numberedReport("Error ", 5, "Invalid procedure call or argument", "ConnectToTARFile", OwnerKind::Form, "frmMain"),
              "Error 5 (Invalid procedure call or argument) in procedure ConnectToTARFile of Form frmMain");
    EXPECT_EQ(numberedReport("(error):", Failure(53, "File not found"), "PadVersionString", OwnerKind::Module, "modUpdateCheck"),
              "(error):53 (File not found) in procedure PadVersionString of Module modUpdateCheck");
    EXPECT_EQ(numberedReport("(error) ", -2147467259, "Unspecified error", "StartNewMessageFile", OwnerKind::Module, "modSonaraMessages"),
              "(error) -2147467259 (Unspecified error) in procedure StartNewMessageFile of Module modSonaraMessages");
    EXPECT_EQ(namedReport("Error in PopulateLoginInfo:", "Disk full"), "Error in PopulateLoginInfo:Disk full");
}

TEST(ErrorReport, RunStepHandsFailuresOnAndGoesOn)
{
    QStringList reported;
    const auto onError = [&](const Failure& f) { reported << QString::number(f.number()) + f.description(); };
    EXPECT_FALSE(runStep([] { throw Failure(75, "Path/File access error"); }, onError));
    EXPECT_FALSE(runStep([] { throw std::runtime_error("boom"); }, onError));
    EXPECT_TRUE(runStep([] {}, onError));
    EXPECT_EQ(reported, QStringList({"75Path/File access error", "5boom"}));
}

TEST(Log, WritesLinesWithCrLfAndNeverFailsWithoutAFile)
{
    QTemporaryDir dir;
    Log closed;
    closed.WriteLogLine("nowhere to go"); // returns normally

    Log log;
    ASSERT_TRUE(log.open(logFilePath(dir.path())));
    log.WriteLogLine("(error) something failed");
    log.WriteLogLine("[debug] detail");
    QFile file(logFilePath(dir.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith("(error) something failed\r\n[debug] detail\r\n")) << text.constData();
}

TEST(CanCreateFiles, TrueInAWritableFolderEvenWithALeftoverTestFile)
{
    QTemporaryDir dir;
    const QString leftover = dir.filePath("WEXLOR_DIDErivez_Test_temp.txt");
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner); // read-only leftover is still replaced
    EXPECT_TRUE(bCanCreateFiles(dir.path()));
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST(CanCreateFiles, FalseWhereNothingCanBeCreated)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(bCanCreateFiles(dir.filePath("not-a-folder/app")));
}
