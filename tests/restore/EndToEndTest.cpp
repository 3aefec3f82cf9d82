// A backup imported, its message restored through the directory stand-in to a real SMTP server.

#include "restore/RestoreWorkflow.h"

#include "FakeDirectoryConnection.h"
#include "ReceivedMessage.h"
#include "ScriptedRestoreUi.h"
#include "SmtpTestServer.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "WavFiles.h"
#include "components/MailSession.h"
#include "import/BackupLoader.h"
#include "shell/MainWindow.h"

#include <QFile>
#include <QSettings>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace dw::test {
namespace {

// One dump record: field 11 holds the message, with the dump's escapes (a backslash before "|", "\"
// and before the LF of each of the message's line breaks).
QByteArray dumpRecord(const QByteArray& message)
{
    QByteArray escaped = message;
    // Backslashes are doubled first, so the backslashes added for "|" and line breaks are not
    // doubled again. For example, "a|b\r\n" becomes "a\|b\r", then a backslash, then the LF.
    escaped.replace("\\", "\\\\").replace("|", "\\|").replace("\r\n", "\r\\\n");
    // Fields 0 to 10 are filler. The escaped message is field 11, counting from zero, and one more
    // field and the record's LF close the line.
    return "0|1|2|3|4|5|6|7|8|9|10|" + escaped + "|11|\n";
}

QByteArray voiceMessage(const QByteArray& objectId, const QByteArray& subject)
{
    // The DbMessageId value must match the "<id>_partN.wav" names in the tar. The +0000 Date comes
    // back in the expectations below as 12:03:27 UT.
    return "x-VelvoxSonara-DbMessageId: " + objectId + "\r\n"
           "To: \"Ann Owner\" <ann@corp.example>\r\n"
           "From: \"A Caller\" <caller@example.test>\r\n"
           "Subject: " + subject + "\r\n"
           "Date: Sun, 05 Jul 2009 12:03:27 +0000\r\n"
           "Message-Id: <" + objectId + "@convox.example>\r\n"
           "X-VelvoxSonara-CallerAni: 5551234\r\n"
           "Importance: High\r\n"
           "Sensitivity: Private\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain\r\n"
           "\r\n"
           "audio was attached here\r\n";
}

std::vector<short> samplesOf(const QString& folder, const QByteArray& wav)
{
    // Each call overwrites the same file, so the returned samples have to be used before the next
    // call.
    const QString path = folder + QStringLiteral("/samples.wav");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(wav);
    file.close();
    // Comparing decoded samples rather than raw bytes makes the check independent of each file's
    // WAV header.
    return readSamples(path);
}

TEST(EndToEnd, AnImportedMessageIsRestoredWithItsPartsJoined)
{
    QApplication& app = application();
    (void)app;
    TestContext tc;
    const QString folder = tc.dir.path();
    // A zone other than UTC means the import shows the Date in local time, so the restore has to
    // turn it back.
    const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    const QByteArray id = "5f0e6d1c2b3a4978";
    const QByteArray part1 = toneBytes(folder, 2400, 440), part2 = toneBytes(folder, 1600, 660);
    const QString backup = folder + QStringLiteral("/nightly.tar");
    // The tar lists part2 before part1, and the other message's part sits beside them. The join
    // must follow the part number and keep only this id's parts.
    writeTar(backup, {{"quorvel/export/tbl_BodyPart.data",
                       dumpRecord(voiceMessage("aaaabbbbccccdddd", "Other message")) +
                           dumpRecord(voiceMessage(id, "Call back please"))},
                      {"quorvel/messages/" + id + "_part2.wav", part2},
                      {"quorvel/messages/" + id + "_part1.wav", part1},
                      {"quorvel/messages/aaaabbbbccccdddd_part1.wav", toneBytes(folder, 800, 300)}});
    // The real wavcat and real processes do the joining, so the audio check covers the actual
    // program.
    QFile::copy(QStringLiteral(DW_APP_DIR "/wavcat"), tc.ctx.folders().wavcatProgram());
    tc.processes.runForReal = true;

    frmMain window(tc.ctx);
    // Both dump records are expected to become rows, including the message that is not restored.
    ASSERT_EQ(importBackup(tc.ctx, window.form(), backup, nullptr, zone).recordCount, 2);
    tc.ctx.BackupTarPath = backup;
    window.FillSubscriberGrid();
    Grid& messages = window.gridMessages();
    const int idColumn = messages.ColumnIndexOfKey(QStringLiteral("MessageObjectID"));
    // Row 0 is not scanned. The last row holding the id becomes current, and the restore acts on
    // that row.
    for (int row = 1; row < messages.RowCount(); ++row)
        if (messages.CellProperty(Grid::CellText, row, idColumn).toString() == QString::fromLatin1(id))
            messages.setCurrentRow(row);
    ASSERT_EQ(messages.CellProperty(Grid::CellText, messages.CurrentRow(), idColumn).toString(), QString::fromLatin1(id));

    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    tc.ctx.remoteServerName = QStringLiteral("127.0.0.1");
    tc.ctx.settings()->setValue(QStringLiteral("ApplicationSettings/SMTPPort"), server.port());
    auto directory = std::make_shared<FakeDirectoryConnection>();
    // These are canned directory answers for the mailbox-to-store lookup and the size query that
    // the restore makes.
    directory->answer(QStringLiteral("vw_MailboxStoreMap"), {"MailboxID", "MailDatabase"}, {{"mbx-7", "mdb_01"}});
    directory->answer(QStringLiteral("bytesize"), {"bytesize", "receive"}, {{2048, -1}}, AdoType::Integer);
    tc.ctx.cnRemoteDB = directory;
    ScriptedRestoreUi ui;
    tc.dialogs.shown.clear();

    // The scripted UI answers the target choice, and the dialogs record only the final notice.
    cmdRestoreMessages_Click(tc.ctx, messages, ui, zone);
    EXPECT_EQ(tc.dialogs.texts(), QStringList{"Message sent"});
    // The target's id went to the directory as a bound value.
    ASSERT_FALSE(directory->sent.isEmpty());
    // "sub-obj-1" is the subscriber object id that the scripted UI chooses.
    EXPECT_EQ(directory->sent[0].params, QVariantList{"sub-obj-1"});

    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].mailFrom, "caller@example.test");
    // The envelope sender comes from the message's From, and the only recipient is the chosen
    // target.
    EXPECT_EQ(mails[0].rcptTo, QStringList{"jdoe@convox.example"});
    // The Date is back at the message's own time in UTC after the import showed it in local time.
    const auto expected = expectedFields({"High", "Private", "5551234", "05 Jul 2009 12:03:27.0000 UT",
                                          "Call back please", "Jane Doe <jdoe@convox.example>", "caller@example.test"});
    // Only the leading header fields are compared, so any extra headers after them do not affect
    // the check.
    EXPECT_EQ(headerFields(mails[0].data).mid(0, expected.size()), expected);

    // The expected audio is part1, then the beep file, then part2, joined sample for sample. An
    // empty piece fails the test instead of silently shortening the expectation.
    std::vector<short> joined = samplesOf(folder, part1);
    for (const auto& piece : {readSamples(tc.ctx.folders().beepFile()), samplesOf(folder, part2)}) {
        ASSERT_FALSE(piece.empty());
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(samplesOf(folder, attachmentOf(mails[0].data).bytes), joined);
}

} // namespace
} // namespace dw::test
