/*
 * Builds an opened backup from its TAR and store paths and fills in its state from the store. The
 * constructor leaves that state unknown, so open is the usual way in. Each reader and member index
 * is made fresh from the store path, and makeCurrent copies both paths into the context.
 */
#include "backup/OpenedBackup.h"

#include "store/ArchiveMemberIndex.h"

namespace dw {

OpenedBackup::OpenedBackup(const QString& backupPath, const QString& storePath)
    : m_backupPath(backupPath), m_storePath(storePath)
{
}

OpenedBackup OpenedBackup::open(const QString& backupPath, const QString& storePath)
{
    OpenedBackup backup(backupPath, storePath);
    backup.readState();
    return backup;
}

void OpenedBackup::readState()
{
    MessageStoreReader store = reader();
    m_complete = store.importCompleted();
    m_messages = qint64(store.messageCount());
    m_owners = store.ownerCount();
    // Set only after all three reads succeed, so a Failure thrown by any of them leaves stateKnown
    // false.
    m_stateKnown = true;
}

std::shared_ptr<MemberIndex> OpenedBackup::memberIndex() const
{
    return memberIndexOf(m_storePath);
}

MessageStoreReader OpenedBackup::reader() const
{
    return MessageStoreReader(m_storePath);
}

void makeCurrent(AppContext& ctx, const OpenedBackup& backup)
{
    ctx.BackupTarPath = backup.backupPath();
    ctx.MessageStoreConnectString = backup.storePath();
}

} // namespace dw
