#include "cli/CliOutput.h"

#include "import/BackupLoader.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "store/MessageStoreReader.h"

#include <QFileInfo>
#include <QSettings>

namespace dw {

int fail(QTextStream& err, const QString& message)
{
    err << "dredgewell-cli: " << printableLines(message) << Qt::endl;
    return 1;
}

int failToRead(QTextStream& err, const QString& store, const Failure& failure)
{
    return fail(err, QStringLiteral("cannot read %1: %2").arg(store, failure.description()));
}

QString tabSeparated(const QStringList& fields)
{
    QStringList shown;
    for (const QString& field : fields)
        shown.append(printable(field));
    return shown.join(QLatin1Char('\t'));
}

void printRows(RecordSet& rows, QTextStream& out)
{
    for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            const QVariant value = rows.value(i);
            fields.append(value.typeId() == QMetaType::QDateTime
                              ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              : value.toString());
        }
        out << tabSeparated(fields) << '\n';
    }
    out.flush();
}

std::unique_ptr<WorkLock> lockOrSay(const AppContext& ctx, const QString& activity, QTextStream& err)
{
    QString refusal;
    std::unique_ptr<WorkLock> lock = WorkLock::take(ctx, activity, refusal);
    if (!lock)
        fail(err, refusal);
    return lock;
}

std::optional<QString> lastStore(const AppContext& ctx, QTextStream& err)
{
    const QString backup = ctx.settings()->value(QLatin1String(LastBackupPathKey)).toString();
    if (backup.isEmpty()) {
        fail(err, QStringLiteral("no backup has been imported yet; run: dredgewell-cli import BACKUP.tar"));
        return std::nullopt;
    }
    const QString store = ctx.folders().messageStore(QFileInfo(backup).fileName());
    if (!QFileInfo::exists(store)) {
        fail(err, QStringLiteral("the message store of %1 is missing (%2); import the backup again").arg(backup, store));
        return std::nullopt;
    }
    try {
        // A killed import leaves a valid store with part of the backup: never take it for the whole.
        if (!MessageStoreReader(store).importCompleted()) {
            fail(err, QStringLiteral("the import of %1 did not complete, so its message store holds only part of it; "
                                     "import it again: dredgewell-cli import %1")
                          .arg(backup));
            return std::nullopt;
        }
    } catch (const Failure& failure) {
        fail(err, QStringLiteral("cannot read %1: %2").arg(store, failure.description()));
        return std::nullopt;
    }
    return store;
}

int printFromLastStore(const AppContext& ctx, const std::function<RecordSet(MessageStoreReader&)>& read,
                       QTextStream& out, QTextStream& err)
{
    const std::optional<QString> store = lastStore(ctx, err);
    if (!store)
        return 1;
    try {
        MessageStoreReader reader(*store);
        RecordSet rows = read(reader);
        printRows(rows, out);
        return 0;
    } catch (const Failure& failure) {
        return failToRead(err, *store, failure);
    }
}

} // namespace dw
