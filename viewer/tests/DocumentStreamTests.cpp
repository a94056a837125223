// The document stream around an empty scene: golden bytes, round trips, replacing and merging
// reads, the busy guard, and the reader's refusal of damaged streams.
#include "viewer/tests/StubSceneGraph.h"
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexVertexDim.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture whose document writes and reads its scene through the counting stub scene graph, so
// tests can check how often the scene was saved, loaded, imported or reset; scene_ is declared
// before doc_, so it is destroyed after the document that points at it.
class DocumentStreamTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        doc_.m_pSceneGraph = &scene_;
    }
    // Serializes the whole document into a fresh memory stream in store mode and returns the bytes
    // written, which include the scene graph's part from the stub.
    Bytes Save(CMyKalvexDoc& doc) {
        CMemoryStream stream;
        CArchive ar(&stream, CArchive::store);
        doc.Serialize(ar);
        return stream.Bytes();
    }
    // Reads bytes into an existing document; whether the read replaces or merges depends on the
    // document's m_bMerge, and damaged input surfaces as a CArchiveException thrown out of
    // Serialize.
    void Load(CMyKalvexDoc& doc, const Bytes& bytes) {
        CMemoryStream stream(bytes);
        CArchive ar(&stream, CArchive::load);
        doc.Serialize(ar);
    }
    StubSceneGraph scene_;
    CMyKalvexDoc doc_;
};

// Pins the exact layout of an empty version-4 document: a 128-byte header (4 version, 24 target, 8
// azimuth, 8 elevation, 8 distance, 24 up, 24 normal, 24 point, 4 cross-section flag), then the
// empty cell chain, the scene bytes and the view count.
TEST_F(DocumentStreamTest, EmptyDocumentGoldenBytes) {
    const Bytes expected = {
        0x04, 0x00, 0x00, 0x00,                                                 // version 4
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // target x, y
        0,    0,    0,    0,    0,    0,    0,    0,                            // target z
        0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x46, 0x40,                         // azimuth 45.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x46, 0x40,                         // elevation 45.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x40,                         // distance 30.0
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // up x, y
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,                         // up z 1.0
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // normal x, y
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,                         // normal z 1.0
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // point x, y
        0,    0,    0,    0,    0,    0,    0,    0,                            // point z
        0x00, 0x00, 0x00, 0x00,                                                 // cross-section off
        0x00, 0x00, 0x00, 0x00,                         // no head cell, no tail cell
        0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // the stand-in for an empty scene
        0x00, 0x00,                                     // no stored views
    };
    // One save must call the scene's save exactly once, and reading the bytes back must call its
    // load exactly once and leave both lists empty.
    const Bytes bytes = Save(doc_);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(scene_.saves, 1);
    CMyKalvexDoc back;
    back.m_pSceneGraph = &scene_;
    Load(back, bytes);
    EXPECT_EQ(back.m_graphObjList.GetCount(), 0);
    EXPECT_EQ(back.m_savedViews.GetCount(), 0);
    EXPECT_EQ(scene_.loads, 1);
}

// A document with every kind of dimension and two stored views.
void Fill(CMyKalvexDoc& doc) {
    // Each kind gets non-default fields (name, translation, clipping, full circle, visibility), so
    // a field that is lost or swapped in the record shows up in a byte comparison.
    auto* distance = new FKalvexDistanceDim;
    distance->SetGeometry(0, 0, 0, 10, 0, 0, 5, 5, 0);
    distance->m_strName = "gap";
    distance->m_fTranslation[1] = 2.5f;
    auto* z = new FKalvexDistanceDimZ;
    z->SetGeometry(1, 2, 3, 1, 2, 9, 4, 4, 4);
    z->m_bClipByCrossSection = 0;
    auto* angle = new FKalvexAngleDim;
    const float p1[3] = {1, 0, 0}, v[3] = {0, 0, 0}, p3[3] = {0, 1, 0}, l[3] = {0.7f, 0.7f, 0};
    angle->SetGeometry(p1, v, p3, l);
    auto* arc = new FKalvexArcDim;
    const float s[3] = {1, 0, 0}, c[3] = {0, 0, 0}, e[3] = {-1, 0, 0}, al[3] = {0, 2, 0};
    arc->SetGeometry(s, c, e, al, 1);
    arc->m_bFullCircle = 1;
    auto* vertex = new FKalvexVertexDim;
    vertex->SetGeometry(7, 8, 9, 1, 1, 1);
    vertex->m_bVisible = 0;
    for (FKalvexGraphicObject* o :
         std::initializer_list<FKalvexGraphicObject*>{distance, z, angle, arc, vertex})
        doc.m_graphObjList.AddTail(o);
    // Two views with identical camera and plane, differing only in name, so a view list read back
    // in the wrong order still differs.
    for (const char* name : {"front", "section"}) {
        auto* view = new FKalvexSavedView;
        view->SetName(name);
        view->SetCamera(1, 2, 3, 30, 60, 100, 0, 0, 1, 5, 1.5f, 0.25f, -0.25f, 1);
        view->SetCrossSection(0, 0, 1, 0, 4, 5, 6, -1, 0.5f, 3);
        doc.m_savedViews.AddTail(view);
    }
}

// Bytes of each object's record, to compare documents field by field.
Bytes RecordOf(CObject* object) {
    // Serializes one object alone, so two documents can be compared record by record rather than
    // by the whole stream.
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    object->Serialize(ar);
    return stream.Bytes();
}

// Lists every annotation object in chain order, then every stored view, each as its class name
// with its record bytes; comparing two such lists checks types, fields and order together.
std::vector<std::pair<std::string, Bytes>> Contents(CMyKalvexDoc& doc) {
    std::vector<std::pair<std::string, Bytes>> items;
    for (auto* cell = doc.m_graphObjList.m_pHead; cell; cell = cell->m_pNext)
        items.emplace_back(cell->m_pObject->GetRuntimeClass()->m_lpszClassName,
                           RecordOf(cell->m_pObject));
    for (POSITION pos = doc.m_savedViews.GetHeadPosition(); pos;) {
        CObject* view = doc.m_savedViews.GetNext(pos);
        items.emplace_back(view->GetRuntimeClass()->m_lpszClassName, RecordOf(view));
    }
    return items;
}

// Beyond equal contents, saving the read-back document must give the same bytes again, so a read
// followed by a write loses nothing.
TEST_F(DocumentStreamTest, EveryKindAndTwoViewsReadBackEqualAndInOrder) {
    Fill(doc_);
    const Bytes bytes = Save(doc_);
    CMyKalvexDoc back;
    back.m_pSceneGraph = &scene_;
    Load(back, bytes);
    EXPECT_EQ(Contents(back), Contents(doc_));
    ASSERT_EQ(back.m_graphObjList.GetCount(), 5);
    EXPECT_EQ(back.m_graphObjList.m_pTail->m_pObject->GetRuntimeClass(),
              RUNTIME_CLASS(FKalvexVertexDim));
    EXPECT_EQ(Save(back), bytes);
}

// ResetViewerState puts the number counter back, so only the read can raise it: reading number 7
// must leave the next new dimension numbered 8, not 7 or lower.
TEST_F(DocumentStreamTest, ReadingANumberRaisesTheCounterAboveIt) {
    auto* d = new FKalvexVertexDim;
    d->m_nNumber = 7;
    doc_.m_graphObjList.AddTail(d);
    const Bytes bytes = Save(doc_);
    ResetViewerState();
    CMyKalvexDoc back;
    back.m_pSceneGraph = &scene_;
    Load(back, bytes);
    EXPECT_EQ(back.m_graphObjList.FindDimension(7), back.m_graphObjList.m_pHead->m_pObject);
    FKalvexVertexDim next;
    EXPECT_EQ(next.m_nNumber, 8);
}

// The header globals are set to non-default values before saving, so each read can be checked for
// whether it took them.
TEST_F(DocumentStreamTest, ReplacingReadTakesCameraAndPlaneMergingKeepsThem) {
    g_SharedCamera.azimuth = 10;
    g_dXSectNormal[0] = 1;
    g_dXSectNormal[2] = 0;
    g_dXSectPoint[1] = 4;
    g_bCrossSection = 1;
    g_nDocumentVersion = 3;
    Fill(doc_);
    const Bytes bytes = Save(doc_);

    // A merging read must leave camera, cross-section flag and plane as they were before it
    // (azimuth 99 stays, normal z stays 1), and hand the scene to the import path rather than
    // load.
    ResetViewerState();
    g_SharedCamera.azimuth = 99;
    CMyKalvexDoc merging;
    merging.m_pSceneGraph = &scene_;
    merging.m_bMerge = 1;
    Load(merging, bytes);
    EXPECT_EQ(g_SharedCamera.azimuth, 99);
    EXPECT_EQ(g_bCrossSection, 0);
    EXPECT_EQ(g_dXSectNormal[2], 1);
    EXPECT_EQ(g_nDocumentVersion, 3); // the version is taken in both reads
    EXPECT_EQ(scene_.imports, 1);

    // A replacing read takes every header value from the stream, including the plane's normal and
    // point.
    ResetViewerState();
    CMyKalvexDoc replacing;
    replacing.m_pSceneGraph = &scene_;
    Load(replacing, bytes);
    EXPECT_EQ(g_SharedCamera.azimuth, 10);
    EXPECT_EQ(g_bCrossSection, 1);
    EXPECT_EQ(g_dXSectNormal[0], 1);
    EXPECT_EQ(g_dXSectNormal[2], 0);
    EXPECT_EQ(g_dXSectPoint[1], 4);
    // A version-3 file saved again writes 3.
    const Bytes again = Save(replacing);
    // The first four bytes of a saved stream are the version as a 32-bit integer.
    int32_t version;
    std::memcpy(&version, again.data(), 4);
    EXPECT_EQ(version, 3);
}

// The first read replaces and gives numbers 1 to 5; the object added afterwards takes the next
// number. Merging the same bytes adds five more whose numbers all collide, so the check is that
// all 11 numbers come out distinct and each finds its own object.
TEST_F(DocumentStreamTest, MergeAppendsAndRenumbersCollidingDimensions) {
    Fill(doc_);
    const Bytes bytes = Save(doc_); // numbers 1 to 5
    CMyKalvexDoc open;
    open.m_pSceneGraph = &scene_;
    Load(open, bytes);
    auto* own = new FKalvexVertexDim; // a number above all read
    open.m_graphObjList.AddHead(own);
    open.m_bMerge = 1;
    Load(open, bytes); // merging the same file again: every number collides
    ASSERT_EQ(open.m_graphObjList.GetCount(), 11);
    std::vector<int> numbers;
    for (auto* cell = open.m_graphObjList.m_pHead; cell; cell = cell->m_pNext)
        numbers.push_back(static_cast<FKalvexDimension*>(cell->m_pObject)->m_nNumber);
    std::vector<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (int n : numbers)
        EXPECT_EQ(open.m_graphObjList.FindDimension(n)->m_nNumber, n);
    // Same-named views are both kept, in order.
    EXPECT_EQ(open.m_savedViews.GetCount(), 4);
}

// A read of number INT_MAX leaves the counter at INT_MAX rather than moving it above; two merges
// of that object must still add both copies (1 + 1 + 1 = 3) and leave the counter and the next new
// number at INT_MAX.
TEST_F(DocumentStreamTest, TheLastNumberIsNeitherExceededNorRepeatedForever) {
    auto* d = new FKalvexVertexDim;
    d->m_nNumber = INT_MAX;
    doc_.m_graphObjList.AddTail(d);
    const Bytes bytes = Save(doc_);
    CMyKalvexDoc open;
    open.m_pSceneGraph = &scene_;
    Load(open, bytes);
    EXPECT_EQ(g_nNextDimensionNumber, INT_MAX);
    open.m_bMerge = 1;
    Load(open, bytes);
    Load(open, bytes);
    EXPECT_EQ(open.m_graphObjList.GetCount(), 3);
    EXPECT_EQ(g_nNextDimensionNumber, INT_MAX);
    FKalvexVertexDim next;
    EXPECT_EQ(next.m_nNumber, INT_MAX);
}

// With the busy flag set, Serialize must return without consuming a single byte and without
// touching the scene.
TEST_F(DocumentStreamTest, BusyDocumentReadsNothing) {
    const Bytes bytes = Save(doc_);
    doc_.m_bBusy = 1;
    CMemoryStream stream(bytes);
    CArchive ar(&stream, CArchive::load);
    doc_.Serialize(ar);
    EXPECT_EQ(stream.Remaining(), bytes.size());
    EXPECT_EQ(scene_.loads, 0);
}

// A scene save failure must turn into an archive exception, not a stream that merely lacks the
// scene bytes.
TEST_F(DocumentStreamTest, FailedSceneSaveIsAnError) {
    scene_.failSave = true;
    EXPECT_THROW(Save(doc_), CArchiveException);
}

// Cuts, patches and hand-made streams the reader must refuse cleanly.
struct DamagedCase {
    const char* name;
    Bytes bytes;
};

// Overwrites bytes in a copy starting at offset at; the caller keeps its bytes unchanged.
Bytes Replace(Bytes b, size_t at, const Bytes& with) {
    std::copy(with.begin(), with.end(), b.begin() + static_cast<ptrdiff_t>(at));
    return b;
}

// Builds streams that are damaged in one way each, from a full document, a document with one
// vertex dimension, and one whose two cells hold the same object.
std::vector<DamagedCase> DamagedStreams(const Bytes& good, const Bytes& oneVertex,
                                        const Bytes& sharedObject) {
    std::vector<DamagedCase> cases;
    // Header, then the cell's class record: FF FF, schema, name length, name.
    Bytes badClass = oneVertex;
    // Offset into the one-vertex stream just past the 128-byte header and the leading bytes of the
    // cell's class record; the changed byte lands inside the class name.
    const size_t name = 128 + 6;
    badClass[name + 7] = 'Q'; // FKalvexGQaphObjListItem
    cases.push_back({"unknown class name", badClass});
    // The chain's null after the only cell, then the tail reference "02 00": point the chain back
    // at the cell itself.
    const size_t tailAt = oneVertex.size() - 2 /*views*/ - 8 /*scene*/ - 2 /*tail*/;
    // Replacing the null that ends the chain with a reference to the first cell makes the chain
    // loop; replacing the tail reference with null makes the tail disagree with the chain.
    cases.push_back({"cell chain cycle", Replace(oneVertex, tailAt - 2, {0x02, 0x00})});
    cases.push_back({"tail that is not the last cell", Replace(oneVertex, tailAt, {0x00, 0x00})});
    cases.push_back({"object held by two cells", sharedObject});
    // Drops the view count of zero and appends a large count marker followed by a count of one
    // billion with no views after it.
    Bytes hugeCount(oneVertex.begin(), oneVertex.end() - 2); // its view count is the last word
    for (uint8_t b : {0xFF, 0xFF, 0x00, 0xCA, 0x9A, 0x3B})   // 0xFFFF, then 1,000,000,000
        hugeCount.push_back(b);
    cases.push_back({"a billion stored views", hugeCount});
    // The NaN goes over the azimuth at 4 + 24 = 28; the infinity over normal y at 4 + 72 + 8 = 84,
    // after version, target, azimuth, elevation, distance, up and normal x.
    Bytes nan = good;
    const double quietNan = std::nan("");
    std::memcpy(nan.data() + 4 + 24, &quietNan, 8); // azimuth
    cases.push_back({"NaN camera", nan});
    Bytes infinite = good;
    const double inf = INFINITY;
    std::memcpy(infinite.data() + 4 + 72 + 8, &inf, 8); // normal y
    cases.push_back({"infinite plane", infinite});
    {
        // A cell whose object is a stored view: a cell holds annotation objects only.
        CMemoryStream stream;
        // Hand-writes the good header and a cell class record, then a stored view as the cell's
        // object followed by a null next cell.
        CArchive ar(&stream, CArchive::store);
        ar.Write(good.data(), 128);
        ar.WriteClass(RUNTIME_CLASS(FKalvexGraphObjListItem));
        FKalvexSavedView view;
        ar.WriteObject(&view);
        ar.WriteObject(nullptr);
        cases.push_back({"cell holding a stored view", stream.Bytes()});
    }
    {
        // A stored view list entry that is an annotation object.
        Bytes viewless(oneVertex.begin(), oneVertex.end() - 2);
        // The one-vertex stream without its view count, followed by a count of 1 and a vertex
        // dimension where a stored view belongs.
        CMemoryStream stream;
        CArchive ar(&stream, CArchive::store);
        ar.WriteCount(1);
        FKalvexVertexDim dimension;
        ar.WriteObject(&dimension);
        viewless.insert(viewless.end(), stream.Bytes().begin(), stream.Bytes().end());
        cases.push_back({"dimension among the stored views", viewless});
    }
    cases.push_back({"empty", {}});
    return cases;
}

// Every case starts from a filled document and must throw, leave both lists empty and the busy
// flag clear, and reset the scene exactly once; a good read afterwards must still produce all five
// objects.
TEST_F(DocumentStreamTest, DamagedStreamsLeaveAnEmptyDocumentThatIsNotBusy) {
    Fill(doc_);
    const Bytes good = Save(doc_);
    CMyKalvexDoc one;
    one.m_pSceneGraph = &scene_;
    one.m_graphObjList.AddTail(new FKalvexVertexDim);
    const Bytes oneVertex = Save(one);
    CMyKalvexDoc shared;
    shared.m_pSceneGraph = &scene_;
    auto* object = new FKalvexVertexDim;
    shared.m_graphObjList.AddTail(object);
    shared.m_graphObjList.AddTail(object);
    const Bytes sharedObject = Save(shared);
    shared.m_graphObjList.m_pTail->m_pObject = nullptr; // one owner for the destructor

    // Cuts every seventh length from 0 up, so each region of the stream is cut somewhere,
    // including the header and the scene bytes.
    std::vector<DamagedCase> cases = DamagedStreams(good, oneVertex, sharedObject);
    // Every cut of the good stream.
    for (size_t n = 0; n < good.size(); n += 7)
        cases.push_back(
            {"truncated", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(n))});

    for (const auto& c : cases) {
        CMyKalvexDoc target;
        target.m_pSceneGraph = &scene_;
        Fill(target); // what an open document held
        const int resets = scene_.resets;
        EXPECT_THROW(Load(target, c.bytes), CArchiveException) << c.name;
        EXPECT_EQ(target.m_bBusy, 0) << c.name;
        EXPECT_EQ(target.m_graphObjList.GetCount(), 0) << c.name;
        EXPECT_EQ(target.m_savedViews.GetCount(), 0) << c.name;
        EXPECT_EQ(scene_.resets, resets + 1) << c.name;
        // The next opening works.
        Load(target, good);
        EXPECT_EQ(target.m_graphObjList.GetCount(), 5) << c.name;
    }
}

// A merge that fails on a stream cut by one byte must keep everything the open document held,
// unlike a failed replacing read, which empties it.
TEST_F(DocumentStreamTest, FailedMergeKeepsTheOpenDocument) {
    Fill(doc_);
    const Bytes good = Save(doc_);
    doc_.m_bMerge = 1;
    EXPECT_THROW(Load(doc_, Bytes(good.begin(), good.end() - 1)), CArchiveException);
    EXPECT_EQ(doc_.m_bBusy, 0);
    EXPECT_EQ(doc_.m_graphObjList.GetCount(), 5);
    EXPECT_EQ(doc_.m_savedViews.GetCount(), 2);
}

// 100000 cells in one chain, which a reader recursing once per cell could exhaust the stack on.
TEST_F(DocumentStreamTest, LongCellChainReadsWithoutRecursion) {
    for (int i = 0; i < 100000; ++i)
        doc_.m_graphObjList.AddHead(new FKalvexVertexDim);
    const Bytes bytes = Save(doc_);
    CMyKalvexDoc back;
    back.m_pSceneGraph = &scene_;
    Load(back, bytes);
    EXPECT_EQ(back.m_graphObjList.GetCount(), 100000);
    // The same chain cut before its end: every cell read so far is freed.
    EXPECT_THROW(Load(back, Bytes(bytes.begin(), bytes.end() - 20)), CArchiveException);
    EXPECT_EQ(back.m_graphObjList.GetCount(), 0);
}

TEST_F(DocumentStreamTest, StoredViewRecordRoundTrip) {
    // Length 300 is past 254, so the name needs the longer length prefix: 3 bytes instead of 1.
    for (size_t length : {size_t{0}, size_t{300}}) {
        FKalvexSavedView view;
        view.SetName(std::string(length, 'v'));
        view.SetCamera(1, 2, 3, 4, 5, 6, 7, 8, 9, kViewCrossSection, 10, 11, 12, 1);
        view.SetCrossSection(0, 1, 0, 0, 2, 3, 4, -1, 0.5f, 6);
        // Round-tripping must keep the creation time and the view type, while the flag set through
        // SetCrossSection reads back as 0.
        view.m_timeCreated = 1234567890;
        const Bytes bytes = RecordOf(&view);
        // name + 96 bytes + user name + 4
        EXPECT_EQ(bytes.size(),
                  (length < 255 ? 1 : 3) + length + 96 + 1 + view.m_strUserName.size() + 4);
        FKalvexSavedView back;
        CMemoryStream stream(bytes);
        CArchive ar(&stream, CArchive::load);
        back.Serialize(ar);
        EXPECT_EQ(RecordOf(&back), bytes);
        EXPECT_EQ(back.m_nViewType, kViewCrossSection);
        EXPECT_EQ(back.m_bCrossSection, 0);
        EXPECT_EQ(back.m_timeCreated, 1234567890);
    }
}

// The source view is built under the user name bob and the receiver under carol; CopyFrom must
// take name, camera and plane from the source but keep the receiver's user name and creation time.
TEST_F(DocumentStreamTest, CopyFromKeepsTheReceiversUserAndTime) {
    g_strUserName = "bob";
    FKalvexSavedView other;
    other.SetName("top");
    other.SetCamera(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 0, 0, 0);
    other.SetCrossSection(1, 0, 0, 1, 0, 0, 0, 1, 0, 0);
    g_strUserName = "carol";
    FKalvexSavedView mine;
    mine.m_timeCreated = 42;
    mine.CopyFrom(other);
    EXPECT_EQ(mine.GetName(), "top");
    EXPECT_EQ(mine.m_fDistance, 6);
    EXPECT_EQ(mine.m_bCrossSection, 1);
    EXPECT_EQ(mine.GetUserName(), "carol");
    EXPECT_EQ(mine.m_timeCreated, 42);
}

} // namespace
