/*
 * Downloads the tools site's download list and finds the version it publishes for this program's
 * home page. That version is compared with the program's own after both are padded to four-digit
 * parts, so that plain text comparison orders them. GetUrlText runs the HTTP transfer through a
 * libcurl multi handle while the window keeps repainting. versionInDownloadList cuts the version
 * out of the text and PadVersionString pads it. checkForUpdatedVersion_Foreground runs each step
 * under runStep, so a failing step is reported and the check goes on with an empty value.
 */
#include "support/UpdateCheck.h"

#include "platform/AnsiCodePage.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QSettings>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace dw {

namespace {

// An unreachable or silent site must not hold the window for long.
constexpr long ConnectTimeoutSeconds = 5;
// This limit covers the whole transfer, redirects included, beyond the connect time.
constexpr long TotalTimeoutSeconds = 15;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct CurlMultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};

// Runs the transfer while the window keeps painting; user input waits until it is done.
void performKeepingWindowPainted(CURL* transfer)
{
    // Without a multi handle the transfer still runs, but it blocks and the window is not
    // repainted.
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), transfer) != CURLM_OK) {
        curl_easy_perform(transfer);
        return;
    }
    int running = 1;
    while (running > 0 && curl_multi_perform(multi.get(), &running) == CURLM_OK) {
        if (running > 0)
            curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // libcurl expects the easy handle to be removed before the multi handle is cleaned up, which
    // the unique_ptr does on return. The caller still owns and frees the easy handle.
    curl_multi_remove_handle(multi.get(), transfer);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    // Returning the full byte count keeps the transfer going; libcurl treats any other count as an
    // error.
    return size * count;
}

// The numeric format "0###": a number written with at least four digits; other text unchanged.
QString padPart(const QString& part)
{
    if (part.isEmpty())
        return part;
    for (QChar c : part)
        if (!isDigit(c))
            return part;
    qsizetype firstSignificant = 0;
    // Leading zeros are dropped but the last digit is kept, so "00012" becomes "12" and "0000"
    // becomes "0". rightJustified then gives "0012" and "0000", and a part of five or more
    // significant digits stays as it is.
    while (firstSignificant < part.size() - 1 && part[firstSignificant] == QLatin1Char('0'))
        ++firstSignificant;
    return part.mid(firstSignificant).rightJustified(4, QLatin1Char('0'));
}

} // namespace

QString UpdateSite::siteAddress() const
{
    return QStringLiteral("http://") + hostName;
}

QString UpdateSite::homePageAddress() const
{
    return siteAddress() + QLatin1String(HomePagePath);
}

QString UpdateSite::downloadListAddress() const
{
    return siteAddress() + QStringLiteral("/SiteList/AllDownloads/AllDownloads.XML");
}

UpdateSite updateSite(const AppContext& ctx)
{
    const auto settings = ctx.settings();
    UpdateSite site;
    site.hostName = settings->value(QStringLiteral("UpdateCheck/SiteHostName"), QLatin1String(UpdateSite::DefaultHostName)).toString();
    site.siteName = settings->value(QStringLiteral("UpdateCheck/SiteName"), QLatin1String(UpdateSite::DefaultSiteName)).toString();
    return site;
}

QString programVersion()
{
    return QStringLiteral("%1.%2.%3").arg(DW_VERSION_MAJOR).arg(DW_VERSION_MINOR).arg(DW_VERSION_PATCH);
}

QString GetUrlText(const QString& address, InternetAccess access)
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return QString();
    const QByteArray url = address.toUtf8();
    QByteArray body;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "HTTP Generic");
    // Only HTTP and HTTPS are allowed, for redirects too, and at most 5 redirects are followed.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    // Keeps libcurl from using signals for its time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (access == InternetAccess::Direct)
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    // The status and the transfer's outcome are not examined: the caller judges the text.
    performKeepingWindowPainted(h);
    return fromAnsi(body);
}

QString PadVersionString(AppContext& ctx, const QString& version)
{
    // This is checked before runStep, so a version such as "1.0" gives empty with no message.
    if (version.size() < 4)
        return QString();
    QString padded;
    runStep([&] {
        if (!version.contains(QLatin1Char('.')))
            throw Failure(ErrInvalidCall, QStringLiteral("Invalid procedure call or argument"));
        QStringList parts = version.split(QLatin1Char('.'));
        for (QString& part : parts)
            part = padPart(part);
        padded = parts.join(QLatin1Char('.'));
    }, [&ctx](const Failure& f) {
        ctx.dialogs->message(numberedReport(QStringLiteral("(error):"), f, QStringLiteral("PadVersionString"),
                                            OwnerKind::Module, QStringLiteral("modUpdateCheck")));
    });
    return padded;
}

QString GetRemoteVersion(AppContext& ctx, const QString& homePageAddress)
{
    // The page's path on the site: the address without the site's own address in front.
    const UpdateSite site = updateSite(ctx);
    const QString key = homePageAddress.mid(site.siteAddress().size());
    return versionInDownloadList(ctx, GetUrlText(site.downloadListAddress(), InternetAccess::Preconfigured), key);
}

QString versionInDownloadList(AppContext& ctx, const QString& list, const QString& pagePath)
{
    if (list.size() < 10)
        return QString();
    // An entry is marked by the page path between carets followed by "^ifram_a", matched ignoring
    // case. The first "<cell>" after it holds the version.
    const qsizetype entry = list.indexOf(QLatin1Char('^') + pagePath + QStringLiteral("^ifram_a"), 0, Qt::CaseInsensitive);
    if (entry < 0)
        return QString();
    const qsizetype cell = list.indexOf(QStringLiteral("<cell>"), entry, Qt::CaseInsensitive);
    if (cell < 0)
        return QString();
    qsizetype end = cell + 6;
    // Takes the run of digits and dots after the six characters of "<cell>": "<cell>1.0.3</cell>"
    // yields "1.0.3", which is padded to "0001.0000.0003". An empty run gives empty through
    // PadVersionString's length check.
    while (end < list.size() && (list[end] == QLatin1Char('.') || isDigit(list[end])))
        ++end;
    return PadVersionString(ctx, list.mid(cell + 6, end - cell - 6));
}

void checkForUpdatedVersion_Foreground(AppContext& ctx, const QString& homePageAddress, const QString& localVersion)
{
    const auto onError = [&ctx](const Failure& f) {
        ctx.dialogs->message(numberedReport(QStringLiteral("Error "), f, QStringLiteral("checkForUpdatedVersion_Foreground"),
                                            OwnerKind::Module, QStringLiteral("modUpdateCheck")));
    };
    QString remote;
    QString local;
    QString siteName;
    runStep([&] { remote = GetRemoteVersion(ctx, homePageAddress); }, onError);
    runStep([&] { local = PadVersionString(ctx, localVersion); }, onError);
    runStep([&] { siteName = updateSite(ctx).siteName; }, onError);
    if (remote.isEmpty()) {
        ctx.dialogs->message(QStringLiteral("Unable to contact application home page to check for version.  You can access "
                                            "the home page and check for updated versions of all Velvox Sonara tools by going to ")
                             + siteName);
        return;
    }
    // Both texts are padded, so text order is numeric order: "0001.0000.0003" < "0001.0000.0010",
    // whereas unpadded "1.0.3" would sort after "1.0.10".
    if (local < remote) {
        const MsgAnswer answer = ctx.dialogs->message(
            QStringLiteral("An updated version of this tool is available on ") + siteName
                + QStringLiteral(".  Click OK to open the application home page now"),
            MsgButtons::OkCancel, QStringLiteral("Updated version is available"));
        if (answer == MsgAnswer::Ok)
            runStep([&] { ctx.processes->openWithDesktop(QUrl(homePageAddress)); }, onError);
        return;
    }
    ctx.dialogs->message(QStringLiteral("You have the most up to date version of this tool installed"));
}

} // namespace dw
