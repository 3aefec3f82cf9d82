#include "store/StoreSchema.h"

#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"

namespace dw {

void checkMessageStoreVersion(SqliteDb& db, const QString& storePath)
{
    RecordSet version = db.query(QStringLiteral("PRAGMA user_version"));
    if (version.moveFirst() && version.value(0).toInt() > MessageStoreVersion)
        throw Failure(ErrInvalidCall, QStringLiteral("The message store %1 was made by a newer version of Dredgewell")
                                          .arg(storePath));
}

} // namespace dw
