// The update page's version parsing: the input is a download list as the site sends it; this
// program's entry is looked up in it and its version padded for comparing. The input's first line is
// also padded as a version of its own.

#include "FuzzSupport.h"

#include "platform/AnsiCodePage.h"
#include "support/UpdateCheck.h"

#include <QStringList>

#include <cstdlib>

namespace {

// A padded version: numbers of at least four digits between the dots (a part may be empty).
bool isPadded(const QString& version)
{
    for (const QString& part : version.split(u'.')) {
        if (!part.isEmpty() && part.size() < 4)
            return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dw::fuzz::SilentDialogs dialogs;
    dw::AppContext ctx;
    ctx.dialogs = &dialogs;
    // The download list is read through the ANSI code page, as its download decodes it.
    const QString list = dw::fromAnsi(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString version = dw::versionInDownloadList(ctx, list, QLatin1String(dw::UpdateSite::HomePagePath));
    if (!isPadded(version))
        std::abort();
    (void)dw::PadVersionString(ctx, list.section(u'\n', 0, 0));
    return 0;
}
