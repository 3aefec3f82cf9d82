#pragma once
// The member index for a batch of messages (an export): the stored member index of the backup is read
// once, and the members whose names contain each message's object id are picked out of it in one
// pass, so every message's files are then found by a look-up in memory and read at their offsets.

#include "components/MemberIndex.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace dw {

class MessagePartsIndex : public MemberIndex {
public:
    // `stored` is the store's own index, read at the first look-up (and again after it is replaced).
    MessagePartsIndex(std::shared_ptr<MemberIndex> stored, const QStringList& objectIds);

    // For one of the batch's object ids: its members, from memory. Anything else is asked of the
    // stored index.
    std::optional<std::vector<IndexedMember>> membersContaining(const BackupStamp& backup, const QString& part) override;
    void replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members) override;

private:
    // Reads the stored index and sorts its members to the batch's ids; false when it does not
    // describe `backup`.
    bool load(const BackupStamp& backup);

    std::shared_ptr<MemberIndex> m_stored;
    std::optional<BackupStamp> m_loaded; // the backup the members below were read for
    QHash<QString, std::vector<IndexedMember>> m_members; // by object id (lower case), every id of the batch
    qsizetype m_shortestId = 0;
};

} // namespace dw
