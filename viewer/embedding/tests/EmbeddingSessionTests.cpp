// The embedding protocol without any window: frames cut and checked by the reader, and the
// server's session over a socket pair with the real scene graph, as a container drives it.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "viewer/embedding/CMyKalvexSrvrItem.h"
#include "viewer/embedding/EmbedChannel.h"
#include "viewer/embedding/EmbeddingSession.h"
#include "platform/archive/Archive.h"
#include "platform/com/ComRuntime.h"
#include "testsupport/ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using embed::Direction;
using embed::EmbedChannel;
using embed::EmbedKind;
using embed::Frame;
using embed::FrameReader;

// A frame header with any values, for frames the encoder would never make.
std::string Header(uint32_t length, uint16_t version, uint16_t kind) {
    // Lays the 8 header bytes out lowest byte first: four of length, two of version, two of kind.
    // For example, Header(7, 1, 4) gives 07 00 00 00 01 00 04 00.
    std::string h;
    // Byte i takes bits 8i to 8i+7 of the length.
    for (int i = 0; i < 4; ++i)
        h.push_back(static_cast<char>(length >> (8 * i)));
    h.push_back(static_cast<char>(version));
    h.push_back(static_cast<char>(version >> 8));
    h.push_back(static_cast<char>(kind));
    h.push_back(static_cast<char>(kind >> 8));
    return h;
}

// The same three-frame stream is fed in pieces of different sizes. Pieces of 1 and 3 split
// headers. A piece of 8 ends exactly where the first header ends, and a piece of 9 ends one byte
// into its payload. The whole stream arrives at once. Each way, the reader must give the same
// frames.
TEST(EmbedFrameReader, FramesCutAnywhereComeOutWholeAndInOrder) {
    const std::string stream =
        embed::EncodeFrame(EmbedKind::kLoad, "archive bytes") +
        embed::EncodeFrame(EmbedKind::kSave) +
        embed::EncodeFrame(EmbedKind::kGetPicture, embed::PackInt32Pair(320, 200));
    for (size_t piece : {size_t(1), size_t(3), size_t(8), size_t(9), stream.size()}) {
        FrameReader reader(Direction::kToServer);
        for (size_t at = 0; at < stream.size(); at += piece)
            ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(piece, stream.size() - at)));
        Frame a, b, c, none;
        // Frames come out in the order they were encoded, and only whole ones.
        ASSERT_TRUE(reader.Next(&a) && reader.Next(&b) && reader.Next(&c)) << piece;
        // A fourth call finds nothing, because every byte belonged to the three frames.
        EXPECT_FALSE(reader.Next(&none));
        EXPECT_EQ(a.kind, EmbedKind::kLoad);
        EXPECT_EQ(a.payload, "archive bytes");
        EXPECT_EQ(b.kind, EmbedKind::kSave);
        EXPECT_TRUE(b.payload.empty());
        int32_t w = 0, h = 0;
        EXPECT_TRUE(embed::UnpackInt32Pair(c.payload, &w, &h));
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 200);
        EXPECT_FALSE(reader.HasPartialFrame());
    }
}

// Each case feeds a header alone, with no payload, so every rule is checked on the header. The
// reasons show the kinds: 1 is Load, 2 Save, 4 GetPicture, 67 Picture and 69 Failed. A reader
// built for one direction refuses the other direction's kinds.
TEST(EmbedFrameReader, HeadersThatBreakARuleSpoilTheReader) {
    struct Case {
        const char* name;
        Direction to;
        std::string header;
        const char* reason;
    };
    const Case cases[] = {
        {"another version", Direction::kToServer, Header(0, 2, 2), "version 2"},
        {"unknown kind", Direction::kToServer, Header(0, 1, 200), "kind 200"},
        {"a reply sent to the server", Direction::kToServer, Header(0, 1, 64), "kind 64"},
        {"a request sent to the container", Direction::kToContainer, Header(0, 1, 1), "kind 1"},
        {"document beyond the limit", Direction::kToServer,
         Header(embed::kMaxDocumentBytes + 1, 1, 1), "Load message of 1073741825 bytes"},
        {"the largest length there is", Direction::kToContainer, Header(0xFFFFFFFFu, 1, 67),
         "Picture message of 4294967295 bytes"},
        {"Save with a payload", Direction::kToServer, Header(1, 1, 2), "Save message of 1 bytes"},
        {"short picture size", Direction::kToServer, Header(7, 1, 4), "GetPicture message of 7"},
        {"empty picture", Direction::kToContainer, Header(0, 1, 67), "Picture message of 0"},
        {"long reason", Direction::kToContainer, Header(embed::kMaxReasonBytes + 1, 1, 69),
         "Failed message"},
    };
    // A fresh reader for each case, so one case's spoilt state cannot hide another's.
    for (const Case& c : cases) {
        FrameReader reader(c.to);
        // Feed reports the broken rule at once, not later from Next.
        EXPECT_FALSE(reader.Feed(c.header.data(), c.header.size())) << c.name;
        EXPECT_TRUE(reader.Spoilt()) << c.name;
        EXPECT_NE(reader.Error().find(c.reason), std::string::npos)
            << c.name << ": " << reader.Error();
        // Nothing more is taken once spoilt, not even a good frame.
        const std::string good = embed::EncodeFrame(EmbedKind::kSave);
        // A spoilt reader stays spoilt: even a valid Save frame is refused.
        EXPECT_FALSE(reader.Feed(good.data(), good.size())) << c.name;
        Frame frame;
        EXPECT_FALSE(reader.Next(&frame)) << c.name;
    }
}

// Records what the session asks of the windows.
class StubActivation : public InPlaceActivation {
public:
    // Keeps every window id it is asked for, so tests can check what the session passed on.
    bool Activate(uint64_t window, std::string* error) override {
        windows.push_back(window);
        if (refuse)
            *error = "no such window";
        // Fails only when refuse is set, and then fills the reason the session must forward in its
        // kFailed reply.
        return !refuse;
    }
    void Deactivate() override { ++deactivations; }

    std::vector<uint64_t> windows;
    int deactivations = 0;
    bool refuse = false;
};

// Each test gets a fresh scene graph, document and socket pair. The session owns one end; an
// EmbedChannel reading replies plays the container on the other.
class EmbeddingSessionTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kNodara}), 0);
        ASSERT_EQ(CoCreateInstance(CLSID_SceneGraph, nullptr, CLSCTX_INPROC_SERVER, IID_ISceneGraph,
                                   reinterpret_cast<void**>(&sg_)),
                  S_OK);
        sg_->ResetSceneGraph();
        doc_ = std::make_unique<CMyKalvexDoc>();
        doc_->m_pSceneGraph = sg_;
        int fds[2];
        // SOCK_CLOEXEC keeps these descriptors out of programs the tests start, so those programs
        // cannot hold the session's socket open.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        // The header says the session takes the descriptor, so the fixture never closes fds[0]
        // itself.
        session_ = std::make_unique<EmbeddingSession>(fds[0], *doc_, &activation_);
        container_ = std::make_unique<EmbedChannel>(fds[1], Direction::kToContainer);
    }
    // The session goes first because it holds a reference to *doc_. The document goes before the
    // scene graph it points to is released.
    void TearDown() override {
        session_.reset();
        container_.reset();
        doc_.reset();
        if (sg_) {
            sg_->ResetSceneGraph();
            sg_->Release();
        }
        CoFreeUnusedLibraries();
        ViewerFixture::TearDown();
    }

    // A part with a triangle in the scene and a dimension in the document.
    void AddContent() {
        LONG instance = 0, part = 0, err = 0;
        sg_->CreatePartInstance(&instance);
        sg_->SetParent(instance, 0, &err);
        sg_->CreatePart(&part);
        sg_->SetPart(instance, part, &err);
        ASSERT_EQ(sg_->BeginTriMesh(part, &err), S_OK);
        float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        sg_->AddTriangle3P(part, triangle, &err);
        sg_->EndTriMesh(part, &err);
        doc_->m_graphObjList.AddTail(new FKalvexVertexDim);
    }
    // Flush is needed so every buffered byte reaches the stream before it is copied out.
    std::string DocumentBytes() {
        CMemoryStream stream;
        CArchive ar(&stream, CArchive::store);
        doc_->Serialize(ar);
        ar.Flush();
        return std::string(stream.Bytes().begin(), stream.Bytes().end());
    }

    // Sends raw bytes as they stand and lets the session answer.
    void SendRaw(const std::string& bytes) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in
        // the test process.
        ASSERT_EQ(::send(container_->Fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
        // One Pump answers every complete frame that has arrived by now.
        session_->Pump();
    }
    void Send(EmbedKind kind, const std::string& payload = {}) {
        SendRaw(embed::EncodeFrame(kind, payload));
    }
    // The next frame from the server; kDone with "none" when nothing came.
    Frame Receive() {
        // When nothing arrives within 2000 ms, the frame returned is kDone with the payload
        // "none", so a missing reply shows up in failure messages.
        Frame frame{EmbedKind::kDone, "none"};
        if (container_->WaitFrame(2000) == EmbedChannel::Result::kFrame)
            container_->Next(&frame);
        return frame;
    }
    Frame Request(EmbedKind kind, const std::string& payload = {}) {
        Send(kind, payload);
        return Receive();
    }

    ISceneGraph* sg_ = nullptr;
    std::unique_ptr<CMyKalvexDoc> doc_;
    StubActivation activation_;
    std::unique_ptr<EmbeddingSession> session_;
    std::unique_ptr<EmbedChannel> container_;
};

// The program itself, as a container starts it (no display needed for these requests): a real
// drawing's document, and one holding a dimension, loaded and saved without a change come back
// byte for byte, and the program ends cleanly (in the sanitizer build: with nothing leaked).
TEST_F(EmbeddingSessionTest, TheProgramGivesBackTheBytesItLoaded) {
    // The translator is registered before the conversion below, which reads a DXF file.
    ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kBin + "/Translators/libdrafton.so"}), 0);
    const std::string folder = root_ + "/documents";
    std::filesystem::create_directories(folder);
    // The shell gets the folder, the program and the file as $0, $1 and $2. It changes into the
    // folder, so the converted .qmx file is written where the next lines read it.
    ASSERT_EQ(RunProgram({"/bin/sh", "-c", "cd \"$0\" && \"$1\" /CONVERT \"$2\" >/dev/null 2>&1",
                          folder, kBin + "/kalvex",
                          std::string(KX_CAD_FIXTURES) + "/dxf/AC1015_ezdxf_torus_r2000.dxf"}),
              0);
    AddContent();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"converted drawing", ReadFile(folder + "/AC1015_ezdxf_torus_r2000.qmx")},
        {"document with a dimension", DocumentBytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 100u);
        int fds[2];
        // No SOCK_CLOEXEC here: fds[1] must survive into the child, which is told its number. Only
        // fds[0] is then marked close-on-exec, so the child does not also hold the container's
        // end.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // The offscreen platform lets the program start without a display. posix_spawn passes
        // environ, so the child sees this variable.
        ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
        std::string program = kBin + "/kalvex", option = "--embedding", fd = std::to_string(fds[1]);
        char* argv[] = {program.data(), option.data(), fd.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        ::close(fds[1]);
        EmbedChannel server(fds[0], Direction::kToContainer);
        // A reply that does not come within 60 s shows as kFailed with "no answer" rather than
        // hanging the test.
        auto request = [&](EmbedKind kind, const std::string& payload = {}) {
            Frame frame{EmbedKind::kFailed, "no answer"};
            EXPECT_TRUE(server.Send(kind, payload)) << server.Error();
            if (server.WaitFrame(60000) == EmbedChannel::Result::kFrame)
                server.Next(&frame);
            return frame;
        };
        const Frame loaded = request(EmbedKind::kLoad, c.bytes);
        EXPECT_EQ(loaded.kind, EmbedKind::kDone) << loaded.payload;
        const Frame saved = request(EmbedKind::kSave);
        EXPECT_EQ(saved.kind, EmbedKind::kDocument);
        // Compared with == inside EXPECT_TRUE, so a mismatch prints two sizes instead of two large
        // documents.
        EXPECT_TRUE(saved.payload == c.bytes)
            << saved.payload.size() << " bytes, " << c.bytes.size() << " loaded";
        const Frame extent = request(EmbedKind::kGetExtent);
        EXPECT_EQ(extent.payload, embed::PackInt32Pair(800, 800));
        EXPECT_EQ(request(EmbedKind::kClose).kind, EmbedKind::kDone);
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Exit status 0 is kClosedByContainer, which is the status the header gives for a session
        // ended by Close.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

TEST_F(EmbeddingSessionTest, LoadThenSaveWithoutAChangeGivesTheSameBytes) {
    AddContent();
    const std::string bytes = DocumentBytes();
    // Emptying the document and scene first means everything after the Load comes from the bytes
    // alone.
    doc_->m_graphObjList.DeleteAll();
    sg_->ResetSceneGraph();

    const Frame loaded = Request(EmbedKind::kLoad, bytes);
    ASSERT_EQ(loaded.kind, EmbedKind::kDone) << loaded.payload;
    EXPECT_EQ(doc_->m_graphObjList.GetCount(), 1);
    LONG empty = 1;
    sg_->IsEmpty(&empty);
    EXPECT_EQ(empty, 0);
    // The scene graph numbers the nodes it reads afresh, so written again they would differ.
    EXPECT_NE(DocumentBytes(), bytes);
    // A second Save gives the same bytes too, so saving does not drop the kept copy.
    for (int i = 0; i < 2; ++i) {
        const Frame saved = Request(EmbedKind::kSave);
        ASSERT_EQ(saved.kind, EmbedKind::kDocument);
        EXPECT_TRUE(saved.payload == bytes);
    }
}

TEST_F(EmbeddingSessionTest, ANewObjectStartsEmptyAndTheExtentIs800Square) {
    AddContent();
    // A Load with no payload is a new object. It clears what AddContent put in the document and in
    // the scene graph.
    ASSERT_EQ(Request(EmbedKind::kLoad).kind, EmbedKind::kDone);
    EXPECT_EQ(doc_->m_graphObjList.GetCount(), 0);
    LONG empty = 0;
    sg_->IsEmpty(&empty);
    EXPECT_EQ(empty, 1);

    const Frame extent = Request(EmbedKind::kGetExtent);
    ASSERT_EQ(extent.kind, EmbedKind::kExtent);
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(embed::UnpackInt32Pair(extent.payload, &cx, &cy));
    EXPECT_EQ(cx, 800);
    EXPECT_EQ(cy, 800);
    // Other presentations are the container's own business.
    QSize size(1, 2);
    CMyKalvexSrvrItem item(doc_.get());
    // For these aspects OnGetExtent returns false and leaves size as it was (1 x 2).
    for (int aspect : {kAspectThumbnail, kAspectIcon, kAspectDocPrint})
        EXPECT_FALSE(item.OnGetExtent(aspect, &size)) << aspect;
    EXPECT_EQ(size, QSize(1, 2));
}

TEST_F(EmbeddingSessionTest, ALinkedItemWritesNothing) {
    AddContent();
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    // With the second constructor argument true, Serialize writes no byte at all.
    CMyKalvexSrvrItem(doc_.get(), true).Serialize(ar);
    ar.Flush();
    EXPECT_TRUE(stream.Bytes().empty());
}

TEST_F(EmbeddingSessionTest, DeactivationAfterAChangeSendsChangedAndMarksTheObjectModified) {
    ASSERT_EQ(Request(EmbedKind::kLoad).kind, EmbedKind::kDone);
    Frame modified = Request(EmbedKind::kIsModified);
    ASSERT_EQ(modified.kind, EmbedKind::kModified);
    // IsModified answers with a single byte: 0 while unchanged, 1 after a change.
    EXPECT_EQ(modified.payload, std::string(1, '\0'));

    // The window id travels as a packed 64-bit value. Any nonzero id reaches the stub; 0 is a
    // protocol error, as the malformed cases show.
    ASSERT_EQ(Request(EmbedKind::kActivate, embed::PackUint64(0x3a00007ULL)).kind,
              EmbedKind::kDone);
    EXPECT_EQ(activation_.windows, std::vector<uint64_t>{0x3a00007ULL});
    EXPECT_TRUE(session_->IsActive());
    // Esc in the view asks the container to end the activation.
    session_->RequestDeactivate();
    // While active, RequestDeactivate sends an unasked kRequestDeactivate to the container.
    EXPECT_EQ(Receive().kind, EmbedKind::kRequestDeactivate);
    AddContent(); // what the user did in place

    // Send, not Request, because two frames answer this Deactivate: kChanged for the edit made in
    // place, then kDone.
    Send(EmbedKind::kDeactivate);
    EXPECT_EQ(Receive().kind, EmbedKind::kChanged);
    EXPECT_EQ(Receive().kind, EmbedKind::kDone);
    EXPECT_EQ(activation_.deactivations, 1);
    modified = Request(EmbedKind::kIsModified);
    EXPECT_EQ(modified.payload, std::string(1, '\1'));

    // Saved into the container: the document as the user left it, and clean again.
    const Frame saved = Request(EmbedKind::kSave);
    ASSERT_EQ(saved.kind, EmbedKind::kDocument);
    // After an edit the reply is a fresh serialization, not the bytes that were loaded.
    EXPECT_EQ(saved.payload, DocumentBytes());
    // Reading the saved bytes into a second document shows they hold the one object added in
    // place.
    CMyKalvexDoc back;
    back.m_pSceneGraph = sg_;
    CMemoryStream stream(std::vector<uint8_t>(saved.payload.begin(), saved.payload.end()));
    CArchive ar(&stream, CArchive::load);
    back.Serialize(ar);
    EXPECT_EQ(back.m_graphObjList.GetCount(), 1);
    // Save clears the modified flag again.
    EXPECT_EQ(Request(EmbedKind::kIsModified).payload, std::string(1, '\0'));
    // An inactive object asks nothing, and a second Deactivate changes nothing.
    session_->RequestDeactivate();
    ASSERT_EQ(Request(EmbedKind::kDeactivate).kind, EmbedKind::kDone);
    // Deactivate on an inactive session does not call InPlaceActivation::Deactivate again.
    EXPECT_EQ(activation_.deactivations, 1);
}

TEST_F(EmbeddingSessionTest, RefusalsThatAreNoProtocolFaultKeepTheSessionGoing) {
    // A document that cannot be read: the container's data, not a broken message.
    const Frame unreadable = Request(EmbedKind::kLoad, "not a document at all");
    EXPECT_EQ(unreadable.kind, EmbedKind::kFailed);
    EXPECT_NE(unreadable.payload.find("cannot be read"), std::string::npos);
    ASSERT_EQ(Request(EmbedKind::kLoad).kind, EmbedKind::kDone);
    activation_.refuse = true;
    const Frame refused = Request(EmbedKind::kActivate, embed::PackUint64(5));
    EXPECT_EQ(refused.kind, EmbedKind::kFailed);
    // The stub's reason reaches the container inside the kFailed payload.
    EXPECT_NE(refused.payload.find("no such window"), std::string::npos);
    EXPECT_FALSE(session_->IsActive());
    EXPECT_EQ(Request(EmbedKind::kGetExtent).kind, EmbedKind::kExtent);
    EXPECT_FALSE(session_->Ended());
}

TEST_F(EmbeddingSessionTest, CloseEndsTheSessionAfterItsReply) {
    ASSERT_EQ(Request(EmbedKind::kLoad).kind, EmbedKind::kDone);
    EXPECT_EQ(Request(EmbedKind::kClose).kind, EmbedKind::kDone);
    EXPECT_TRUE(session_->Ended());
    EXPECT_EQ(session_->ExitCodeOf(), EmbeddingSession::kClosedByContainer);
    // After replying to Close, the session closes its end, so the container sees kClosed.
    EXPECT_EQ(container_->WaitFrame(1000), EmbedChannel::Result::kClosed);
}

TEST_F(EmbeddingSessionTest, MalformedMessagesEndTheSessionCleanly) {
    struct Case {
        const char* name;
        bool loadFirst;
        std::string bytes; // sent as they stand
        bool closeAfter;   // the container's end closed after the bytes
        int exitCode;
        const char* reason; // part of the reason the session gives
    };
    // The header promises 100 payload bytes but only 10 follow; closing the write side afterwards
    // leaves the frame unfinished.
    const std::string truncated = Header(100, 1, 1) + std::string(10, 'x');
    const Case cases[] = {
        {"length beyond the limit", true, Header(embed::kMaxDocumentBytes + 1, 1, 1), false,
         EmbeddingSession::kProtocolError, "outside its limits"},
        {"unknown kind", true, Header(0, 1, 77), false, EmbeddingSession::kProtocolError,
         "kind 77"},
        {"another protocol version", false, Header(0, 9, 2), false,
         EmbeddingSession::kProtocolError, "version 9"},
        {"Save before Load", false, embed::EncodeFrame(EmbedKind::kSave), false,
         EmbeddingSession::kProtocolError, "Save before Load"},
        {"picture before Load", false,
         embed::EncodeFrame(EmbedKind::kGetPicture, embed::PackInt32Pair(10, 10)), false,
         EmbeddingSession::kProtocolError, "GetPicture before Load"},
        {"a second Load", true, embed::EncodeFrame(EmbedKind::kLoad), false,
         EmbeddingSession::kProtocolError, "loaded already"},
        {"picture of no size", true,
         embed::EncodeFrame(EmbedKind::kGetPicture, embed::PackInt32Pair(0, 10)), false,
         EmbeddingSession::kProtocolError, "outside 1 to 4096"},
        {"picture too large", true,
         embed::EncodeFrame(EmbedKind::kGetPicture, embed::PackInt32Pair(10, 5000)), false,
         EmbeddingSession::kProtocolError, "outside 1 to 4096"},
        {"activation without a window", true,
         embed::EncodeFrame(EmbedKind::kActivate, embed::PackUint64(0)), false,
         EmbeddingSession::kProtocolError, "no window"},
        {"truncated frame", true, truncated, true, EmbeddingSession::kProtocolError,
         "in the middle of a message"},
        {"peer closed", true, "", true, EmbeddingSession::kClosedByContainer, "closed"},
    };
    // A fresh fixture for each case, because every case ends its session.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AddContent();
        if (c.loadFirst) {
            const std::string bytes = DocumentBytes();
            ASSERT_EQ(Request(EmbedKind::kLoad, bytes).kind, EmbedKind::kDone);
        }
        // The object count is taken before the bad bytes arrive, to show afterwards that the
        // document was left as it was.
        const int objects = doc_->m_graphObjList.GetCount();
        if (!c.bytes.empty()) {
            ASSERT_EQ(::send(container_->Fd(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(c.bytes.size()));
        }
        if (c.closeAfter)
            ::shutdown(container_->Fd(), SHUT_WR);
        EXPECT_FALSE(session_->Pump());
        EXPECT_TRUE(session_->Ended());
        EXPECT_EQ(session_->ExitCodeOf(), c.exitCode);
        EXPECT_NE(session_->EndReason().find(c.reason), std::string::npos) << session_->EndReason();
        // The container hears why when it is still there, then the end.
        std::vector<Frame> heard;
        EmbedChannel::Result read;
        // Collects frames until the session's close is seen. Each kFrame result may have delivered
        // several frames, so Next is drained each time.
        while ((read = container_->WaitFrame(1000)) == EmbedChannel::Result::kFrame) {
            Frame frame;
            while (container_->Next(&frame))
                heard.push_back(frame);
        }
        // Every ended session closes its end, whatever the reason.
        EXPECT_EQ(read, EmbedChannel::Result::kClosed);
        // Exactly one kFailed reply carrying the reason is expected only while the container's
        // write side is still open.
        if (!c.closeAfter) {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].kind, EmbedKind::kFailed);
            EXPECT_NE(heard[0].payload.find(c.reason), std::string::npos) << heard[0].payload;
        }
        // Nothing of the document was touched, and later bytes are not read.
        EXPECT_EQ(doc_->m_graphObjList.GetCount(), objects);
        // An ended session reads nothing more; Pump keeps returning false.
        EXPECT_FALSE(session_->Pump());
    }
}

// A container killed in the middle of a message leaves the server to fail twice: the truncated
// frame, then the reply it can no longer deliver. The session ends for the first.
TEST_F(EmbeddingSessionTest, AContainerGoneMidMessageGivesTheFirstReason) {
    AddContent();
    ASSERT_EQ(Request(EmbedKind::kLoad, DocumentBytes()).kind, EmbedKind::kDone);
    const std::string truncated = Header(100, 1, 1) + std::string(10, 'x');
    ASSERT_EQ(::send(container_->Fd(), truncated.data(), truncated.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(truncated.size()));
    // Resetting the channel closes both directions, so the session's kFailed reply cannot be
    // written. That second failure must not replace the first reason.
    container_.reset(); // both directions gone, as when the process dies
    EXPECT_FALSE(session_->Pump());
    EXPECT_EQ(session_->ExitCodeOf(), EmbeddingSession::kProtocolError);
    EXPECT_EQ(session_->EndReason(),
              "the other side closed the connection in the middle of a message");
}

} // namespace
