// The container's side of one embedded object.
#include "viewer/container/EmbeddedObject.h"

#include <QBuffer>
#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using embed::EmbedChannel;
using embed::EmbedKind;

// m_context owns the process and is the context of its connections; no server starts until Run.
EmbeddedObject::EmbeddedObject(QString server, std::string bytes, QImage picture)
    : m_context(std::make_unique<QObject>()), m_server(std::move(server)),
      m_bytes(std::move(bytes)), m_picture(std::move(picture)) {}

// An object that was never run has no channel and no process, and Close then does nothing.
EmbeddedObject::~EmbeddedObject() {
    Close();
}

// 0 while no process exists.
qint64 EmbeddedObject::ServerPid() const {
    return m_process ? m_process->processId() : 0;
}

bool EmbeddedObject::Run(std::string* error) {
    if (IsRunning())
        return true;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        *error = "no socket pair for the server";
        return false;
    }
    // The server's end, and only that, goes across to the server.
    fcntl(fds[1], F_SETFD, 0);
    m_process = new QProcess(m_context.get());
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(m_server, {"--embedding", QString::number(fds[1])});
    // The parent's copy of the server's end is closed whatever the outcome, so once the server
    // exits, the container's end reads as closed.
    const bool started = m_process->waitForStarted(kRequestTimeoutMs);
    ::close(fds[1]);
    // Both ends are closed and the process deleted; m_channel stays null, so the object is still
    // not running.
    if (!started) {
        ::close(fds[0]);
        *error = "the server " + m_server.toStdString() + " cannot be started";
        delete m_process;
        m_process = nullptr;
        return false;
    }
    // IsRunning is true from here on, since it tests m_channel.
    m_channel = std::make_unique<EmbedChannel>(fds[0], embed::Direction::kToContainer);
    m_notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_context.get(),
                     [this] { OnReadable(); });
    // Connected through m_context, so LetGo can disconnect it before killing the process and its
    // own kill is not reported as a loss.
    QObject::connect(m_process, &QProcess::finished, m_context.get(),
                     [this](int code, QProcess::ExitStatus status) {
                         LetGo(status == QProcess::CrashExit
                                   ? std::string("the server was killed")
                                   : "the server exited with code " + std::to_string(code));
                     });
    std::string ignored;
    // The stored bytes are loaded with the long document timeout. A kFailed reply returns false
    // but leaves the server running.
    return Request(EmbedKind::kLoad, m_bytes, EmbedKind::kDone, kDocumentTimeoutMs, &ignored,
                   error);
}

// m_bytes is replaced only by a complete reply, so a failed save keeps the bytes from the last
// one.
bool EmbeddedObject::Save(std::string* error) {
    std::string bytes;
    if (!Request(EmbedKind::kSave, {}, EmbedKind::kDocument, kDocumentTimeoutMs, &bytes, error))
        return false;
    m_bytes = std::move(bytes);
    return true;
}

// The reply must decode as PNG of exactly width × height; anything else keeps the old picture.
bool EmbeddedObject::UpdatePicture(int width, int height, std::string* error) {
    std::string png;
    if (!Request(EmbedKind::kGetPicture, embed::PackInt32Pair(width, height), EmbedKind::kPicture,
                 kDocumentTimeoutMs, &png, error))
        return false;
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                              static_cast<int>(png.size()), "PNG") ||
        picture.size() != QSize(width, height)) {
        *error = "the server's picture is not a PNG of the size asked for";
        return false;
    }
    m_picture = std::move(picture);
    return true;
}

// m_bActive is set only after the server answered kDone.
bool EmbeddedObject::Activate(uint64_t window, std::string* error) {
    if (!Run(error))
        return false;
    std::string ignored;
    if (!Request(EmbedKind::kActivate, embed::PackUint64(window), EmbedKind::kDone,
                 kRequestTimeoutMs, &ignored, error))
        return false;
    m_bActive = true;
    return true;
}

// The flag is cleared before the request, so the object counts as inactive even when the request
// fails; an inactive object sends nothing.
bool EmbeddedObject::Deactivate(std::string* error) {
    if (!m_bActive)
        return true;
    m_bActive = false;
    std::string ignored;
    return Request(EmbedKind::kDeactivate, {}, EmbedKind::kDone, kRequestTimeoutMs, &ignored,
                   error);
}

// The reply's first byte, if not zero, means the server's document is modified.
bool EmbeddedObject::IsModified(bool* modified, std::string* error) {
    std::string reply;
    if (!Request(EmbedKind::kIsModified, {}, EmbedKind::kModified, kRequestTimeoutMs, &reply,
                 error))
        return false;
    *modified = reply[0] != 0;
    return true;
}

// One deadline covers the whole wait, so notices that come before the reply do not extend it; the
// time left is clamped at 0 and passed to each WaitFrame.
bool EmbeddedObject::Request(EmbedKind kind, const std::string& payload, EmbedKind expected,
                             int timeoutMs, std::string* reply, std::string* error) {
    if (!m_channel) {
        *error = "the server is not running";
        return false;
    }
    if (!m_channel->Send(kind, payload)) {
        *error = m_channel->Error();
        LetGo(*error);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        const EmbedChannel::Result read =
            m_channel->WaitFrame(static_cast<int>(std::max<long long>(left, 0)));
        embed::Frame frame;
        while (m_channel->Next(&frame)) {
            if (embed::IsNotice(frame.kind)) {
                m_notices.push_back(frame.kind);
                continue;
            }
            // Queued notices run from the event loop once this request has returned, not while the
            // caller is still waiting for it.
            QTimer::singleShot(0, m_context.get(), [this] { DeliverNotices(); });
            // A kFailed reply is the server's own refusal, so the server stays.
            if (frame.kind == EmbedKind::kFailed) {
                *error = frame.payload;
                return false;
            }
            if (frame.kind != expected) {
                *error = std::string("the server answered ") + embed::KindName(kind) + " with " +
                         embed::KindName(frame.kind);
                LetGo(*error);
                return false;
            }
            *reply = std::move(frame.payload);
            return true;
        }
        // The timeout counts only after the frames read so far are drained, so a reply that
        // arrived before the deadline still succeeds.
        if (read == EmbedChannel::Result::kTimeout) {
            *error = std::string("the server did not answer ") + embed::KindName(kind) + " in time";
            LetGo(*error);
            return false;
        }
        if (read == EmbedChannel::Result::kClosed || read == EmbedChannel::Result::kBad) {
            *error = m_channel->Error();
            LetGo(*error);
            return false;
        }
    }
}

// Called by the notifier when the server writes outside a request; only notices may come then, and
// any other frame lets the server go.
void EmbeddedObject::OnReadable() {
    if (!m_channel)
        return;
    const EmbedChannel::Result read = m_channel->ReadAvailable();
    embed::Frame frame;
    while (m_channel && m_channel->Next(&frame)) {
        if (!embed::IsNotice(frame.kind)) {
            LetGo(std::string("the server sent ") + embed::KindName(frame.kind) + " unasked");
            return;
        }
        m_notices.push_back(frame.kind);
    }
    if (read == EmbedChannel::Result::kClosed || read == EmbedChannel::Result::kBad) {
        LetGo(m_channel->Error());
        return;
    }
    // Delivered directly, since no request is under way here.
    DeliverNotices();
}

// Notices are delivered in arrival order. A nested call returns at once, and the outer loop then
// delivers whatever the handlers queued.
void EmbeddedObject::DeliverNotices() {
    // A notice's handler may make requests, which may queue further notices.
    if (m_bDelivering)
        return;
    m_bDelivering = true;
    while (!m_notices.empty()) {
        const EmbedKind kind = m_notices.front();
        m_notices.erase(m_notices.begin());
        if (kind == EmbedKind::kChanged && onChanged)
            onChanged();
        else if (kind == EmbedKind::kRequestDeactivate && onRequestDeactivate)
            onRequestDeactivate();
    }
    m_bDelivering = false;
}

// Once both the channel and the process are gone, further calls do nothing, so the loss is
// reported once.
void EmbeddedObject::LetGo(std::string reason) {
    if (!m_channel && !m_process)
        return;
    m_bActive = false;
    m_notices.clear();
    m_notifier.reset();
    m_channel.reset();
    if (m_process) {
        // Disconnecting first keeps the kill below from re-entering through the finished handler.
        QObject::disconnect(m_process, nullptr, m_context.get(), nullptr);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            // waitForFinished waits at most 2 s.
            m_process->waitForFinished(2000);
        }
        // deleteLater, because LetGo may be running inside the process's own finished signal.
        m_process->deleteLater();
        m_process = nullptr;
    }
    // The handler runs last and finds the object already not running.
    if (onServerGone)
        onServerGone(reason);
}

void EmbeddedObject::Close() {
    // Closing is no loss of the server: nobody is told.
    std::function<void(const std::string&)> gone = std::move(onServerGone);
    onServerGone = nullptr;
    // Nothing of the process is reported while it is being closed.
    if (m_process)
        QObject::disconnect(m_process, nullptr, m_context.get(), nullptr);
    std::string ignored;
    // A server asked to close exits by itself; one that does not is ended.
    if (m_channel &&
        Request(EmbedKind::kClose, {}, EmbedKind::kDone, kRequestTimeoutMs, &ignored, &ignored) &&
        m_process)
        m_process->waitForFinished(3000);
    // LetGo kills a server still running after the wait, with no callback, since onServerGone was
    // moved out; it is put back afterwards so a later Run's losses are still reported.
    LetGo("closed");
    onServerGone = std::move(gone);
}
