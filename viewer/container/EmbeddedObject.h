// The container's side of one embedded object: its bytes as last saved, its picture as last
// drawn, and while it runs its server process (`kalvex --embedding FD`, one per object) with the
// requests of the embedding protocol. A server that dies, hangs or breaks the protocol is let
// go: the object keeps its last saved bytes and its last picture, and a later activation starts
// a new server from those bytes.
#pragma once

#include "viewer/embedding/EmbedChannel.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;
class QProcess;
class QSocketNotifier;

class EmbeddedObject {
public:
    // `server`: the program to start (the kalvex beside the container).
    EmbeddedObject(QString server, std::string bytes, QImage picture = {});
    ~EmbeddedObject();
    EmbeddedObject(const EmbeddedObject&) = delete;
    EmbeddedObject& operator=(const EmbeddedObject&) = delete;

    // The document archive as the server last saved it (empty for a new object never saved).
    const std::string& Bytes() const { return m_bytes; }
    const QImage& Picture() const { return m_picture; }
    bool IsRunning() const { return m_channel != nullptr; }
    bool IsActive() const { return m_bActive; }
    qint64 ServerPid() const;

    // Starts the server and loads the bytes into it (nothing when it runs already).
    bool Run(std::string* error);
    // Takes the server's bytes (Save).
    bool Save(std::string* error);
    // Draws the picture again at width x height (GetPicture).
    bool UpdatePicture(int width, int height, std::string* error);
    // The server's view inside `window` (an X window id); starts the server when needed.
    bool Activate(uint64_t window, std::string* error);
    bool Deactivate(std::string* error);
    bool IsModified(bool* modified, std::string* error);
    // Asks the server to end and waits a little; a server that stays is killed.
    void Close();

    // The server's notices, delivered from the event loop after the request under way.
    std::function<void()> onChanged;
    std::function<void()> onRequestDeactivate;
    // The server went away (died, hung, broke the protocol); the reason.
    std::function<void(const std::string&)> onServerGone;

    static constexpr int kRequestTimeoutMs = 10000;
    static constexpr int kDocumentTimeoutMs = 120000;

private:
    // Sends one request and waits for its reply; notices that come first are kept for later.
    // A kFailed reply is an error that keeps the server; anything worse lets it go.
    bool Request(embed::EmbedKind kind, const std::string& payload, embed::EmbedKind expected,
                 int timeoutMs, std::string* reply, std::string* error);
    void OnReadable();
    void DeliverNotices();
    // Takes a copy: the reason may live in the channel that goes.
    void LetGo(std::string reason);

    // The context of the object's signal connections and timers: they end with the object.
    std::unique_ptr<QObject> m_context;
    QString m_server;
    std::string m_bytes;
    QImage m_picture;
    bool m_bActive = false;
    QProcess* m_process = nullptr;
    std::unique_ptr<embed::EmbedChannel> m_channel;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<embed::EmbedKind> m_notices;
    bool m_bDelivering = false;
};
