#pragma once
// "Export messages": which messages (the selected ones, or every message listed for the owner),
// whether .eml files go with the audio, and the folder; then the export with a progress window that
// can be cancelled, and its outcome.

#include "export/MessageExport.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace dw {

class ExportDialog : public QDialog {
public:
    ExportDialog(int selectedCount, int listedCount, const QString& owner, const QString& initialFolder,
                 QWidget* parent);

    bool selectedOnly() const;
    bool withEml() const;
    QString folder() const;

    QRadioButton* optSelected;
    QRadioButton* optListed;
    QCheckBox* chkEml;
    QLineEdit* txtFolder;
};

// Runs the export under a progress window and reports the outcome in one box, which offers to open
// the folder when anything was written.
void exportWithProgress(AppContext& ctx, QWidget* parent, const std::vector<StoredMessage>& messages,
                        const ExportOptions& options);

// The dialog for these messages (by object id: the user's selection, and every message listed for
// `listedFor`), then the export of the chosen ones from the opened backup; the folder is remembered.
void exportMessagesWithDialog(AppContext& ctx, QWidget* parent, const QStringList& selected, const QStringList& listed,
                              const QString& listedFor);

} // namespace dw
