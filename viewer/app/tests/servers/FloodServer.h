// An HTTP server on 127.0.0.1 that never stops talking, on a thread of its own so that it keeps
// sending while the check under test waits in its event loop: after reading a request it writes
// `head` once and then `chunk` again and again until the client goes or the server is stopped.
// A head without its blank line and a header line as the chunk make an endless header; a full
// head and a line of the list as the chunk make an endless body. The server notes when a client
// goes (its send fails: the client closed or reset the connection).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class FloodServer {
public:
    FloodServer(std::string head, std::string chunk)
        : m_head(std::move(head)), m_chunk(std::move(chunk)) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 4) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~FloodServer() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
    }
    int Port() const { return m_port; }
    // Bytes written to clients so far.
    long long Sent() const { return m_sent; }
    // When the first client went, waiting for it up to `limit`; none when it did not go.
    std::optional<std::chrono::steady_clock::time_point>
    WaitForClientGone(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return m_goneAt.has_value(); });
        return m_goneAt;
    }

private:
    bool Wait(int fd, short events) {
        pollfd p{fd, events, 0};
        while (!m_stop) {
            const int n = poll(&p, 1, 50);
            if (n > 0)
                return true;
            if (n < 0)
                return false;
        }
        return false;
    }
    void Run() {
        while (!m_stop) {
            if (!Wait(m_listener, POLLIN))
                return;
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            Serve(client);
            close(client);
        }
    }
    void Serve(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!Wait(client, POLLIN))
                return;
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::string block;
        while (block.size() < 64 * 1024)
            block += m_chunk;
        if (SendAll(client, m_head)) {
            while (SendAll(client, block)) {
            }
        }
        if (!m_stop) {
            std::lock_guard lock(m_mutex);
            if (!m_goneAt)
                m_goneAt = std::chrono::steady_clock::now();
            m_changed.notify_all();
        }
    }
    bool SendAll(int client, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            if (!Wait(client, POLLOUT))
                return false;
            const ssize_t n = send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
            m_sent += n;
        }
        return true;
    }

    std::string m_head, m_chunk;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_sent{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_goneAt;
    std::thread m_thread;
};
