// The direct reading of header blocks against the MIME parser it replaces in the import: the same rows
// for every message of every corpus at hand (generated backups, the test dumps, the fuzz corpus and
// seeds, and the shapes written out below).

#include "components/ArchiveExtractor.h"
#include "components/HeaderFields.h"
#include "import/DumpReader.h"
#include "import/MessageParser.h"

#include "AppTool.h"
#include "DumpFixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// Both readings get the same zone, so arrival times that differ only by zone conversion do not
// count as mismatches.
const QTimeZone Berlin("Europe/Berlin");

// Turns a row into strings so that `EXPECT_EQ` prints both rows field by field. A missing row
// becomes a placeholder, so a row on one side only shows up as a mismatch.
QStringList rowText(const std::optional<StoredMessage>& row)
{
    if (!row)
        return {QStringLiteral("(no row)")};
    const StoredMessage& m = *row;
    return {m.ToAlias, m.ToAddress, m.ToDisplayName, m.MessageObjectID, m.FromAddress, m.FromDisplayName,
            m.ArrivalTime.toString(Qt::ISODate), m.MessageID, m.CallerANI, m.Subject, QString::number(m.Read),
            QString::number(m.PriorityUrgent), QString::number(m.SensitivityPrivate), QString::number(m.IsSecure)};
}

// Compares the two readings of one message text; true when the direct reading took it itself.
bool expectSameRow(QByteArrayView text, const QString& where)
{
    // On a mismatch, the message shows the corpus label and the first 600 bytes of the text. The
    // text is percent-encoded apart from space and `:<>"@=?`, so control and binary bytes print
    // readably.
    EXPECT_EQ(rowText(messageRow(text, Berlin, HeaderReading::Direct)),
              rowText(messageRow(text, Berlin, HeaderReading::MimeParser)))
        << where.toStdString() << ": " << text.first(qMin<qsizetype>(text.size(), 600)).toByteArray().toPercentEncoding(" :<>\"@=?").toStdString();
    // The return value comes from loading the same text into a fresh `HeaderFields`, and callers
    // tally it as a direct reading.
    return HeaderFields().load(text);
}

// Counts the texts compared and how many of them returned true from `expectSameRow`.
struct Tally {
    int messages = 0;
    int direct = 0;
};

// Every message text the import hands on from the dump.
Tally expectSameRowsInDump(const QByteArray& dump, const QString& where)
{
    Tally tally;
    // `QBuffer` takes a non-const pointer, so it works on a copy. The sink always returns true, so
    // every message in the dump is compared.
    QByteArray bytes = dump;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    readBodyPartDump(buffer, [&](QByteArrayView text) {
        ++tally.messages;
        tally.direct += expectSameRow(text, where) ? 1 : 0;
        return true;
    }, nullptr);
    return tally;
}

// The dump member of a TAR; empty when it has none.
QByteArray dumpOfBackup(const QString& tar)
{
    // The extraction folder is removed when `out` goes out of scope. The first extracted file is
    // read into memory before that happens.
    QTemporaryDir out;
    ArchiveExtractor archive;
    archive.setExtractionFolder(out.path());
    archive.setOption(1);
    archive.setPattern(QStringLiteral("*tbl_bodypart.data"));
    // An archive with no matching member gives an empty dump, and then nothing is compared.
    if (archive.extract(tar) < 1)
        return QByteArray();
    QFile file(archive.extractedFiles().constFirst());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts a fixed first header line ahead of the block and an empty line and a body after it, so the
// block reads as a complete message.
QByteArray message(const QByteArray& headers)
{
    return "x-VelvoxSonara-DbMessageId: 0123456789ABCDEF\r\n" + headers + "\r\nbody\r\n";
}

} // namespace

TEST(HeaderReading, WrittenOutShapesGiveTheParsersRows)
{
    const QByteArray to = "TO: \"Ann Owner\" <ann@corp.example>\r\n";
    const QList<QByteArray> blocks = {
        to + "From: \"Voice Mail\" <vm@corp.example>\r\nSubject: plain\r\nDate: Mon, 12 Jan 2026 10:00:00 +0000\r\n",
        to + "Subject: two  spaces,\ttab and trailing   \r\nMessage-Id:    <x@y>   \r\n",
        to + "Subject: folded\r\n over two lines\r\n\tand a tab\r\nDate: Mon, 12 Jan\r\n 2026 10:00:00 +0100\r\n",
        "TO: \"Ann\r\n Owner\" <ann@corp.example>\r\nFrom: \"Folded\r\n Name\" <f@corp.example>\r\n",
        to + "Subject: =?UTF-8?Q?R=C3=BCckruf?= and =?utf-8?b?SsO8cmdlbg?= =?UTF-8?B?SsO8cmdlbg==?=\r\n",
        to + "Subject: =?UTF-8?Q?a?=  =?UTF-8?Q?b?= =?bogus?Q?c?= =?UTF-8?X?d?= =?UTF-8?Q?e\r\n",
        to + "From: =?UTF-8?Q?Zo=C3=AB_M=C3=BCller?= <zoe@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?Zo=C3=AB?=\" <zoe@corp.example>\r\nSubject: =?iso-8859-1?q?caf=E9?=\r\n",
        to + "From: \"=?UTF-8?Q?Zo=C3=AB_M=C3=BCller?=\" <zoe@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?O=27Brien-Smith_Jr.?=\" <pat@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?=E4=B8=AD=E6=96=87_2?=\" <cjk@corp.example>\r\n",
        to + "From: \"=?utf-8?q?zo=c3=ab?=\" <zoe@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?=C3=28bad?=\" <bad@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?cut=C3?=\" <cut@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?_lead?=\" <lead@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?two__blanks?=\" <two@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?=E2=80=9Cquoted=E2=80=9D?=\" <q@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?=5F=3D=3F=22=5C?=\" <odd@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?e=CC=81?=\" <mark@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?Zo=C3=AB?= =?UTF-8?Q?M?=\" <zoe@corp.example>\r\n",
        to + "From: \"=?UTF-8?Q?\?=\" <empty@corp.example>\r\n",
        to + "From: vm@corp.example (Voice Mail)\r\n",
        to + "From: Voice   Mail <vm@corp.example>, other@corp.example\r\n",
        to + "From: Group: a@corp.example, b@corp.example;\r\n",
        to + "From: \"Back\\\\slash \\\"quoted\\\"\" <b@corp.example>\r\n",
        to + "From: MAILER DAEMON <>\r\nFrom: second@corp.example\r\n",
        to + "From: <>\r\n",
        to + "From: \r\nSubject:\r\nImportance:\r\n",
        to + "from: lower@corp.example\r\nSUBJECT: upper\r\nimportance: high\r\nsensitivity: PRIVATE\r\n"
             "x-velvoxsonara-secure: 1\r\nx-velvoxsonara-status: NEW\r\n",
        to + "X-VelvoxSonara-Status: \r\nckx-imap-seen: no\r\nX-VelvoxSonara-CallerAni: +1 (555) 0199\r\n",
        to + "Subject: first\r\nSubject: second\r\nTO: \"Other\" <other@corp.example>\r\n",
        "TO: ann@corp.example\r\n",
        "TO: Ann Owner <ann@corp.example>\r\n",
        "TO: \"\" <ann@corp.example>\r\n",
        "To : \"Space\" <before@colon.example>\r\n",
        to + "Odd(Name)!: value\r\nX-Empty-Name-Next:\r\n",
        to + "no colon on this line\r\nSubject: after\r\n",
        "From someone Mon Jan 12 10:00:00 2026\r\n" + to,
        to + "Subject: caf\xc3\xa9 utf-8\r\n",
        to + "Subject: caf\xe9 ansi \x80\r\n",
        "TO: \"Ren\xe9\" <rene@corp.example>\r\n",
        to + QByteArray("Subject: nul\0inside\r\n", 21),
        to + "Subject: lone\rCR\r\n",
        to + "Subject: LF only\nDate: Mon, 12 Jan 2026 10:00:00 +0000\n",
        to + "Subject: blank continuation\r\n   \r\nImportance: High\r\n",
        " " + to + "Subject: indented start\r\n",
        to + "Subject: " + QByteArray(1100, 's') + "\r\n",
        to + "Subject: " + QByteArray(1000, 's') + "\r\n more\r\n",
        to + "From: \"" + QByteArray(2000, 'n') + "\" <vm@corp.example>\r\n",
        to + "Subject: control \x01\x1f bytes\r\n",
        to + "Date: Thu, 14 Nov 2002 11:36:12+0000 (GMT)\r\nDate: garbage\r\n",
    };
    // Counts only the full-message form. The form without an empty line is compared but not
    // tallied.
    int direct = 0;
    for (const QByteArray& block : blocks) {
        direct += expectSameRow(message(block), "written out") ? 1 : 0;
        // Without the empty line that ends the header block, too.
        expectSameRow(block, "no empty line");
    }
    // Most of them are read directly, so the comparison is not between the parser and itself.
    EXPECT_GT(direct, blocks.size() / 2);
}

TEST(HeaderReading, GeneratedBackupsAndTestDumpsGiveTheParsersRows)
{
    QTemporaryDir tmp;
    const QList<QStringList> options = {
        {"--messages", "120", "--owners", "9", "--audio-kb", "1"},
        {"--messages", "120", "--owners", "3", "--audio-kb", "2", "--seed", "7"},
        {"--messages", "300", "--owners", "40", "--audio-kb", "0", "--seed", "3"},
    };
    for (const QStringList& o : options) {
        // Each option set overwrites the same archive path in the temporary folder.
        const QString tar = tmp.filePath("sample.tar");
        const ToolRun run = runAppTool(QStringLiteral("make-sample-backup"), o + QStringList{tar});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const Tally tally = expectSameRowsInDump(dumpOfBackup(tar), o.join(u' '));
        // `o[1]` is the value after `--messages`, so every generated message must reach the sink.
        EXPECT_EQ(tally.messages, o[1].toInt());
        EXPECT_EQ(tally.direct, tally.messages); // the server's own messages never need the parser
    }
    QList<FixtureMessage> fixtures;
    // The empty subject adds a message whose subject is blank.
    for (const QByteArray& subject : {QByteArray("Voice message"), QByteArray("=?UTF-8?Q?Zo=C3=AB?="), QByteArray()})
        fixtures.append({"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", subject});
    const Tally tally = expectSameRowsInDump(dumpOf(fixtures), QStringLiteral("test dump"));
    EXPECT_EQ(tally.direct, fixtures.size());
}

TEST(HeaderReading, FuzzCorpusAndSeedsGiveTheParsersRows)
{
    int files = 0;
    for (const char* folder : {"fuzz/seeds", "fuzz/corpus"}) {
        // `DW_SOURCE_DIR` roots both folders in the source tree. Subfolders are walked too.
        QDirIterator it(QStringLiteral(DW_SOURCE_DIR "/") + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = file.readAll();
            ++files;
            // Each input as a dump, as a backup holding one, and as a message text; header values
            // (the code-page inputs) in every field the import reads.
            expectSameRowsInDump(bytes, path);
            expectSameRowsInDump(dumpOfBackup(path), path + QStringLiteral(" (as a backup)"));
            expectSameRow(bytes, path + QStringLiteral(" (as a message)"));
            // CR and LF become spaces, so each input stays on one header line in every field it
            // fills.
            const QByteArray value = QByteArray(bytes).replace('\r', ' ').replace('\n', ' ');
            expectSameRow(message("TO: " + value + "\r\nFrom: " + value + "\r\nSubject: " + value + "\r\nDate: " + value
                                  + "\r\nMessage-Id: " + value + "\r\n"),
                          path + QStringLiteral(" (as header values)"));
        }
    }
    // Needs more than 50 files, so a folder that yields few or no files fails the test instead of
    // passing with nothing compared.
    EXPECT_GT(files, 50);
}
