// One bounded HTTP GET: the answer's reader and the exchange on the socket.
#include "viewer/app/services/HttpGet.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// A chunk-size line longer than this is no chunk size.
constexpr qint64 kMaxChunkLineBytes = 4096;

// Reads one answer as its bytes arrive: the head line by line into `pending_` (never more than
// the head's cap, interim 1xx heads counted with it), then the body by its Content-Length, its
// chunks or the end of the connection, straight into `body` and never past the body's cap.
class AnswerReader {
public:
    explicit AnswerReader(const HttpGetLimits& limits) : limits_(limits) {}

    void Feed(const char* bytes, qint64 size) {
        while (size > 0 && state_ != kDone && state_ != kFailed) {
            qint64 taken = 0;
            if (state_ == kBody || state_ == kChunkData)
                taken = TakeBody(bytes, size);
            else
                taken = TakeLine(bytes, size);
            bytes += taken;
            size -= taken;
        }
    }
    // The server closed the connection: the end of a body that runs to it, else a cut.
    void End() {
        if (state_ == kBody && remaining_ < 0)
            state_ = kDone;
        else if (state_ != kDone)
            state_ = kFailed;
    }
    void Fail() { state_ = kFailed; }
    bool Finished() const { return state_ == kDone || state_ == kFailed; }
    bool Done() const { return state_ == kDone; }
    int Status() const { return status_; }
    QByteArray& Body() { return body_; }

private:
    enum State { kHead, kBody, kChunkSize, kChunkData, kChunkEnd, kTrailers, kDone, kFailed };

    qint64 TakeBody(const char* bytes, qint64 size) {
        const qint64 taken = remaining_ < 0 ? size : std::min(size, remaining_);
        if (body_.size() + taken > limits_.maxBodyBytes) {
            state_ = kFailed;
            return size;
        }
        body_.append(bytes, taken);
        if (remaining_ > 0 && (remaining_ -= taken) == 0)
            state_ = state_ == kChunkData ? kChunkEnd : kDone;
        return taken;
    }

    // Takes bytes up to the end of a line; a whole line is then read for the current state.
    qint64 TakeLine(const char* bytes, qint64 size) {
        const void* end = std::memchr(bytes, '\n', static_cast<size_t>(size));
        const qint64 taken = end ? static_cast<const char*>(end) - bytes + 1 : size;
        const bool head = state_ == kHead || state_ == kTrailers;
        if ((head && headBytes_ + taken > limits_.maxHeadBytes) ||
            (!head && pending_.size() + taken > kMaxChunkLineBytes)) {
            state_ = kFailed;
            return size;
        }
        if (head)
            headBytes_ += taken;
        pending_.append(bytes, taken);
        if (!end)
            return taken;
        const QByteArray line = pending_.sliced(lineStart_).trimmed();
        if (state_ == kHead) {
            lineStart_ = pending_.size();
            // A blank line ends the head; blank lines before its status line are passed over.
            if (line.isEmpty() && !pending_.trimmed().isEmpty()) {
                lineStart_ = 0;
                ReadHead(std::exchange(pending_, QByteArray()));
            }
        } else {
            pending_.clear();
            lineStart_ = 0;
            ReadLine(line);
        }
        return taken;
    }

    // A whole head: the status line and the headers that say how the body is framed.
    void ReadHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.trimmed().split('\n');
        const QByteArray statusLine = lines.first().trimmed();
        const QList<QByteArray> words = statusLine.split(' ');
        bool numeric = false;
        const int status = words.size() >= 2 && words[1].size() == 3 ? words[1].toInt(&numeric) : 0;
        if (!statusLine.startsWith("HTTP/1.") || !numeric || status < 100) {
            state_ = kFailed;
            return;
        }
        if (status < 200) {
            // An interim answer: the real one follows, counted against the same cap.
            if (status == 101)
                state_ = kFailed;
            return;
        }
        status_ = status;
        qint64 length = -1;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].first(colon).trimmed().toLower();
            const QByteArray value = lines[i].sliced(colon + 1).trimmed().toLower();
            if (name == "transfer-encoding") {
                chunked = value.endsWith("chunked");
            } else if (name == "content-length") {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                if (!ok || n < 0 || (length >= 0 && n != length) || value.startsWith('+')) {
                    state_ = kFailed;
                    return;
                }
                length = n;
            }
        }
        // A status of 300 or more is the whole answer the caller needs, as is an empty body.
        if (status >= 300 || status == 204 || (!chunked && length == 0)) {
            state_ = kDone;
            return;
        }
        if (chunked) {
            state_ = kChunkSize;
            return;
        }
        if (length > limits_.maxBodyBytes) {
            state_ = kFailed;
            return;
        }
        // Room for the whole body at once: pages are only taken as the body fills them.
        body_.reserve(length >= 0 ? length : limits_.maxBodyBytes + 1);
        remaining_ = length;
        state_ = kBody;
    }

    // A line of the chunked body: a chunk's size, the end of its data, or a trailer.
    void ReadLine(const QByteArray& line) {
        if (state_ == kChunkEnd) {
            state_ = line.isEmpty() ? kChunkSize : kFailed;
        } else if (state_ == kTrailers) {
            if (line.isEmpty())
                state_ = kDone;
        } else {
            const qsizetype semicolon = line.indexOf(';');
            const QByteArray digits = (semicolon < 0 ? line : line.first(semicolon)).trimmed();
            bool ok = false;
            const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0 || digits.startsWith('+') || digits.startsWith('-') ||
                body_.size() + size > limits_.maxBodyBytes) {
                state_ = kFailed;
                return;
            }
            remaining_ = size;
            state_ = size == 0 ? kTrailers : kChunkData;
        }
    }

    const HttpGetLimits limits_;
    State state_ = kHead;
    QByteArray pending_;      // the head so far, or the chunk line so far
    qsizetype lineStart_ = 0; // where the line being read begins in pending_
    qint64 headBytes_ = 0;
    qint64 remaining_ = -1; // of the body or the chunk; -1: up to the end of the connection
    int status_ = 0;
    QByteArray body_;
};

QByteArray RequestBytes(const QUrl& url, const HttpHeaders& headers) {
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    return request + "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

} // namespace

HttpGetResult HttpGet(const QUrl& url, const HttpHeaders& headers, const HttpGetLimits& limits) {
    HttpGetResult result;
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == "https";
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && !secure)) {
        result.reason = "the address is not an http or https address";
        return result;
    }

    std::unique_ptr<QTcpSocket> socket;
#if QT_CONFIG(ssl)
    if (secure && QSslSocket::supportsSsl())
        socket = std::make_unique<QSslSocket>();
#endif
    if (secure && !socket) {
        result.reason = "this system offers no secure connection (https)";
        return result;
    }
    if (!socket)
        socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(limits.readBufferBytes);

    AnswerReader reader(limits);
    QString failure; // the first reason the exchange failed
    QEventLoop loop;
    const QByteArray request = RequestBytes(url, headers);
    auto send = [&] { socket->write(request); };
    auto drain = [&] {
        char buffer[16 * 1024];
        while (!reader.Finished() && socket->bytesAvailable() > 0) {
            const qint64 got = socket->read(buffer, sizeof buffer);
            if (got <= 0)
                break;
            reader.Feed(buffer, got);
        }
        if (reader.Finished())
            loop.quit();
    };
    auto closed = [&] {
        drain();
        reader.End();
        loop.quit();
    };
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, drain);
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, closed);
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop, [&] {
        if (socket->error() == QAbstractSocket::RemoteHostClosedError) {
            closed();
        } else {
            if (failure.isEmpty())
                failure = socket->errorString();
            reader.Fail();
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        if (failure.isEmpty())
            failure = QString("no answer within %1 seconds").arg(limits.timeoutMs / 1000.0);
        reader.Fail();
        loop.quit();
    });
    deadline.start(limits.timeoutMs);
    const quint16 port = static_cast<quint16>(url.port(secure ? 443 : 80));
#if QT_CONFIG(ssl)
    if (auto* ssl = qobject_cast<QSslSocket*>(socket.get())) {
        QObject::connect(ssl, &QSslSocket::encrypted, &loop, send);
        ssl->connectToHostEncrypted(url.host(), port);
    }
#endif
    if (!secure) {
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, send);
        socket->connectToHost(url.host(), port);
    }
    if (!reader.Finished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    // Closed here, whatever the server still sends: nothing of the connection outlives the call.
    QObject::disconnect(socket.get(), nullptr, &loop, nullptr);
    socket->abort();
    if (reader.Done()) {
        result.status = reader.Status();
        result.body = std::move(reader.Body());
    } else {
        result.reason =
            !failure.isEmpty() ? failure : QString("its answer was cut off, too long or not HTTP");
    }
    return result;
}
