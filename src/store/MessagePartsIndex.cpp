#include "store/MessagePartsIndex.h"

namespace dw {

namespace {

bool sameBackup(const BackupStamp& a, const BackupStamp& b)
{
    return a.path == b.path && a.size == b.size && a.modified == b.modified;
}

} // namespace

MessagePartsIndex::MessagePartsIndex(std::shared_ptr<MemberIndex> stored, const QStringList& objectIds)
    : m_stored(std::move(stored))
{
    for (const QString& id : objectIds)
        if (const QString folded = id.toLower(); folded.size() >= 3) { // shorter ones: the stored index
            m_members.insert(folded, {});
            m_shortestId = m_shortestId == 0 ? folded.size() : qMin(m_shortestId, folded.size());
        }
}

bool MessagePartsIndex::load(const BackupStamp& backup)
{
    m_loaded.reset();
    for (std::vector<IndexedMember>& members : m_members)
        members.clear();
    const std::optional<std::vector<IndexedMember>> all = m_stored->membersContaining(backup, QString());
    if (!all)
        return false;
    // Ids are found in a name by their first characters (as many as the shortest id has), then
    // compared whole: one pass over the names, whatever the number of ids.
    QHash<QStringView, QStringList> byStart;
    for (auto id = m_members.keyBegin(); id != m_members.keyEnd(); ++id)
        byStart[QStringView(*id).first(m_shortestId)].append(*id);
    for (const IndexedMember& member : *all) {
        const QString name = member.name.toLower();
        QStringList found; // an id twice in one name lists the member once
        for (qsizetype at = 0; at + m_shortestId <= name.size(); ++at) {
            const auto candidates = byStart.constFind(QStringView(name).sliced(at, m_shortestId));
            if (candidates == byStart.cend())
                continue;
            for (const QString& id : *candidates)
                if (QStringView(name).sliced(at).startsWith(id) && !found.contains(id)) {
                    found.append(id);
                    m_members[id].push_back(member); // in archive order, as the members come
                }
        }
    }
    m_loaded = backup;
    return true;
}

std::optional<std::vector<IndexedMember>> MessagePartsIndex::membersContaining(const BackupStamp& backup,
                                                                              const QString& part)
{
    const QString id = part.toLower();
    if (!m_members.contains(id))
        return m_stored->membersContaining(backup, part);
    if ((!m_loaded || !sameBackup(*m_loaded, backup)) && !load(backup))
        return std::nullopt;
    return m_members.value(id);
}

void MessagePartsIndex::replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members)
{
    m_loaded.reset();
    m_stored->replace(backup, members);
}

} // namespace dw
