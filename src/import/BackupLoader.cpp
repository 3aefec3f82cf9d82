#include "import/BackupLoader.h"

#include "platform/Dialogs.h"
#include "support/ErrorReport.h"

#include <QFileInfo>
#include <QSettings>

namespace dw {

void ConnectToTARFile(AppContext& ctx, MainFormState& form, QWidget*)
{
    if (form.LastFolder.isEmpty())
        form.LastFolder = ctx.settings()->value(QStringLiteral("ApplicationSettings/LastFolderPath"), ctx.appFolder).toString();
    const QString chosen = ctx.dialogs->openFile(
        {QStringLiteral("Select Quorvel backup file to view"), form.LastFolder, QStringLiteral("Quorvel Backup TAR files | *.tar")});
    if (chosen.size() < 3)
        return;
    ctx.BackupTarPath = chosen;
    form.LastFolder = QFileInfo(chosen).absolutePath();
    ctx.settings()->setValue(QStringLiteral("ApplicationSettings/LastFolderPath"), form.LastFolder);
}

} // namespace dw
