/*
 * Builds messages with MimeMessage and reads them back with GMime and EmailMessage to check header
 * order and encoding, CRLF line endings, and WAV attachments. audioParts parses a whole message
 * text and returns the file name and decoded bytes of each direct part of the top-level multipart,
 * asserting along the way that each part is audio/wav in base64. headerLines cuts the text at the
 * first blank line and splits it on LF, so each line keeps its trailing CR.
 */
#include "components/EmailMessage.h"
#include "components/MimeMessage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmime/gmime.h>
#include <gtest/gtest.h>

using dw::EmailMessage;
using dw::MimeMessage;

namespace {

// Gives 768 bytes, every byte value three times over, so a base64 round trip covers zero, CR, LF
// and high bytes.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 3 * 256; ++i)
        bytes.append(char(i % 256));
    return bytes;
}

// The audio parts of a message text as (file name, decoded bytes), parsed with GMime.
QList<QPair<QString, QByteArray>> audioParts(const QByteArray& text)
{
    QList<QPair<QString, QByteArray>> parts;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.constData(), size_t(text.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    // If parsing fails the message is null and the loop never runs, so the result is an empty
    // list.
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    GMimeObject* body = message ? g_mime_message_get_mime_part(message) : nullptr;
    // Only the direct children of a top-level multipart are read, so a single-part message yields
    // no parts.
    for (int i = 0; body && GMIME_IS_MULTIPART(body) && i < g_mime_multipart_get_count(GMIME_MULTIPART(body)); ++i) {
        GMimePart* part = GMIME_PART(g_mime_multipart_get_part(GMIME_MULTIPART(body), i));
        GMimeStream* out = g_mime_stream_mem_new();
        // Writing through the part's data wrapper decodes the transfer encoding, so data holds the
        // audio bytes and not base64 text.
        g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), out);
        GByteArray* data = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
        gchar* mimeType = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(GMIME_OBJECT(part)));
        EXPECT_STREQ(mimeType, "audio/wav");
        g_free(mimeType);
        EXPECT_EQ(g_mime_part_get_content_encoding(part), GMIME_CONTENT_ENCODING_BASE64);
        parts.append({QString::fromUtf8(g_mime_part_get_filename(part)),
                      QByteArray(reinterpret_cast<const char*>(data->data), int(data->len))});
        // Unreferencing the memory stream releases its byte array, so the bytes were copied into
        // the QByteArray first.
        g_object_unref(out);
    }
    if (message)
        g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    return parts;
}

QList<QByteArray> headerLines(const QByteArray& text)
{
    // The +2 keeps the last header's CRLF, and the split leaves an empty last element after it.
    return text.left(text.indexOf("\r\n\r\n") + 2).split('\n');
}

TEST(MimeMessage, BuildsAVoiceMessageThatReadsBack)
{
    MimeMessage m;
    m.appendHeader("X-VelvoxSonara-Status", "NEW");
    m.appendHeader("Importance", "High");
    m.appendHeader("X-VelvoxSonara-CallerANI", "");
    m.appendHeader("Date", "05 Mar 2009 14:03:27.0000 UT");
    m.setSubject(QString::fromUtf8("Nachricht von Zoë"));
    m.addTo("Smith, Ann", "ann.smith@example.com");
    m.setSender("first@example.com");
    // The second setSender replaces the first, so only one From line appears.
    m.setSender("sonaraconvox"); // replaces the first
    m.addWav(everyByte(), "msg part1.wav");
    m.addWav("RIFF", "part2.wav");
    const QByteArray text = m.toBytes();

    // Every LF in the whole text, attachments included, must follow a CR.
    for (qsizetype i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1))
        ASSERT_EQ(text.at(i - 1), '\r') << "bare LF at " << i;
    EXPECT_TRUE(text.endsWith("\r\n"));
    // A second call must give identical text, so nothing generated for the message may change
    // between calls.
    EXPECT_EQ(text, m.toBytes()); // the same text every time

    const QList<QByteArray> lines = headerLines(text);
    ASSERT_GE(lines.size(), 7);
    // Appended headers come first in the order they were added, followed by Subject, To and From,
    // although setSubject was called after them.
    EXPECT_EQ(lines[0], "X-VelvoxSonara-Status: NEW\r");
    EXPECT_EQ(lines[1], "Importance: High\r");
    // An empty value still yields the header line, so only its name and colon remain after
    // trimming.
    EXPECT_EQ(lines[2].trimmed(), "X-VelvoxSonara-CallerANI:");
    EXPECT_EQ(lines[3], "Date: 05 Mar 2009 14:03:27.0000 UT\r");
    // The non-ASCII subject is written as an encoded word and read back whole by both the getter
    // and EmailMessage.
    EXPECT_TRUE(lines[4].startsWith("Subject: ") && lines[4].contains("=?")) << lines[4].constData();
    EXPECT_EQ(lines[5], "To: \"Smith, Ann\" <ann.smith@example.com>\r");
    EXPECT_EQ(lines[6], "From: sonaraconvox\r");

    EXPECT_EQ(m.subject(), QString::fromUtf8("Nachricht von Zoë"));
    EXPECT_EQ(m.sender(), "sonaraconvox");
    EXPECT_EQ(m.toAddress(0), "ann.smith@example.com");
    // An index past the one recipient gives an empty address.
    EXPECT_EQ(m.toAddress(1), "");

    EmailMessage read;
    ASSERT_TRUE(read.loadHeaders(text));
    EXPECT_EQ(read.subject(), QString::fromUtf8("Nachricht von Zoë"));
    EXPECT_EQ(read.header("x-velvoxsonara-status"), "NEW");
    // The header lookup matches names regardless of case, and rawHeader returns the To value with
    // its quoted display name intact.
    EXPECT_EQ(read.rawHeader("To"), "\"Smith, Ann\" <ann.smith@example.com>");

    const auto parts = audioParts(text);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].first, "msg part1.wav");
    EXPECT_EQ(parts[0].second, everyByte());
    EXPECT_EQ(parts[1], (QPair<QString, QByteArray>{"part2.wav", "RIFF"}));
}

TEST(MimeMessage, RawHeaderValuesAreWrittenAsGiven)
{
    // These values contain quotes, a comma and apostrophes, and appendHeader must write them
    // exactly as given.
    for (const char* to : {"\"Ann Smith\" <ann@example.com>", "\"O'Brien, Pat\" <pat.o'brien@example.com>",
                           "<bare@example.com>"}) {
        MimeMessage m;
        m.appendHeader("To", to);
        EXPECT_EQ(headerLines(m.toBytes()).value(0), "To: " + QByteArray(to) + "\r");
    }
}

TEST(MimeMessage, AddsAudioFilesAndSaysWhyOneCannotBeAdded)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("CompoundMessageOutput.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(everyByte());
    file.close();

    MimeMessage m;
    m.setSubject("plain");
    const QByteArray before = m.toBytes();
    // A failed addition names the missing file, gives some error for a folder, and leaves the
    // message text as it was before.
    EXPECT_FALSE(m.addWavFile(tmp.filePath("missing.wav")));
    EXPECT_TRUE(m.lastError().contains("missing.wav")) << m.lastError().toStdString();
    EXPECT_FALSE(m.addWavFile(tmp.path())); // a folder is no audio file
    EXPECT_FALSE(m.lastError().isEmpty());
    EXPECT_EQ(m.toBytes(), before);

    // A real file becomes one part named by its base name, with its bytes unchanged.
    ASSERT_TRUE(m.addWavFile(path));
    const auto parts = audioParts(m.toBytes());
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].first, "CompoundMessageOutput.wav");
    EXPECT_EQ(parts[0].second, everyByte());
}

} // namespace
