/*
 * Tests the error-report text shapes and runStep, which turns thrown failures into handler calls.
 * It also tests the Log writer, which stamps each line with a local time and UTC offset and ends
 * it with CR LF. The escaping of control characters is tested both alone and as written by the
 * log. Two last tests cover the folder-writability probe bCanCreateFiles.
 */
#include "platform/AppFolders.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTemporaryDir>

#include <string_view>

#include <gtest/gtest.h>

using namespace dw;
using namespace std::string_view_literals;

TEST(ErrorReport, BuildsTheNumberedAndNamedShapes)
{
    // The prefix is used exactly as given, with no separator added: "Error " plus 5 gives "Error
    // 5".
    EXPECT_EQ(numberedReport("Error ", 5, "Invalid procedure call or argument", "ConnectToTARFile", OwnerKind::Form, "frmMain"),
              "Error 5 (Invalid procedure call or argument) in procedure ConnectToTARFile of Form frmMain");
    // The Failure overload takes both number and description from the Failure object.
    EXPECT_EQ(numberedReport("(error):", Failure(53, "File not found"), "PadVersionString", OwnerKind::Module, "modUpdateCheck"),
              "(error):53 (File not found) in procedure PadVersionString of Module modUpdateCheck");
    EXPECT_EQ(numberedReport("(error) ", -2147467259, "Unspecified error", "StartNewMessageFile", OwnerKind::Module, "modSonaraMessages"),
              "(error) -2147467259 (Unspecified error) in procedure StartNewMessageFile of Module modSonaraMessages");
    // namedReport joins its two parts with nothing between them.
    EXPECT_EQ(namedReport("Error in PopulateLoginInfo:", "Disk full"), "Error in PopulateLoginInfo:Disk full");
}

TEST(ErrorReport, RunStepHandsFailuresOnAndGoesOn)
{
    QStringList reported;
    const auto onError = [&](const Failure& f) { reported << QString::number(f.number()) + f.description(); };
    // A throwing step makes runStep return false after passing the failure to the handler. A
    // std::runtime_error arrives as number 5 with its what() text. A step that returns gives true
    // and no handler call.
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
    // The temporary folder serves as the app folder, with a "user" subfolder.
    const QString logFile = AppFolders::decide(dir.path(), dir.path() + "/user").logFile();
    ASSERT_TRUE(log.open(logFile));
    log.WriteLogLine("(error) something failed");
    log.WriteLogLine("[debug] detail");
    // One call holding CR LF and LF breaks becomes three separately stamped lines.
    log.WriteLogLine("(error) session log=< 220 ready\r\n> MAIL FROM:<a@b>\n< 452 full");
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Every line, the start line included, begins with its time and offset from UTC.
    const QRegularExpression line("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d (.*)$");
    QStringList texts;
    // Splitting on CR LF and skipping empty parts drops the empty piece after the final
    // terminator.
    for (const QString& written : QString::fromUtf8(text).split("\r\n", Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(written);
        ASSERT_TRUE(match.hasMatch()) << written.toStdString();
        texts.append(match.captured(1));
    }
    // Opening writes a start line, and the three calls add 1 + 1 + 3 lines: 6.
    ASSERT_EQ(texts.size(), 6);
    EXPECT_TRUE(texts[0].startsWith("[debug] Dredgewell ")) << texts[0].toStdString();
    EXPECT_EQ(texts.mid(1), QStringList({"(error) something failed", "[debug] detail", "(error) session log=< 220 ready",
                                         "> MAIL FROM:<a@b>", "< 452 full"}));
    EXPECT_TRUE(text.endsWith(" < 452 full\r\n")) << text.constData();
    // Breaks inside a call are rewritten, so no CR is doubled and no bare LF remains.
    EXPECT_FALSE(text.contains("\r\r") || text.contains("ready\n"));
}

TEST(PrintableText, EscapesEveryControlCharacterAndNothingElse)
{
    // The NUL case is a string_view literal so its size counts the embedded NUL; fromUtf16 gets
    // data and size for the same reason.
    const struct {
        std::u16string_view text;
        const char* shown;
    } cases[] = {
        {u"plain Zo\u00eb \\ 5550100", "plain Zoë \\ 5550100"},
        {u"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {u"\x1b[31mred", "\\x1b[31mred"},
        {u"nul\u0000bel\u0007del\u007f"sv, "nul\\x00bel\\x07del\\x7f"},
        {u"c1 \u0085\u009b", "c1 \\x85\\x9b"},
    };
    // Tab, LF and CR get short escapes, and other C0 codes, DEL and C1 codes get lowercase \xNN.
    // Letters beyond ASCII and the backslash pass unchanged. In printableLines a lone CR is
    // escaped while tab stays.
    for (const auto& c : cases)
        EXPECT_EQ(printable(QString::fromUtf16(c.text.data(), qsizetype(c.text.size()))), QString::fromUtf8(c.shown));
    // Lines and columns stay (CR LF becomes LF), whatever else a line holds is escaped.
    EXPECT_EQ(printableLines(u"< 220 ready\r\n> MAIL\x1b[2J\n< 452\rfull\tcode"),
              "< 220 ready\n> MAIL\\x1b[2J\n< 452\\rfull\tcode");
}

TEST(Log, ControlCharactersInALineAreWrittenEscaped)
{
    QTemporaryDir dir;
    Log log;
    const QString logFile = dir.filePath("Dredgewell.log");
    ASSERT_TRUE(log.open(logFile));
    // The raw ESC and lone CR are escaped by WriteLogLine itself, so the lone CR does not start a
    // new line.
    log.WriteLogLine("[debug] caller=555\x1b[31m0100\rX");
    // Here printable escapes the CR LF first, so the second text stays inside the subject line.
    log.WriteLogLine("[debug] subject=" + printable(u"Hi\r\n[restore] sent: message 1"));
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // The start line plus the two written lines.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(" [debug] caller=555\\x1b[31m0100\\rX")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(" [debug] subject=Hi\\r\\n[restore] sent: message 1")) << lines[2].toStdString();
}

TEST(Log, TimeStampsCarryTheOffsetInForceAtThatTime)
{
    const struct {
        QDateTime when;
        const char* stamp;
    } cases[] = {
        {QDateTime(QDate(2026, 7, 1), QTime(14, 5, 6, 7), QTimeZone("Europe/Berlin")), "2026-07-01T14:05:06.007+02:00"},
        {QDateTime(QDate(2026, 1, 1), QTime(14, 5, 6), QTimeZone("Europe/Berlin")), "2026-01-01T14:05:06.000+01:00"},
        {QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone("America/St_Johns")), "2026-01-01T09:00:00.000-03:30"},
        {QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC), "2026-01-01T09:00:00.000+00:00"},
    };
    // The offset is the one in force in that zone at that moment. The two Berlin cases differ by
    // season, a half-hour zone is included, and UTC is written +00:00.
    for (const auto& c : cases)
        EXPECT_EQ(logTimeStamp(c.when), QLatin1String(c.stamp));
}

TEST(CanCreateFiles, TrueInAWritableFolderEvenWithALeftoverTestFile)
{
    QTemporaryDir dir;
    const QString leftover = dir.filePath("WEXLOR_DIDErivez_Test_temp.txt");
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A leftover test file that is read-only must still be replaced, and it is gone afterwards.
    file.setPermissions(QFileDevice::ReadOwner); // read-only leftover is still replaced
    EXPECT_TRUE(bCanCreateFiles(dir.path()));
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST(CanCreateFiles, FalseWhereNothingCanBeCreated)
{
    QTemporaryDir dir;
    // A plain file stands where a folder is needed, so nothing can be created below that path.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(bCanCreateFiles(dir.filePath("not-a-folder/app")));
}
