#pragma once
// The check for a newer version of the program: the tools site publishes one XML download list for all
// of its tools, and this program's entry is found by the path of its home page on that site. The check
// runs in the foreground and blocks the window while it downloads (bounded by the time-outs of
// GetUrlText).

#include "platform/AppContext.h"

namespace dw {

// The tools site. Its host name and the name shown to users are per-user settings with these defaults.
struct UpdateSite {
    static constexpr const char* DefaultHostName = "tools.velvoxsonara.example";
    static constexpr const char* DefaultSiteName = "Tools.VelvoxSonara.example";
    static constexpr const char* HomePagePath = "/Applications/Ostrel/Dredgewell/Dredgewell.html";

    QString hostName;
    QString siteName;

    QString siteAddress() const;         // "http://" + host name
    QString homePageAddress() const;     // site + HomePagePath
    QString downloadListAddress() const; // site + "/SiteList/AllDownloads/AllDownloads.XML"
};

// Section "UpdateCheck", keys "SiteHostName" and "SiteName".
UpdateSite updateSite(const AppContext& ctx);

// The program's own version, e.g. "1.0.3".
QString programVersion();

enum class InternetAccess {
    Preconfigured = 0, // the proxy settings of the environment
    Direct = 1,        // no proxy
};

// Body of an HTTP GET of the address, decoded from windows-1252; whatever the status. Empty (or what
// arrived before the failure) when the site cannot be read.
QString GetUrlText(const QString& address, InternetAccess access);

// Every dot-separated numeric part written with at least four digits (1.0.3 -> 0001.0000.0003), so that
// versions compare as plain texts. Empty for a version shorter than 4 characters; a version without
// any "." is reported as error 5 and gives an empty text.
QString PadVersionString(AppContext& ctx, const QString& version);

// The padded version the download list publishes for the page at homePageAddress; empty when the list
// cannot be read or holds no readable version for it.
QString GetRemoteVersion(AppContext& ctx, const QString& homePageAddress);

// The padded version that the text of a download list publishes for the page at pagePath (the page's
// path on the site); empty when it holds no readable version for it.
QString versionInDownloadList(AppContext& ctx, const QString& list, const QString& pagePath);

// The whole check with its messages; OK on "updated version is available" opens the home page.
void checkForUpdatedVersion_Foreground(AppContext& ctx, const QString& homePageAddress,
                                       const QString& localVersion = programVersion());

} // namespace dw
