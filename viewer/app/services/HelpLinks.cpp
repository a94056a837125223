// Help pages and the link filter.
#include "viewer/app/services/HelpLinks.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {
QString HelpFolder(const QString& programFolder) {
    return QDir::cleanPath(programFolder + "/Help");
}

UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}
} // namespace

const char* FindHelpPage(const QString& programFolder, const QString& fileName, QString* page) {
    const QString folder = HelpFolder(programFolder);
    if (!QFileInfo(folder).isDir())
        return "Error! Help File Path Not Found";
    *page = folder + "/" + fileName;
    if (!QFileInfo(*page).isFile())
        return "Error! Help File Not Found";
    return nullptr;
}

QString NoWebBrowserText(const QUrl& url) {
    return QString("Error! Web Browser Not Found\n\n%1 is a web page: it needs a web browser, and "
                   "none was found on this computer. Install one, or open the address in a "
                   "browser on another computer.")
        .arg(url.toString());
}

bool IsAllowedLink(const QUrl& url, const QString& programFolder) {
    if (!url.isValid())
        return false;
    if (IsWebAddress(url))
        return true;
    if (!url.isLocalFile())
        return false;
    // The real file, so neither ".." nor a link leads out of the Help folder.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    const QString folder = QFileInfo(HelpFolder(programFolder)).canonicalFilePath();
    return !file.isEmpty() && !folder.isEmpty() && file.startsWith(folder + "/");
}

UrlOpener SetUrlOpener(UrlOpener opener) {
    UrlOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

bool OpenUrl(const QUrl& url) {
    return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

const char* OpenWebSite(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!IsWebAddress(url) || !OpenUrl(url))
        return "Error! Web Site Not Found";
    return nullptr;
}
