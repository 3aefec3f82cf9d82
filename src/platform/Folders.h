#pragma once

#include <QString>

namespace dw {

// Makes sure the folder exists (its parent must exist) and, when clearFiles is true, deletes every
// file directly in it. Read-only files and subfolders are left alone; a file that cannot be deleted
// is skipped. Reports nothing.
void PrepareFolder(const QString& folder, bool clearFiles);

} // namespace dw
