#pragma once
// One opened backup: its TAR, its message store, the member index the store keeps of the TAR, whether
// the import ran to its end, and its counts. The import gives one, so does reopening the backup
// imported last; the window and the commands hold it and read the store through it.

#include "platform/AppContext.h"
#include "store/MessageStoreReader.h"

#include <QString>

#include <memory>

namespace dw {

class MemberIndex;

class OpenedBackup {
public:
    // Nothing is read yet: not complete, no messages, no owners (readState).
    OpenedBackup(const QString& backupPath, const QString& storePath);
    // The backup with its state read from its store. Throws Failure when the store cannot be read or
    // was made by a newer program.
    static OpenedBackup open(const QString& backupPath, const QString& storePath);

    // Reads whether the import ran to its end and the counts from the store. Throws Failure when the
    // store cannot be read.
    void readState();

    const QString& backupPath() const { return m_backupPath; }
    const QString& storePath() const { return m_storePath; }
    // Whether readState has read the store (else what follows is unknown).
    bool stateKnown() const { return m_stateKnown; }
    // Whether the store holds the whole backup (its import ran to its end).
    bool complete() const { return m_complete; }
    qint64 messageCount() const { return m_messages; }
    int ownerCount() const { return m_owners; }

    // The store's index of the TAR's members, for an extraction from the backup.
    std::shared_ptr<MemberIndex> memberIndex() const;
    // A reader of the store on a connection of its own. Throws Failure as readState.
    MessageStoreReader reader() const;

private:
    QString m_backupPath;
    QString m_storePath;
    bool m_stateKnown = false;
    bool m_complete = false;
    qint64 m_messages = 0;
    int m_owners = 0;
};

// Makes `backup` the one the program's procedures read: ctx.BackupTarPath and
// ctx.MessageStoreConnectString name its TAR and its store. The one place both are set together.
void makeCurrent(AppContext& ctx, const OpenedBackup& backup);

} // namespace dw
