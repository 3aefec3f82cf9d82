/*
 * Builds a synthetic backup archive in which every byte follows from the options and the seed. One
 * Random stream drives owners, callers, dates, flags and audio seeds in a fixed order, so each
 * message must draw the same values even when it is dropped. Each message becomes a MIME text with
 * WAV parts. The parts go into the TAR as members, and the text goes as one escaped,
 * pipe-separated record into a temporary dump file, which is copied into the TAR after the last
 * message. The TAR is written to a temporary file beside the output and renamed onto it only once
 * it is closed.
 */
#include "SampleBackup.h"

#include "ToneWav.h"
#include "components/MimeMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <QTimeZone>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace sample {

namespace {

// name is the display name in the To header; alias is both the local part of the address and the
// owner field of the dump record.
struct Owner {
    QString name;
    QString alias;
};

// The first owners have the shapes that matter to an import: a quote in the address, a name that
// needs no quoting, letters outside ASCII.
const Owner KnownOwners[] = {
    {"Ann Smith", "ann.smith"},   {"Pat O'Brien", "pat.o'brien"}, {"Lee Chen", "lee.chen"},
    {"Maria Garcia", "mgarcia"},  {"Ravi Patel", "rpatel"},       {"Jo Berg", "jo.berg"},
};
const char Domain[] = "velvox.example.com";

// From headers drawn at random for each message; one carries an RFC 2047 encoded display name.
const char* const Callers[] = {"\"Front Desk\" <frontdesk@velvox.example.com>",
                               "\"Outside Caller\" <sonaraconvox@velvox.example.com>",
                               "\"=?UTF-8?Q?Zo=C3=AB_M=C3=BCller?=\" <zoe.mueller@partner.example.org>",
                               "\"Dispatch\" <dispatch@velvox.example.com>"};

class Random {
public:
    // The seed is mixed before use because an xorshift state of 0 would stay 0; seed 0 starts from
    // 2891336453 instead.
    explicit Random(std::uint32_t seed) : m_state(seed * 747796405u + 2891336453u) {}
    std::uint32_t next()
    {
        // The xorshift32 shifts 13, 17, 5: a cheap generator whose output depends only on the
        // seed, which keeps the output reproducible.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // n must be positive; the result lies in 0..n-1, taken by modulo.
    int below(int n) { return int(next() % std::uint32_t(n)); }

private:
    std::uint32_t m_state;
};

struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Every member carries the time of the backup run, so the same options give the same bytes.
const qint64 BackupTime = QDateTime(QDate(2026, 11, 2), QTime(2, 30), QTimeZone::utc()).toSecsSinceEpoch();

class TarWriter {
public:
    TarWriter(const QString& path, bool gzip) : m_archive(archive_write_new())
    {
        // The restricted pax format; setting the gzip "timestamp" option with a null value turns
        // it off, so the compressed bytes do not depend on when the tool runs.
        check(archive_write_set_format_pax_restricted(m_archive.get()));
        if (gzip) {
            check(archive_write_add_filter_gzip(m_archive.get()));
            check(archive_write_set_filter_option(m_archive.get(), "gzip", "timestamp", nullptr));
        }
        check(archive_write_open_filename(m_archive.get(), QFile::encodeName(path).constData()));
    }

    void directory(const QByteArray& name) { header(name, AE_IFDIR, 0); }
    void file(const QByteArray& name, const QByteArray& data)
    {
        header(name, AE_IFREG, data.size());
        write(data.constData(), data.size());
    }
    // Streams an already written file in 1 MiB chunks; the header size is taken from
    // source.size(), so the file must be flushed beforehand, and the seek rewinds past the
    // caller's writes.
    void file(const QByteArray& name, QFile& source)
    {
        header(name, AE_IFREG, source.size());
        source.seek(0);
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        // Stops when read returns 0 at the end or -1 on an error.
        for (qint64 n; (n = source.read(buffer.data(), buffer.size())) > 0;)
            write(buffer.constData(), n);
    }
    void close() { check(archive_write_close(m_archive.get())); }
    int members() const { return m_members; }

private:
    // Every entry gets the same fixed mtime and owner names, and perms 0755 for directories or
    // 0640 for files, so the archive does not depend on the machine or the time of the run.
    void header(const QByteArray& name, unsigned type, qint64 size)
    {
        std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
        archive_entry_set_pathname(e.get(), name.constData());
        archive_entry_set_filetype(e.get(), type);
        archive_entry_set_perm(e.get(), type == AE_IFDIR ? 0755 : 0640);
        archive_entry_set_size(e.get(), size);
        archive_entry_set_mtime(e.get(), BackupTime, 0);
        archive_entry_set_uname(e.get(), "quorvel");
        archive_entry_set_gname(e.get(), "quorvel");
        check(archive_write_header(m_archive.get(), e.get()));
        ++m_members;
    }
    void write(const char* data, qint64 size)
    {
        // A short write counts as fatal, so the member never ends up shorter than its header says.
        if (archive_write_data(m_archive.get(), data, size_t(size)) != size)
            check(ARCHIVE_FATAL);
    }
    void check(int rc)
    {
        // ARCHIVE_OK and ARCHIVE_WARN pass; only ARCHIVE_FAILED and ARCHIVE_FATAL, which are
        // lower, throw with libarchive's message.
        if (rc < ARCHIVE_WARN)
            throw std::runtime_error(std::string("cannot write the archive: ")
                                     + (archive_error_string(m_archive.get()) ? archive_error_string(m_archive.get()) : "?"));
    }

    std::unique_ptr<archive, WriterFree> m_archive;
    // Counts headers, directories included, for SampleSummary::members.
    int m_members = 0;
};

// Appends 8 uppercase hex digits per draw, zero-padded, then trims; 32 digits take exactly four
// draws.
QByteArray hexId(Random& random, int digits)
{
    QByteArray id;
    while (id.size() < digits)
        id += QByteArray::number(random.next(), 16).rightJustified(8, '0').toUpper();
    return id.left(digits);
}

// A date as the server writes it, in the zone of the site that recorded the message.
QString messageDate(const QDateTime& utc, int offsetMinutes)
{
    // Shifts the instant into the offset's zone, so the clock time changes while the moment stays
    // the same.
    const QDateTime local = utc.toOffsetFromUtc(offsetMinutes * 60);
    const int a = std::abs(offsetMinutes);
    // QLocale::c() keeps the day and month names English whatever the system locale is; for -300
    // minutes the suffix is "-" plus 05 and 00, giving "-0500".
    return QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + (offsetMinutes < 0 ? '-' : '+')
        + QStringLiteral("%1%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
}

QByteArray padding(int i)
{
    // The filler length 120 + i % 200 varies the member sizes between 120 and 319 bytes.
    return "<row id=\"" + QByteArray::number(i) + "\" table=\"tbl_Config\">" + QByteArray(120 + i % 200, 'c')
        + "</row>\n";
}

} // namespace

// Escaping is per byte, so multibyte UTF-8 passes through unchanged; for example a|b becomes a\|b,
// and a line feed is kept after its backslash.
QByteArray escapeDumpField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size() + field.size() / 30 + 16);
    for (const char c : field) {
        if (c == '\\' || c == '|' || c == '\n')
            out += '\\';
        out += c;
    }
    return out;
}

SampleSummary writeSampleBackup(const QString& path, const SampleOptions& options)
{
    // Zero owners would make i % owners divide by zero, so at least one is required.
    if (options.messages < 0 || options.owners < 1 || options.audioKb < 0 || options.padding < 0)
        throw std::runtime_error("messages, audio and padding must not be negative; owners at least 1");
    Random random(options.seed);
    SampleSummary summary;

    // Both temporary files sit in the output's directory, so the final rename moves the finished
    // TAR into place there.
    QTemporaryFile dump(QFileInfo(path).absolutePath() + "/.dump-XXXXXX");
    QTemporaryFile tarFile(QFileInfo(path).absolutePath() + "/." + QFileInfo(path).fileName() + "-XXXXXX");
    if (!dump.open() || !tarFile.open())
        throw std::runtime_error("cannot create a temporary file beside " + path.toStdString());
    TarWriter tar(tarFile.fileName(), options.gzip);
    // Half the padding rows go before the messages and the rest after the dump, with numbering
    // carried on through paddingWritten so that row names never repeat.
    const int paddingBefore = options.padding / 2;
    int paddingWritten = 0;
    const auto writePadding = [&](int upTo) {
        for (; paddingWritten < upTo; ++paddingWritten)
            tar.file("quorvel/config/tbl_Config/row" + QByteArray::number(paddingWritten).rightJustified(6, '0') + ".xml",
                     padding(paddingWritten));
    };
    tar.directory("quorvel/");
    writePadding(paddingBefore);
    tar.directory("quorvel/messages/");

    // Each field is escaped and followed by '|', and a record ends with '\n'; the counts feed the
    // summary.
    const auto writeRecord = [&](const QList<QByteArray>& fields) {
        QByteArray record;
        for (const QByteArray& f : fields)
            record += escapeDumpField(f) + '|';
        record += '\n';
        if (dump.write(record) != record.size())
            throw std::runtime_error("cannot write the dump: " + dump.errorString().toStdString());
        summary.largestRecord = std::max<qint64>(summary.largestRecord, record.size());
        ++summary.records;
    };
    // A greeting body part: a record without a message, as real dumps have.
    writeRecord({"1", hexId(random, 32), "0", "audio/wav", "0", "2026-01-05 08:00:00", "system", "0", "", "N", "0", "", ""});

    QDateTime when(QDate(2026, 3, 6), QTime(9, 15), QTimeZone::utc()); // messages before and after the spring change
    const int offsets[] = {-300, -240, 60, 0};
    for (int i = 0; i < options.messages; ++i) {
        // Owners are assigned round robin; indexes past the known list get generated "User n"
        // names.
        const int ownerIndex = i % options.owners;
        const int known = int(std::size(KnownOwners));
        const Owner owner = ownerIndex < known
            ? KnownOwners[ownerIndex]
            : Owner{QStringLiteral("User %1").arg(ownerIndex + 1), QStringLiteral("user%1").arg(ownerIndex + 1)};
        QString address = owner.alias + '@' + Domain;
        // When i equals owners, i % owners is 0, so the first owner returns with a capitalised
        // first letter and the domain in capitals, for example alias "abc" gives "Abc@" followed
        // by the domain in upper case.
        if (i == options.owners) // the first owner once more, the address in other letter case
            address = address.left(1).toUpper() + address.mid(1, owner.alias.size() - 1) + "@" + QString(Domain).toUpper();
        const QByteArray objectId = hexId(random, 32);
        // Moves the clock forward by 5 to 44 hours plus under an hour each time, so message times
        // only increase.
        when = when.addSecs(3600 * (5 + random.below(40)) + random.below(3600));

        dw::MimeMessage message;
        message.appendHeader("Return-Path", "<>");
        message.appendHeader("Received", "from quorvel by mail.velvox.example.com; " + messageDate(when, 0));
        message.appendHeader("x-VelvoxSonara-DbMessageId", objectId);
        message.appendHeader("To", "\"" + owner.name + "\" <" + address + ">");
        message.appendHeader("From", Callers[random.below(int(std::size(Callers)))]);
        // About one caller in four is unknown with an empty number; the others get "555" plus 7
        // zero-padded digits.
        const QString caller = random.below(4) == 0 ? QString() : QStringLiteral("555%1").arg(random.below(10000000), 7, 10, QLatin1Char('0'));
        QString subject = caller.isEmpty() ? QStringLiteral("Voice message from an unknown caller")
                                           : QStringLiteral("Voice message from ") + caller;
        if (i % 7 == 3)
            subject = QStringLiteral("=?UTF-8?Q?R=C3=BCckruf_erbeten_-_Nachricht_von_Zo=C3=AB?=");
        // Both overrides can match the same message, and the later one wins: for i = 38, 38 % 7 =
        // 3 and 38 % 11 = 5, so its subject is the invoice line.
        if (i % 11 == 5)
            subject = QStringLiteral("Re: invoice 12|B \\ please call back");
        message.appendHeader("Subject", subject);
        message.appendHeader("Date", messageDate(when, offsets[random.below(int(std::size(offsets)))]));
        message.appendHeader("Message-Id", "<" + objectId.toLower() + "@velvox.example.com>");
        message.appendHeader("X-VelvoxSonara-CallerAni", caller);
        message.appendHeader("X-VelvoxSonara-Status", random.below(3) == 0 ? "READ" : "NEW");
        message.appendHeader("Importance", random.below(5) == 0 ? "High" : "Normal");
        message.appendHeader("Sensitivity", random.below(6) == 0 ? "Private" : "None");
        message.appendHeader("X-VelvoxSonara-Secure", random.below(8) == 0 ? "1" : "0");
        message.appendHeader("X-VelvoxSonara-MessageType", "Voice");

        // Without audio a message is its header block alone (a notice of a few hundred bytes).
        const int parts = options.audioKb > 0 ? 1 + random.below(3) : 0;
        // The coding is drawn even when there is no audio, which keeps the random sequence the
        // same for every audioKb.
        const WavCoding coding = random.below(4) == 0 ? WavCoding::Pcm16 : WavCoding::MuLaw;
        for (int p = 1; p <= parts; ++p) {
            const QByteArray name = objectId + "_part" + QByteArray::number(p) + ".wav";
            // The audio budget is split evenly: 16 KB over 3 parts gives 16384 / 3 = 5461 bytes
            // each.
            const QByteArray wav = toneWav(coding, qint64(options.audioKb) * 1024 / parts, random.next());
            message.addWav(wav, QString::fromLatin1(name));
            // Dropped messages still build their audio and draw all their random values, so every
            // later message comes out byte for byte the same.
            if (!options.dropped.contains(i))
                tar.file("quorvel/messages/" + name, wav);
        }
        if (options.dropped.contains(i))
            continue;
        const QByteArray text = message.toBytes();
        // The first field numbers the record from 2 after the greeting's 1; the size field is the
        // unescaped length of the text.
        writeRecord({QByteArray::number(i + 2), objectId, QByteArray::number(parts), "message/rfc822",
                     QByteArray::number(text.size()), when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(),
                     owner.alias.toUtf8(), "0", "", "N", "1", text, ""});
        ++summary.messages;
    }
    // The flush must come before dump.size() and before the copy into the TAR, or buffered records
    // would be missing.
    if (!dump.flush())
        throw std::runtime_error("cannot write the dump: " + dump.errorString().toStdString());
    summary.dumpBytes = dump.size();
    tar.directory("quorvel/export/");
    tar.file("quorvel/export/tbl_BodyPart.data", dump);
    writePadding(options.padding);
    // Closing finishes the archive and the gzip stream; a failure here throws before the output is
    // touched.
    tar.close();
    summary.members = tar.members();

    // QFile::rename does not overwrite an existing file, so any old output is removed first.
    QFile::remove(path);
    if (!tarFile.rename(path))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + tarFile.errorString().toStdString());
    // Without this, the QTemporaryFile destructor would delete the renamed output.
    tarFile.setAutoRemove(false);
    tarFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return summary;
}

} // namespace sample
