#include "platform/AppContext.h"

#include <QSettings>

namespace dw {

QString AppContext::appPath(const QString& name) const
{
    return appFolder + QLatin1Char('/') + name;
}

std::unique_ptr<QSettings> AppContext::settings() const
{
    if (settingsFile.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Dredgewell"), QStringLiteral("Dredgewell"));
    return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

} // namespace dw
