// The update check: the list fetched by one HTTP GET from the update server (HttpGet.h: no
// redirection followed, no cache, the whole exchange bounded by a timeout and its bytes by caps,
// the connection closed when the fetch ends however it ends), evaluated against the installed
// components (UpdateList.h), and the result shown in the Updates dialog. The server's address is
// the "UpdateServer" setting; the list is its "/updates.txt", the download page its
// "/download.htm".
#pragma once

#include <QByteArray>
#include <QUrl>

#include <string>

class QWidget;
struct ISceneGraph;

// How long one check may wait for the server, from the request to the list's last byte, headers
// included; a server still sending then is cut off.
constexpr int kUpdateTimeoutMs = 5000;
// A longer reply is no update list: the check ends as if the server had not answered.
constexpr qint64 kMaxUpdateListBytes = 16 * 1024 * 1024;
// A longer status line and headers are no answer: the check ends as if the server had not
// answered.
constexpr qint64 kMaxUpdateHeadBytes = 64 * 1024;
// What the connection may hold that the check has not yet taken.
constexpr qint64 kUpdateReadBufferBytes = 64 * 1024;

// The server's address: the "UpdateServer" setting, or the maker's web server.
QUrl UpdateServer();

// One GET of `url`. `status`: the HTTP status, 0 when no reply came (refused, unreachable,
// timed out, cut off, too long). A status of 300 or more comes without its body.
struct UpdateFetch {
    int status = 0;
    QByteArray body;
    QString reason; // why no reply came
};
UpdateFetch FetchUpdateList(const QUrl& url, int timeoutMs = kUpdateTimeoutMs);

// What a check ends with: nothing shown, the "Error opening URL" message, the Updates dialog
// with `text`, or (a manual check only) the message `text` saying why the server could not be
// reached.
struct UpdateCheckResult {
    enum Kind { kSilent, kErrorOpeningUrl, kShow, kUnreachable };
    Kind kind = kSilent;
    std::string text;
};
// The check without its windows. `automatic`: a check started by the program, silent when
// nothing is new or the server cannot be reached; a manual one always answers.
UpdateCheckResult CheckForUpdates(bool automatic, ISceneGraph* sceneGraph,
                                  int timeoutMs = kUpdateTimeoutMs);
