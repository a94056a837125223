// Fetching the update list through Qt Network and the check's command.
#include "viewer/app/services/UpdateCheck.h"

#include "viewer/app/dialogs/CUpdatesDlg.h"
#include "viewer/app/services/ResellerInfo.h"
#include "viewer/app/services/UpdateList.h"
#include "viewer/core/Settings.h"
#include "platform/com/ComRuntime.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const char kAgent[] = "Kalvex 3.0";
const char kAllLatest[] = "You have all the latest component installed!";

// The wait cursor for the length of the check.
struct WaitCursor {
    WaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

QUrl UpdateServer() {
    QString text = QString::fromStdString(ReadEnvironmentString("UpdateServer", kMakerWebSite));
    while (text.endsWith('/'))
        text.chop(1);
    return QUrl(text, QUrl::StrictMode);
}

UpdateFetch FetchUpdateList(const QUrl& url, int timeoutMs) {
    UpdateFetch fetch;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return fetch;

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader, kAgent);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool failed = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        failed = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        fetch.body += reply->readAll();
        if (fetch.body.size() > kMaxUpdateListBytes) {
            failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!failed && status.isValid()) {
        fetch.status = status.toInt();
        fetch.body += reply->readAll();
        // A list cut off by a broken connection is not the list.
        if (fetch.status < 300 && reply->error() != QNetworkReply::NoError)
            fetch.status = 0;
    }
    if (fetch.status == 0)
        fetch.body.clear();
    delete reply;
    return fetch;
}

UpdateCheckResult CheckForUpdates(bool automatic, ISceneGraph* sceneGraph, int timeoutMs) {
    const UpdateFetch fetch = FetchUpdateList(UpdateServer().toString() + "/updates.txt",
                                              timeoutMs);
    UpdateCheckResult result;
    if (fetch.status == 0)
        return result; // no answer: the check ends without a word
    // 400 and above, and a redirection that is not followed: the list was not there.
    if (fetch.status >= 300) {
        result.kind = UpdateCheckResult::errorOpeningUrl;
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
    result.kind = UpdateCheckResult::show;
    result.text = std::move(text);
    return result;
}

void OnCheckForUpdates(int& automaticFlag, QWidget* parent, ISceneGraph* sceneGraph) {
    // The next check is a manual one, however this one ends.
    struct ResetFlag {
        int& flag;
        ~ResetFlag() { flag = 0; }
    } reset{automaticFlag};
    const bool automatic = automaticFlag == 1;
    UpdateCheckResult result;
    {
        WaitCursor wait;
        result = CheckForUpdates(automatic, sceneGraph);
    }
    switch (result.kind) {
    case UpdateCheckResult::silent:
        break;
    case UpdateCheckResult::errorOpeningUrl:
        kx::MessageBox("Error opening URL", "Kalvex", kx::MB_OK);
        break;
    case UpdateCheckResult::show: {
        CUpdatesDlg dialog(result.text, parent);
        dialog.exec();
        break;
    }
    }
}
