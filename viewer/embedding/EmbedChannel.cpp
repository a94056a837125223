// One end of the embedding socket pair.
#include "viewer/embedding/EmbedChannel.h"

#include "platform/base/RetryInterrupted.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace embed {

EmbedChannel::EmbedChannel(int fd, Direction incoming) : m_fd(fd), m_reader(incoming) {
    if (m_fd >= 0) {
        const int flags = fcntl(m_fd, F_GETFL);
        if (flags >= 0)
            fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    }
}

EmbedChannel::~EmbedChannel() {
    Close();
}

void EmbedChannel::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void EmbedChannel::SetError(std::string error) {
    // The first failure is the reason the channel ended; what fails after it (a reply to a
    // peer already gone) only follows from it.
    if (m_error.empty())
        m_error = std::move(error);
}

bool EmbedChannel::Send(EmbedKind kind, std::string_view payload) {
    if (m_fd < 0) {
        SetError("the connection is closed");
        return false;
    }
    const std::string frame = EncodeFrame(kind, payload);
    size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = kx::RetryInterrupted(
            [&] { return ::send(m_fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL); });
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, kSendTimeoutMs);
            if (ready > 0 || (ready < 0 && errno == EINTR))
                continue;
            SetError("the other side stopped reading");
            return false;
        }
        SetError(std::string("cannot write: ") + std::strerror(errno));
        return false;
    }
    return true;
}

EmbedChannel::Result EmbedChannel::ReadAvailable() {
    if (m_fd < 0)
        return Result::kClosed;
    char buffer[65536];
    for (;;) {
        const ssize_t n =
            kx::RetryInterrupted([&] { return ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT); });
        if (n > 0) {
            if (!m_reader.Feed(buffer, static_cast<size_t>(n))) {
                SetError(m_reader.Error());
                return Result::kBad;
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n == 0) {
            if (m_reader.HasPartialFrame()) {
                SetError("the other side closed the connection in the middle of a message");
                return Result::kBad;
            }
            SetError("the other side closed the connection");
            return Result::kClosed;
        }
        SetError(std::string("cannot read: ") + std::strerror(errno));
        return Result::kBad;
    }
    return m_reader.HasReady() ? Result::kFrame : Result::kNothing;
}

EmbedChannel::Result EmbedChannel::WaitFrame(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Frames already read come first, even when the peer has gone since.
        const Result read = ReadAvailable();
        if (read == Result::kBad)
            return read;
        if (m_reader.HasReady())
            return Result::kFrame;
        if (read == Result::kClosed)
            return read;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return Result::kTimeout;
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            SetError(std::string("cannot wait: ") + std::strerror(errno));
            return Result::kBad;
        }
    }
}

} // namespace embed
