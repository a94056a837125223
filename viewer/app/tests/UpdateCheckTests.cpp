// The update check: the list's lines, its evaluation against the real registry and
// translators, and the whole check against an HTTP server of the test's own on 127.0.0.1 (a
// QTcpServer with canned answers, served by the check's own event loop).
#include "viewer/app/tests/AppTestSupport.h"
#include "viewer/app/tests/servers/FloodServer.h"

#include "testsupport/TestTranslators.h"

#include "viewer/app/dialogs/CUpdatesDlg.h"
#include "viewer/app/services/HelpLinks.h"
#include "viewer/app/services/UpdateCheck.h"
#include "viewer/app/services/UpdateList.h"
#include "viewer/core/Settings.h"
#include "viewer/core/ViewerState.h"
#include "viewer/tests/StubSceneGraph.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <dlfcn.h>

#include <chrono>
#include <fstream>

#include <map>
#include <random>

namespace {

TEST(UpdateListTest, LinesWithFourWordsAndANumericVersion) {
    struct Case {
        std::string line;
        bool parsed;
        int32_t version;
        const char* key;
        const char* fourth;
    };
    const Case cases[] = {
        {"KALVEX 5 x y", true, 5, "KALVEX", "y"},
        {"  NODARA\t9   3.1  Scene  extra words\r", true, 9, "NODARA", "Scene"},
        {"KALVEX +7 x y", true, 7, "KALVEX", "y"},
        {"KALVEX -1 x y", true, -1, "KALVEX", "y"},
        {"KALVEX 5 x", false, 0, "", ""},
        {"KALVEX", false, 0, "", ""},
        {"", false, 0, "", ""},
        {"KALVEX five x y", false, 0, "", ""},
        {"KALVEX 5a x y", false, 0, "", ""},
        {"KALVEX +-5 x y", false, 0, "", ""},
        {"KALVEX 99999999999 x y", false, 0, "", ""},
        {"KALVEX 5 x " + std::string(kMaxUpdateLineLength, 'y'), false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        const std::optional<UpdateRecord> record = ParseUpdateLine(c.line);
        ASSERT_EQ(record.has_value(), c.parsed);
        if (!record)
            continue;
        EXPECT_EQ(record->key, c.key);
        EXPECT_EQ(record->version, c.version);
        EXPECT_EQ(record->fourth, c.fourth);
    }
}

// A scene graph that answers only its version.
class VersionedSceneGraph : public StubSceneGraph {
public:
    explicit VersionedSceneGraph(LONG version) : m_version(version) {}
    HRESULT GetVersion(LONG* version) override {
        *version = m_version;
        return S_OK;
    }

private:
    LONG m_version;
};

// A class id registered under CLSID but never as a translator, served by a copy of the test
// translators' library that nothing else loads: whether that copy was ever loaded shows
// whether the check created the class.
constexpr char kOtherClassId[] = "{7E570001-0000-0000-0000-000000000003}";

class UpdateTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        RegisterTranslators();
        otherLibrary_ = root_ + "/libkxtest_other.so";
        std::filesystem::copy_file(KX_TEST_TRANSLATOR, otherLibrary_);
        RegisterTestClass(kOtherClassId, otherLibrary_);
        messages_.clear();
    }
    bool OtherLibraryLoaded() const {
        void* handle = dlopen(otherLibrary_.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    }
    std::string otherLibrary_;
};

TEST_F(UpdateTest, ListAgainstTheInstalledComponents) {
    // The program is at 4, the scene graph at 3, the failing test translator at 7.
    const std::string failing = kFailingClsid;
    struct Case {
        const char* name;
        std::string list;
        std::string text;
    };
    const Case cases[] = {
        {"nothing new", "KALVEX 4 x y\nNODARA 3 x y\n" + failing + " 7 x FAIL\n", "\r\n"},
        {"newer program once", "KALVEX 5 x y\nNODARA 9 x y\n",
         "\r\nA newer Version of Kalvex is available!\r\n"},
        {"newer scene graph", "NODARA 9 x y\n", "\r\nA newer Version of Kalvex is available!\r\n"},
        {"negative program version reads as unsigned", "KALVEX -1 x y\n",
         "\r\nA newer Version of Kalvex is available!\r\n"},
        {"newer translator", failing + " 8 x FAIL\n",
         "\r\nUpdate: Test (failing);;Files Import\r\n"},
        {"class id in lower case", "{7e570001-0000-0000-0000-000000000001} 8 x FAIL\n",
         "\r\nUpdate: Test (failing);;Files Import\r\n"},
        {"new format first", "KALVEX 5 x y\n{7E570001-0000-0000-0000-0000000000AA} 1 x IGES\n",
         "NEW Format: IGES\r\n\r\nA newer Version of Kalvex is available!\r\n"},
        {"registered but not creatable", std::string(kMissingClsid) + " 1 x GONE\n",
         "NEW Format: GONE\r\n\r\n"},
        {"registered elsewhere only", std::string(kOtherClassId) + " 1 x OTHER\n",
         "NEW Format: OTHER\r\n\r\n"},
        {"short and garbage lines",
         "KALVEX 9\nKALVEX\n\n\x01\x02 junk\nNODARA nine x y\r\nKALVEX 4 x y\r\n", "\r\n"},
        // A short line does not keep the previous line's fields.
        {"short after full", "NODARA 9 x y\nKALVEX\n",
         "\r\nA newer Version of Kalvex is available!\r\n"},
    };
    VersionedSceneGraph sceneGraph(3);
    // The version of the documents read last plays no part: the program is compared as itself.
    for (int documentVersion : {2, 4, 9}) {
        g_nDocumentVersion = documentVersion;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", document " + std::to_string(documentVersion));
            EXPECT_EQ(EvaluateUpdateList(c.list, &sceneGraph), c.text);
        }
    }
    EXPECT_FALSE(OtherLibraryLoaded());
    EXPECT_TRUE(messages_.empty());
}

// A list naming thousands of formats is cut to the bound and says so once; each translator it
// names is still judged as installed or new, however often the list repeats it.
TEST_F(UpdateTest, ListBeyondTheBoundIsCutOnce) {
    const std::string failing = kFailingClsid;
    std::string unknownLines, updateLines;
    for (int i = 0; i < 3000; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "{7E570099-0000-0000-0000-%012X} 1 x F%d\n", i, i);
        unknownLines += id;
        updateLines += failing + " 8 x FAIL\n";
    }
    const std::string cut =
        "The list names more components than can be shown; the rest is left out.\r\n";
    const std::string text = EvaluateUpdateList(unknownLines + updateLines, nullptr);
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 256u + 1u + 256u + 1u);
    EXPECT_EQ(lines[0], "NEW Format: F0");
    EXPECT_EQ(lines[255], "NEW Format: F255");
    EXPECT_EQ(lines[256], "");
    EXPECT_EQ(lines[257], "Update: Test (failing);;Files Import");
    EXPECT_EQ(lines[512], "Update: Test (failing);;Files Import");
    EXPECT_EQ(lines[513] + "\r\n", cut);
    // Under the bound nothing is said.
    EXPECT_EQ(
        EvaluateUpdateList(failing + " 8 x FAIL\n" + failing + " 8 x FAIL\n", nullptr),
        "\r\nUpdate: Test (failing);;Files Import\r\nUpdate: Test (failing);;Files Import\r\n");
    EXPECT_TRUE(messages_.empty());
}

// An HTTP server on 127.0.0.1 with one canned answer per path; "silent" accepts and never
// answers. Requests are counted by path.
class LoopbackServer {
public:
    LoopbackServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Serve(socket); });
            }
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    QString Address() const { return QString("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void Answer(const QByteArray& path, const QByteArray& response) { m_answers[path] = response; }
    int Requests(const QByteArray& path) const {
        const auto it = m_requests.find(path);
        return it == m_requests.end() ? 0 : it->second;
    }
    QByteArray LastRequest() const { return m_lastRequest; }

    static QByteArray Reply(const char* status, const QByteArray& body,
                            const QByteArray& extraHeaders = {}) {
        return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\n" +
               extraHeaders + "Content-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void Serve(QTcpSocket* socket) {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        m_lastRequest = request;
        const QByteArray path = request.split(' ').value(1);
        ++m_requests[path];
        const auto it = m_answers.find(path);
        if (it == m_answers.end() || it->second == "silent")
            return;
        socket->write(it->second);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QByteArray, QByteArray> m_answers;
    std::map<QByteArray, int> m_requests;
    std::map<QTcpSocket*, QByteArray> m_pending;
    QByteArray m_lastRequest;
};

// Lines of random printable words and bytes, none of them a record with a numeric version.
QByteArray GarbageLines(qint64 size) {
    std::mt19937 random(31);
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i) {
            char c = static_cast<char>(random() % 256);
            if (c == '\n' || (c >= '0' && c <= '9'))
                c = 'q';
            bytes += c;
        }
        bytes += '\n';
    }
    return bytes;
}

class UpdateServerTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        WriteEnvironmentString("UpdateServer", server_.Address().toStdString());
    }
    // One check with a short timeout, timed.
    UpdateCheckResult Check(bool automatic) {
        QElapsedTimer clock;
        clock.start();
        const UpdateCheckResult result = CheckForUpdates(automatic, &sceneGraph_, kTimeoutMs);
        // Room for reading and parsing a large answer on a loaded machine (the sanitizer build
        // takes seconds over 10 MB); a check that waited for a silent server would take far
        // longer, as would one that ignored the short timeout.
        EXPECT_LE(clock.elapsed(), kTimeoutMs + kSlackMs);
        return result;
    }

    static constexpr int kTimeoutMs = 1500;
    static constexpr int kSlackMs = 10000;
    LoopbackServer server_;
    VersionedSceneGraph sceneGraph_{3};
};

TEST_F(UpdateServerTest, EachAnswerGivesItsMessageOrSilence) {
    const QByteArray garbage = GarbageLines(10 * 1024 * 1024);
    struct Case {
        const char* name;
        QByteArray answer; // "silent": no answer
        UpdateCheckResult::Kind manual, automatic;
        std::string text; // the dialog's text, or a part of the reason an unreachable one gives
    };
    const Case cases[] = {
        {"list with news", LoopbackServer::Reply("200 OK", "KALVEX 5 x y\n"),
         UpdateCheckResult::kShow, UpdateCheckResult::kShow,
         "\r\nA newer Version of Kalvex is available!\r\n"},
        {"list with nothing new", LoopbackServer::Reply("200 OK", "KALVEX 4 x y\n"),
         UpdateCheckResult::kShow, UpdateCheckResult::kSilent,
         "You have all the latest component installed!"},
        {"not found", LoopbackServer::Reply("404 Not Found", "KALVEX 5 x y\n"),
         UpdateCheckResult::kErrorOpeningUrl, UpdateCheckResult::kErrorOpeningUrl, ""},
        {"server error", LoopbackServer::Reply("500 Internal Server Error", ""),
         UpdateCheckResult::kErrorOpeningUrl, UpdateCheckResult::kErrorOpeningUrl, ""},
        {"redirection not followed",
         LoopbackServer::Reply("302 Found", "KALVEX 5 x y\n", "Location: /moved.txt\r\n"),
         UpdateCheckResult::kErrorOpeningUrl, UpdateCheckResult::kErrorOpeningUrl, ""},
        {"no answer", "silent", UpdateCheckResult::kUnreachable, UpdateCheckResult::kSilent,
         "no answer within 1.5 seconds"},
        {"10 MB of garbage", LoopbackServer::Reply("200 OK", garbage), UpdateCheckResult::kShow,
         UpdateCheckResult::kSilent, "You have all the latest component installed!"},
        {"list in chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nKALVE\r\n"
         "8;part=2\r\nX 5 x y\n\r\n0\r\nX-Trailer: 1\r\n\r\n",
         UpdateCheckResult::kShow, UpdateCheckResult::kShow,
         "\r\nA newer Version of Kalvex is available!\r\n"},
        {"list up to the end of the connection",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nKALVEX 5 x y\n", UpdateCheckResult::kShow,
         UpdateCheckResult::kShow, "\r\nA newer Version of Kalvex is available!\r\n"},
        {"interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\n" + LoopbackServer::Reply("200 OK", "KALVEX 5 x y\n"),
         UpdateCheckResult::kShow, UpdateCheckResult::kShow,
         "\r\nA newer Version of Kalvex is available!\r\n"},
        {"cut off before its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nKALVEX 5 x y\n",
         UpdateCheckResult::kUnreachable, UpdateCheckResult::kSilent,
         "cut off, too long or not HTTP"},
        {"chunks cut off",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\nKALVEX 5 x y\n",
         UpdateCheckResult::kUnreachable, UpdateCheckResult::kSilent,
         "cut off, too long or not HTTP"},
        {"length past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\nKALVEX 5 x y\n",
         UpdateCheckResult::kUnreachable, UpdateCheckResult::kSilent,
         "cut off, too long or not HTTP"},
        {"two lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 13\r\nContent-Length: 14\r\n\r\nKALVEX 5 x y\n",
         UpdateCheckResult::kUnreachable, UpdateCheckResult::kSilent,
         "cut off, too long or not HTTP"},
        {"head past the cap",
         "HTTP/1.1 200 OK\r\nX-Large: " + QByteArray(kMaxUpdateHeadBytes, 'a') +
             "\r\nContent-Length: 13\r\n\r\nKALVEX 5 x y\n",
         UpdateCheckResult::kUnreachable, UpdateCheckResult::kSilent,
         "cut off, too long or not HTTP"},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", UpdateCheckResult::kUnreachable,
         UpdateCheckResult::kSilent, "cut off, too long or not HTTP"},
    };
    server_.Answer("/moved.txt", LoopbackServer::Reply("200 OK", "KALVEX 9 x y\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Answer("/updates.txt", c.answer);
        const UpdateCheckResult manual = Check(false);
        EXPECT_EQ(manual.kind, c.manual);
        if (manual.kind == UpdateCheckResult::kShow) {
            EXPECT_EQ(manual.text, c.text);
        } else if (manual.kind == UpdateCheckResult::kUnreachable) {
            EXPECT_NE(manual.text.find(c.text), std::string::npos) << manual.text;
        }
        EXPECT_EQ(Check(true).kind, c.automatic);
    }
    EXPECT_EQ(server_.Requests("/moved.txt"), 0);
    // The request asks past any cache and names the program.
    const QByteArray request = server_.LastRequest().toLower();
    EXPECT_TRUE(request.contains("cache-control: no-cache")) << request.constData();
    EXPECT_TRUE(request.contains("user-agent: kalvex 3.0")) << request.constData();
}

// A server that cannot be reached: the check the user asked for says why, within its bound; the
// one the program started says nothing.
TEST_F(UpdateServerTest, UnreachableServerIsNamedWithItsReason) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const std::string refused = "http://127.0.0.1:" + std::to_string(port);
    struct Case {
        const char* name;
        std::string server;
        std::string reason;
    };
    const Case cases[] = {
        {"closed port", refused, "Connection refused"},
        // An address that is not http or https is never asked.
        {"not a web address", "file:///etc", "not an http or https address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteEnvironmentString("UpdateServer", c.server);
        const UpdateCheckResult manual = Check(false);
        EXPECT_EQ(manual.kind, UpdateCheckResult::kUnreachable);
        EXPECT_NE(manual.text.find(c.reason), std::string::npos) << manual.text;
        EXPECT_EQ(Check(true).kind, UpdateCheckResult::kSilent);
    }
    // The command shows the reason in its message.
    WriteEnvironmentString("UpdateServer", refused);
    messages_.clear();
    int automatic = 0;
    OnCheckForUpdates(automatic, nullptr, &sceneGraph_);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("could not be reached: Connection refused"), std::string::npos)
        << messages_[0];
}

TEST_F(UpdateServerTest, EveryCheckEndsAsAManualOne) {
    struct Case {
        const char* name;
        QByteArray answer;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"failure", LoopbackServer::Reply("404 Not Found", ""), {"Error opening URL"}},
        {"nothing new", LoopbackServer::Reply("200 OK", "KALVEX 4 x y\n"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Answer("/updates.txt", c.answer);
        messages_.clear();
        int automatic = 1;
        OnCheckForUpdates(automatic, nullptr, &sceneGraph_);
        EXPECT_EQ(automatic, 0);
        EXPECT_EQ(messages_, c.messages);
    }
}

TEST_F(UpdateTest, DownloadButtonOpensOnlyWebAddresses) {
    std::vector<QUrl> opened;
    const UrlOpener old = SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    WriteEnvironmentString("UpdateServer", "https://updates.example");
    {
        CUpdatesDlg maker("text\r\n");
        EXPECT_EQ(maker.DownloadButton()->text(), "Go To Download page");
        EXPECT_EQ(maker.DownloadPage(), "https://updates.example/download.htm");
    }
    struct Case {
        const char* webSite;
        bool opens;
    };
    const Case cases[] = {
        {"http://reseller.example/", true}, {"HTTPS://reseller.example/kalvex", true},
        {"file:///usr/bin/xterm", false},   {"xterm -e sh", false},
        {"javascript:alert(1)", false},     {"http://", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.webSite);
        SetDefaultValue("Kalvex30.ResellerInfo", "");
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.ResellerInfo", &key), ERROR_SUCCESS);
        RegSetString(key, "WebSite", c.webSite);
        RegCloseKey(key);
        CUpdatesDlg dialog("text\r\n");
        EXPECT_EQ(dialog.DownloadButton()->text(), "Go To Reseller's Web Site");
        opened.clear();
        messages_.clear();
        dialog.DownloadButton()->click();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(messages_, c.opens ? std::vector<std::string>{}
                                     : std::vector<std::string>{"Error! Web Site Not Found"});
    }
    SetUrlOpener(old);
}

// The process's resident and peak resident memory in bytes, from /proc/self/status.
qint64 StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    }
    return -1;
}

TEST_F(UpdateServerTest, EndlessBodyCostsNoMoreThanTheCapAndOneBuffer) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer keeps freed memory resident in its quarantine, so the peak "
                    "says nothing of the reply's own memory";
#endif
    FloodServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n",
                       "{7E570099-0000-0000-0000-000000000001} 1 x FLOOD\n");
    ASSERT_NE(server.Port(), 0);
    // One ordinary check first: what Qt sets up once per process (the network thread, its
    // plugins) is not the reply's cost.
    server_.Answer("/updates.txt", LoopbackServer::Reply("200 OK", "KALVEX 4 x y\n"));
    EXPECT_EQ(CheckForUpdates(false, &sceneGraph_, kUpdateTimeoutMs).kind,
              UpdateCheckResult::kShow);
    WriteEnvironmentString("UpdateServer", "http://127.0.0.1:" + std::to_string(server.Port()));
    // Writing 5 to clear_refs starts the peak count afresh from what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const qint64 before = StatusBytes("VmRSS");
    const UpdateCheckResult result = CheckForUpdates(false, &sceneGraph_, kUpdateTimeoutMs);
    const qint64 peak = StatusBytes("VmHWM");
    EXPECT_EQ(result.kind, UpdateCheckResult::kUnreachable);
    EXPECT_GT(server.Sent(), kMaxUpdateListBytes);
    // What Qt's network thread holds of its own (its socket's buffer, chunks in flight, its
    // heap arena) is allowed beside the list: 2 to 4 MiB on a quiet machine, up to 18 MiB seen
    // on a busy one, where the thread reads further ahead before the abort reaches it. A reply
    // that buffered the flood would be hundreds of megabytes over.
    constexpr qint64 kQtOwnBytes = 32 * 1024 * 1024;
    RecordProperty("peak_growth_kib", static_cast<int>((peak - before) / 1024));
    EXPECT_LE(peak - before, kMaxUpdateListBytes + kUpdateReadBufferBytes + kQtOwnBytes)
        << "peak grew by " << (peak - before) / 1024 << " KiB";
}

// However long the server goes on talking, the check closes its connection when it gives up (at
// its time bound, or at once when the head or the list passes its cap): the server sees it go.
TEST_F(UpdateServerTest, EndlessAnswersLoseTheirConnectionWhenTheCheckGivesUp) {
    struct Case {
        const char* name;
        std::string head, chunk;
    };
    const Case cases[] = {
        {"endless headers", "HTTP/1.1 200 OK\r\n", "X-Flood: " + std::string(100, 'a') + "\r\n"},
        {"endless header line", "HTTP/1.1 200 OK\r\nX-Flood: ", std::string(100, 'a')},
        {"endless body", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
         "{7E570099-0000-0000-0000-000000000001} 1 x FLOOD\n"},
        {"endless chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "10\r\n0123456789abcdef\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloodServer server(c.head, c.chunk);
        ASSERT_NE(server.Port(), 0);
        WriteEnvironmentString("UpdateServer", "http://127.0.0.1:" + std::to_string(server.Port()));
        EXPECT_EQ(CheckForUpdates(false, &sceneGraph_, kTimeoutMs).kind,
                  UpdateCheckResult::kUnreachable);
        const auto gaveUp = std::chrono::steady_clock::now();
        // Waited for as an event; a connection still open after the wait is the fault itself.
        const auto gone = server.WaitForClientGone(std::chrono::seconds(30));
        ASSERT_TRUE(gone.has_value()) << "the connection was still open";
        EXPECT_LE(*gone - gaveUp, std::chrono::seconds(1));
    }
}

TEST_F(UpdateServerTest, EndlessHeadersEndWithinTheBound) {
    FloodServer server("HTTP/1.1 200 OK\r\n", "X-Flood: " + std::string(100, 'a') + "\r\n");
    ASSERT_NE(server.Port(), 0);
    WriteEnvironmentString("UpdateServer", "http://127.0.0.1:" + std::to_string(server.Port()));
    QElapsedTimer clock;
    clock.start();
    const UpdateCheckResult result = CheckForUpdates(false, &sceneGraph_, kUpdateTimeoutMs);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(result.kind, UpdateCheckResult::kUnreachable);
    // The bound is the check's own; a second covers a loaded machine, not a second wait.
    EXPECT_LE(elapsed, kUpdateTimeoutMs + 1000);
    // What the check left to the event loop to clean up holds it no longer than that.
    clock.restart();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_LE(clock.elapsed(), 1000);
}

} // namespace
