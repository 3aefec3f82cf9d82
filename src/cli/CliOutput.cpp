/*
 * Implements what the dredgewell-cli commands share: failure lines, escaping of printed values,
 * row printing, the work lock and the choice of the backup a command works on.
 * printFromCommandBackup ties them together. commandBackup picks and reopens a backup, then a
 * MessageStoreReader hands rows to a RowPrinter. The printer turns each row into a tab-separated
 * UTF-8 line through appendField and appendValue and writes those lines in chunks of about 64 KiB.
 * A Failure thrown on the way becomes one line on err and status 1.
 */
#include "cli/CliOutput.h"

#include "import/BackupLoader.h"
#include "library/BackupLibrary.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "platform/SqliteDb.h"
#include "store/MessageStoreReader.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace dw {

namespace {

// Whether a stored date-time is in the store's own form ("yyyy-MM-dd HH:mm:ss", local time), which is
// printed as it stands: checked without a look at the time zone.
bool isStoreTime(QByteArrayView text)
{
    // The layout is checked before any digit is read: 19 characters, dashes at 4 and 7, a space or
    // 'T' at 10, colons at 13 and 16.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':'
        || text[16] != ':')
        return false;
    // Reads a run of decimal digits; any non-digit gives -1, which the hour, minute and second
    // bounds below reject.
    const auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // QDate's validity check catches impossible months and days, such as a 13th month or a 30th of
    // February, which plain range checks would let through.
    return QDate(number(0, 4), number(5, 2), number(8, 2)).isValid() && hour >= 0 && hour <= 23 && minute >= 0
        && minute <= 59 && second >= 0 && second <= 59;
}

bool isAscii(QByteArrayView text)
{
    // Only text whose every byte has the top bit clear is copied byte for byte; any other text
    // goes through valueText.
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// The value as reading it through QVariant gives it (the rare cases: numbers with a fraction, blobs,
// date-times in another form, text outside ASCII, whose invalid bytes that reading replaces).
QByteArray valueText(const SqliteStatement& row, int i)
{
    const QVariant value = row.column(i);
    // Date-times are reformatted into the store's form so that every date column prints alike;
    // every other value uses QVariant's own string conversion.
    return (value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                   : value.toString())
        .toUtf8();
}

void appendField(QByteArray& line, const SqliteStatement& row, int i)
{
    // The declared column type decides boolean and date handling, while stored() gives the storage
    // class the row actually holds.
    const int type = row.columnType(i);
    switch (row.stored(i)) {
    // NULL appends nothing, which leaves an empty field between two tabs.
    case SqliteStatement::Stored::Null:
        return;
    case SqliteStatement::Stored::Integer:
        // An integer in a Boolean column prints "true" for any nonzero value.
        if (type == AdoType::Boolean)
            line += row.integer(i) != 0 ? "true" : "false";
        else
            line += row.utf8(i); // the number in decimal
        return;
    case SqliteStatement::Stored::Text: {
        const QByteArrayView text = row.utf8(i);
        // Fast path: Date text already in the store's form, or any other text that is pure ASCII,
        // is appended as it stands; everything else falls through to valueText.
        if (type == AdoType::Date ? isStoreTime(text) : isAscii(text)) {
            appendValue(line, text);
            // After appendValue the last 19 bytes are the date-time; its index 10, the date/time
            // separator, sits 9 bytes before the end.
            if (type == AdoType::Date)
                line[line.size() - 9] = ' '; // "T" between date and time
            return;
        }
        break;
    }
    // Numbers with a fraction, blobs and any other storage class are converted through valueText.
    default:
        break;
    }
    // Reached for non-ASCII text, Date text in another form, and the default cases.
    appendValue(line, valueText(row, i));
}

} // namespace

int fail(QTextStream& err, const QString& message)
{
    err << "dredgewell-cli: " << printableLines(message) << Qt::endl;
    return 1;
}

int failToRead(QTextStream& err, const QString& store, const Failure& failure)
{
    return fail(err, QStringLiteral("cannot read %1: %2").arg(store, failure.description()));
}

// Each field is escaped before the join, so a tab or line break inside a field cannot split the
// line or add a column.
QString tabSeparated(const QStringList& fields)
{
    QStringList shown;
    for (const QString& field : fields)
        shown.append(printable(field));
    return shown.join(QLatin1Char('\t'));
}

void appendValue(QByteArray& line, QByteArrayView utf8)
{
    // C0 and DEL are single bytes; a C1 character is U+0080..U+009F, in UTF-8 0xC2 0x80..0x9F.
    const auto isControl = [&utf8](qsizetype i) {
        const unsigned char c = utf8[i];
        // Example: 0xC2 0x85 gives 0x85 & 0xE0 = 0x80, a control; 0xC2 0xA0 gives 0xA0, not one.
        return c < 0x20 || c == 0x7F
            || (c == 0xC2 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80);
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (isControl(i)) {
            // At the first control byte the whole value is decoded and escaped by printable();
            // text without one skips that decoding.
            line += printable(QString::fromUtf8(utf8)).toUtf8();
            return;
        }
    }
    line += utf8;
}

void RowPrinter::operator()(const SqliteStatement& row)
{
    const int columns = row.columnCount();
    for (int i = 0; i < columns; ++i) {
        if (i > 0)
            m_lines += '\t';
        appendField(m_lines, row, i);
    }
    m_lines += '\n';
    // Rows collect in memory until they pass 64 KiB, so the output is written in large chunks.
    if (m_lines.size() >= 64 * 1024)
        flush();
}

void RowPrinter::flush()
{
    // The destructor also calls flush, so a second call with nothing left does nothing.
    if (m_lines.isEmpty())
        return;
    // Straight to the file when there is one, without a detour through UTF-16.
    if (QIODevice* device = m_out.device()) {
        // Text already queued in the QTextStream goes out first, so it keeps its place before the
        // raw bytes.
        m_out.flush();
        device->write(m_lines);
    } else {
        // A stream without a device (one over a string) gets the lines decoded into text.
        m_out << QString::fromUtf8(m_lines);
    }
    m_lines.resize(0); // keeps its room for the next chunk
}

std::unique_ptr<WorkLock> lockOrSay(const AppContext& ctx, const QString& activity, QTextStream& err)
{
    QString refusal;
    std::unique_ptr<WorkLock> lock = WorkLock::take(ctx, activity, refusal);
    // fail's status is dropped here; the caller decides the exit status, as addCommand returns
    // ExitBusy.
    if (!lock)
        fail(err, refusal);
    return lock;
}

namespace {

std::optional<OpenedBackup> libraryBackup(const QString& catalog, const QString& name, QTextStream& err)
{
    // The checks run in order: the entry must exist, its file must be unchanged, and its import
    // must be complete before the store is opened.
    try {
        BackupLibrary library(catalog);
        const std::optional<BackupEntry> entry = library.resolve(name);
        if (!entry) {
            fail(err, QStringLiteral("%1 is not in the backup library; add it: dredgewell-cli add %1").arg(name));
            return std::nullopt;
        }
        if (!BackupLibrary::unchanged(*entry)) {
            fail(err, QStringLiteral("%1 has changed since it was taken into the backup library; open it again: "
                                     "dredgewell-cli use %1").arg(entry->path));
            return std::nullopt;
        }
        if (!entry->complete) {
            fail(err, QStringLiteral("the import of %1 did not complete, so the library holds only part of it; "
                                     "import it again: dredgewell-cli import %1").arg(entry->path));
            return std::nullopt;
        }
        return OpenedBackup::open(entry->path, library.storeOf(entry->number));
    } catch (const Failure& failure) {
        fail(err, QStringLiteral("cannot read %1: %2").arg(catalog, failure.description()));
        return std::nullopt;
    }
}

} // namespace

std::optional<OpenedBackup> commandBackup(const AppContext& ctx, const ParsedArguments& arguments, QTextStream& err)
{
    const QString catalog = BackupLibrary::catalogPath(ctx.folders());
    const QString from = arguments.values.value(QStringLiteral("--from"));
    // --from takes precedence over both settings.
    if (!from.isEmpty())
        return libraryBackup(catalog, from, err);
    const std::unique_ptr<QSettings> settings = ctx.settings();
    const QString backup = settings->value(QLatin1String(LastBackupPathKey)).toString();
    if (backup.isEmpty()) {
        fail(err, QStringLiteral("no backup has been imported yet; run: dredgewell-cli import BACKUP.tar"));
        return std::nullopt;
    }
    // The backup `use` opened counts only while it is still the last imported path; otherwise the
    // store found by the backup's file name is used.
    if (settings->value(QLatin1String(BackupInUseKey)).toString() == backup)
        return libraryBackup(catalog, backup, err);
    const QString store = ctx.folders().messageStore(QFileInfo(backup).fileName());
    if (!QFileInfo::exists(store)) {
        fail(err, QStringLiteral("the message store of %1 is missing (%2); import the backup again").arg(backup, store));
        return std::nullopt;
    }
    try {
        OpenedBackup opened = OpenedBackup::open(backup, store);
        // A killed import leaves a valid store with part of the backup: never take it for the whole.
        if (!opened.complete()) {
            fail(err, QStringLiteral("the import of %1 did not complete, so its message store holds only part of it; "
                                     "import it again: dredgewell-cli import %1")
                          .arg(backup));
            return std::nullopt;
        }
        return opened;
    } catch (const Failure& failure) {
        fail(err, QStringLiteral("cannot read %1: %2").arg(store, failure.description()));
        return std::nullopt;
    }
}

int printFromCommandBackup(const AppContext& ctx, const ParsedArguments& arguments,
                           const std::function<void(MessageStoreReader&, RowPrinter&)>& read, QTextStream& out,
                           QTextStream& err)
{
    const std::optional<OpenedBackup> backup = commandBackup(ctx, arguments, err);
    if (!backup)
        return 1;
    try {
        MessageStoreReader reader = backup->reader();
        RowPrinter printer(out);
        read(reader, printer);
        // Rows still held by the printer reach out before success is returned; a Failure thrown
        // during the read leaves the rows already written and returns failToRead's 1.
        printer.flush();
        out.flush();
        return 0;
    } catch (const Failure& failure) {
        return failToRead(err, backup->storePath(), failure);
    }
}

} // namespace dw
