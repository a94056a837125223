// Finding the help pages of the program folder and links handed to the desktop: only http and
// https addresses and the program's own help files are opened, whatever a setting says.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The help page `fileName` of `programFolder`'s Help folder, into `page`. Null when it is there;
// else the warning to show: "Error! Help File Path Not Found" (no Help folder) or "Error! Help
// File Not Found" (no such page).
const char* FindHelpPage(const QString& programFolder, const QString& fileName, QString* page);

// The warning of a web address that no browser could be found for: it names the address and
// says that a web browser is what it needs.
QString NoWebBrowserText(const QUrl& url);

// http and https addresses, and local files inside `programFolder`'s Help folder.
bool IsAllowedLink(const QUrl& url, const QString& programFolder);

// What hands an address to the desktop: QDesktopServices::openUrl unless a test put a recording
// opener in its place. Returns the previous opener; an empty function puts the desktop's back.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener SetUrlOpener(UrlOpener opener);
bool OpenUrl(const QUrl& url);

// A web site named by the registry or the network: opened only when it is an http or https
// address with a host. Null when it opened; else "Error! Web Site Not Found".
const char* OpenWebSite(const QString& address);
