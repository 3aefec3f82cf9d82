#pragma once
// The one progress window of an addition of backups to the library: the backup in hand and how many
// are done, the records read over all of them, the time left, and Cancel (which stops after the
// backup in hand).

#include "library/LibraryImport.h"

#include <QProgressDialog>

namespace dw {

class AddBackupsProgress {
public:
    explicit AddBackupsProgress(QWidget* parent);

    // What addBackups reports; false once Cancel was clicked.
    bool report(const AddProgress& progress);

    QProgressDialog& window() { return m_window; }

private:
    QProgressDialog m_window;
    bool m_cancelled = false;
};

} // namespace dw
