#pragma once

#include <QString>

namespace dw {

// Makes sure the folder exists (its parent must exist; a folder it makes is its owner's alone) and,
// when clearFiles is true, deletes every file directly in it. Read-only files and subfolders are left
// alone; a file that cannot be deleted is skipped. Reports nothing. A symbolic link in the folder's
// place is replaced by a real folder (what it points to is never touched), and files are deleted
// through the folder itself, so the work never strays outside it.
void PrepareFolder(const QString& folder, bool clearFiles);

} // namespace dw
