// Fetching the update list over a connection of the check's own and the check's command.
#include "viewer/app/services/UpdateCheck.h"

#include "viewer/app/services/HttpGet.h"
#include "viewer/app/services/ResellerInfo.h"
#include "viewer/app/services/UpdateList.h"
#include "viewer/core/Settings.h"
#include "platform/com/ComRuntime.h"

#include <utility>

namespace {

const char kAgent[] = "Kalvex 3.0";
const char kAllLatest[] = "You have all the latest component installed!";

} // namespace

QUrl UpdateServer() {
    QString text = QString::fromStdString(ReadEnvironmentString("UpdateServer", kMakerWebSite));
    while (text.endsWith('/'))
        text.chop(1);
    return QUrl(text, QUrl::StrictMode);
}

UpdateFetch FetchUpdateList(const QUrl& url, int timeoutMs) {
    HttpGetLimits limits;
    limits.timeoutMs = timeoutMs;
    limits.maxHeadBytes = kMaxUpdateHeadBytes;
    limits.maxBodyBytes = kMaxUpdateListBytes;
    limits.readBufferBytes = kUpdateReadBufferBytes;
    HttpGetResult got = HttpGet(
        url, {{"User-Agent", kAgent}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}},
        limits);
    UpdateFetch fetch;
    fetch.status = got.status;
    fetch.body = std::move(got.body);
    fetch.reason = std::move(got.reason);
    return fetch;
}

UpdateCheckResult CheckForUpdates(bool automatic, ISceneGraph* sceneGraph, int timeoutMs) {
    const QUrl server = UpdateServer();
    const UpdateFetch fetch = FetchUpdateList(server.toString() + "/updates.txt", timeoutMs);
    UpdateCheckResult result;
    if (fetch.status == 0) {
        // A check the user asked for says why; one the program started stays quiet.
        if (!automatic) {
            result.kind = UpdateCheckResult::kUnreachable;
            result.text = "The update server " + server.toDisplayString().toStdString() +
                          " could not be reached: " + fetch.reason.toStdString() + ".";
        }
        return result;
    }
    // 400 and above, and a redirection that is not followed: the list was not there.
    if (fetch.status >= 300) {
        result.kind = UpdateCheckResult::kErrorOpeningUrl;
        return result;
    }
    std::string text = EvaluateUpdateList(
        std::string_view(fetch.body.constData(), static_cast<size_t>(fetch.body.size())),
        sceneGraph);
    CoFreeUnusedLibraries();
    if (text.size() < 4) {
        if (automatic)
            return result;
        text = kAllLatest;
    }
    result.kind = UpdateCheckResult::kShow;
    result.text = std::move(text);
    return result;
}
