// The server's side of one embedding session: the requests of the container, checked and
// answered in order, for the one document of this process. The session ends on Close, when the
// container goes away, and on the first message that breaks the protocol (a reply kFailed with
// the reason goes out first when it still can); the document is left as it was.
#pragma once

#include "viewer/embedding/EmbedChannel.h"
#include "viewer/embedding/CMyKalvexSrvrItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CMyKalvexDoc;
class QSocketNotifier;

// What activation asks of the program's windows: the document's view with the in-place
// toolbars and menu inside a window of the container, and its end.
class InPlaceActivation {
public:
    virtual ~InPlaceActivation() = default;
    // False with the reason when the window cannot be used.
    virtual bool Activate(uint64_t containerWindow, std::string* error) = 0;
    virtual void Deactivate() = 0;
};

class EmbeddingSession {
public:
    // How a session ended: the process's exit code.
    enum ExitCode : int { kClosedByContainer = 0, kProtocolError = 2 };

    // Takes the descriptor. `activation` may be null (no windows: Activate is refused).
    EmbeddingSession(int fd, CMyKalvexDoc& document, InPlaceActivation* activation);
    ~EmbeddingSession();
    EmbeddingSession(const EmbeddingSession&) = delete;
    EmbeddingSession& operator=(const EmbeddingSession&) = delete;

    // Answers every complete request that has arrived; false once the session has ended.
    bool Pump();
    // Pumps whenever the container writes (Qt's event loop); `ended` runs once with the exit code.
    void Start(std::function<void(int)> ended);

    // Esc in the active view: the container is asked to end the activation.
    void RequestDeactivate();

    bool Ended() const { return m_bEnded; }
    int ExitCodeOf() const { return m_nExitCode; }
    // Why the session ended ("" after Close).
    const std::string& EndReason() const { return m_strEndReason; }
    bool IsActive() const { return m_bActive; }

private:
    // One request; false when it ends the session.
    bool Handle(const embed::Frame& frame);
    bool Load(const std::string& bytes);
    bool Save();
    bool GetPicture(const std::string& payload);
    bool Activate(const std::string& payload);
    bool Deactivate();
    bool Reply(embed::EmbedKind kind, std::string_view payload = {});
    bool Fail(std::string reason);
    void End(int code, const std::string& reason);

    embed::EmbedChannel m_channel;
    CMyKalvexDoc& m_document;
    CMyKalvexSrvrItem m_item;
    InPlaceActivation* m_pActivation;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(int)> m_ended;
    bool m_bLoaded = false;
    // The bytes of the Load while the object has not been edited since: saved as they came.
    // (Read and written again, a scene is the same model but not always the same bytes: the
    // scene graph numbers its nodes afresh.)
    std::string m_strLoadedBytes;
    bool m_bActive = false;
    bool m_bEnded = false;
    int m_nExitCode = kClosedByContainer;
    std::string m_strEndReason;
};
