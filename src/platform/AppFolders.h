#pragma once
// Where the program's files are. Two kinds: what ships with the program (store templates, beep.wav,
// the help page, wavcat), only read, and what the program writes (message stores, work folders, the
// log, saved logins, the joined audio of the last restore). Every path to either kind comes from here,
// and the layout (in place, or an installed package) is decided in decide() alone.

#include <QString>

namespace dw {

class AppFolders {
public:
    // The folders of a program whose executable lies in programFolder (no trailing separator):
    // - installed (programFolder is the bin folder of a prefix holding share/dredgewell): the shipped
    //   files are read from share/dredgewell, wavcat from lib/dredgewell, and everything written goes
    //   to userFolder. A bin folder that can be written (root's /usr/bin, an unpacked package) is
    //   never written to.
    // - otherwise programFolder is the app folder (the build tree, a portable copy): the shipped files
    //   and wavcat are read there, and everything written goes there too while it can be written;
    //   when it cannot, to userFolder.
    static AppFolders decide(const QString& programFolder, const QString& userFolder);
    // The per-user data folder: $XDG_DATA_HOME/Dredgewell, by default ~/.local/share/Dredgewell.
    static QString userDataFolder();

    // Folder of the shipped files; no trailing separator.
    const QString& shippedFolder() const { return m_shipped; }
    // Folder of the programs the window starts; no trailing separator.
    const QString& helperFolder() const { return m_helpers; }
    // Folder the program writes to; no trailing separator.
    const QString& writableFolder() const { return m_writable; }
    // shippedFolder() + "/" + name
    QString shipped(const QString& name) const;
    // writableFolder() + "/" + name
    QString writable(const QString& name) const;

    QString emptyMessageStoreTemplate() const { return shipped(QStringLiteral("EmptyMessages.mdb")); }
    QString savedLoginsTemplate() const { return shipped(QStringLiteral("ServerInfo_clean.mdb")); }
    QString beepFile() const { return shipped(QStringLiteral("beep.wav")); }
    QString wavcatProgram() const { return m_helpers + QStringLiteral("/wavcat"); }
    QString helpPage() const { return shipped(QStringLiteral("Help/Dredgewell.htm")); }

    // One message store per opened backup, named after the backup file.
    QString messageStoreFolder() const { return writable(QStringLiteral("MessageMDBs")); }
    QString messageStore(const QString& backupFileName) const;
    // The restore journal beside the stores: a re-import replaces a store, never the journal.
    QString restoreJournal() const { return messageStoreFolder() + QStringLiteral("/RestoreJournal.db"); }
    // The dump taken out of the backup by the import.
    QString dumpFolder() const { return writable(QStringLiteral("TempTAR")); }
    // One message's extracted audio.
    QString messageFilesFolder() const { return writable(QStringLiteral("TEMPMsgs")); }
    QString logFile() const { return writable(QStringLiteral("Logs/Dredgewell.log")); }
    QString savedLogins() const { return writable(QStringLiteral("ServerInfo.mdb")); }
    QString compoundMessage() const { return writable(QStringLiteral("CompoundMessageOutput.wav")); }
    // The lock of the work that writes in this folder (platform/WorkLock).
    QString workLockFile() const { return writable(QStringLiteral("InUse.lock")); }

    // Creates the folder the program writes to, with its parents; false when it cannot be made.
    bool makeWritableFolder() const;

    // The machine-wide store of the last login (an INI file).
    static QString machineStoreFile();
    // The single-instance lock: the user's runtime folder, else the temporary folder.
    static QString instanceLockFile();

private:
    AppFolders(QString shipped, QString helpers, QString writable)
        : m_shipped(std::move(shipped)), m_helpers(std::move(helpers)), m_writable(std::move(writable))
    {
    }

    QString m_shipped;
    QString m_helpers;
    QString m_writable;
};

} // namespace dw
