// One HTTP/1.1 GET over a connection of its own (a QTcpSocket, or a QSslSocket for https), read
// by our own small parser so that every byte the server sends is counted: the head and the body
// each have a cap, the whole exchange a time bound, and the connection is closed (aborted) on
// every way out, so a server that talks forever costs nothing once the fetch has given up.
// Redirections are not followed; no cache is used.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct HttpGetLimits {
    int timeoutMs = 5000;               // from the call to the body's last byte, head included
    qint64 maxHeadBytes = 64 * 1024;    // the status line and the headers together
    qint64 maxBodyBytes = 0;            // a longer body is refused
    qint64 readBufferBytes = 64 * 1024; // what the socket may hold that the fetch has not taken
};

// `status`: the HTTP status of a whole answer (a status of 300 or more is whole with its head:
// its body is not read), 0 when none came (refused, unreachable, timed out, cut off, a head or
// body past its cap, not HTTP).
// `reason`: why no answer came (empty with a status).
struct HttpGetResult {
    int status = 0;
    QByteArray body;
    QString reason;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// GETs `url` (http or https) with `headers` besides Host and "Connection: close".
HttpGetResult HttpGet(const QUrl& url, const HttpHeaders& headers, const HttpGetLimits& limits);
