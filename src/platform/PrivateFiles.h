#pragma once
// Files that hold a scrambled password (the scrambler can be reversed) are kept to their owner: made
// readable and writable by the owner only, and an existing one loses every right of group and others
// when it is written. A right is never added, so a file made stricter stays so.
// Voice mail is personal data too: everything the program writes (stores, restore journal, extracted
// dump and audio, joined audio, log, saved logins) is its user's alone, folders 0700 and files 0600.
// The programs make them so (a process-wide file mode mask, set at start-up), and what an earlier
// version left open is closed at start-up.

#include <QFileDevice>
#include <QString>

namespace dw {

class AppFolders;

inline constexpr QFileDevice::Permissions OwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The permissions without any right of group and others.
QFileDevice::Permissions ownerOnly(QFileDevice::Permissions permissions);

// Takes every right of group and others from the file; false when it is missing or cannot be changed.
bool restrictToOwner(const QString& path);

// From now on, what this process (and a program it starts) creates is its owner's alone.
void createPrivateFiles();

// Takes every right of group and others from the program's folders and files in the folder it writes
// to, and from everything in them; from that folder itself too when it is the per-user data folder (a
// program that runs in place keeps its app folder as it is). Links are neither changed nor followed.
void restrictWrittenFilesToOwner(const AppFolders& folders);

} // namespace dw
