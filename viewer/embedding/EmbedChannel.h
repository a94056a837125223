// One end of the embedding socket pair: frames out, frames in. The descriptor is owned and made
// non-blocking; writes never raise SIGPIPE and give up after kSendTimeoutMs without progress.
#pragma once

#include "viewer/embedding/EmbedProtocol.h"

#include <string>
#include <string_view>

namespace embed {

class EmbedChannel {
public:
    enum class Result {
        kFrame,   // a frame is ready (Next gives it)
        kNothing, // nothing complete yet
        kClosed,  // the peer closed its end between frames
        kBad,     // a broken frame, a truncated one, or a failed read; Error() says which
        kTimeout, // WaitFrame: nothing complete in time
    };

    EmbedChannel(int fd, Direction incoming);
    ~EmbedChannel();
    EmbedChannel(const EmbedChannel&) = delete;
    EmbedChannel& operator=(const EmbedChannel&) = delete;

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Writes one whole frame; false with Error() when the peer is gone or stops reading.
    bool Send(EmbedKind kind, std::string_view payload = {});
    // Reads what is there without waiting. On kClosed, frames that arrived whole before the end
    // are still there for Next.
    Result ReadAvailable();
    // Waits at most timeoutMs for a complete frame.
    Result WaitFrame(int timeoutMs);
    // The oldest complete frame read so far.
    bool Next(Frame* frame) { return m_reader.Next(frame); }
    // Why the channel failed: its first failure, kept through any that follow from it.
    const std::string& Error() const { return m_error; }

    static constexpr int kSendTimeoutMs = 30000;

private:
    int m_fd;
    FrameReader m_reader;
    void SetError(std::string error);

    std::string m_error;
};

} // namespace embed
