#include "scenegraph/tests/unit/MeshTestSupport.h"

#include "scenegraph/nodes/ZelAssembly.h"
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"
#include "scenegraph/elements/ZelPointSet.h"
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

const float kTri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const float kTri2[9] = {1, 0, 0, 1, 1, 0, 0, 1, 0};

class PartTest : public ElementTest {};

void AddMesh(ZelPart& part, std::initializer_list<const float*> triangles) {
    part.BeginTriMesh();
    for (const float* t : triangles)
        part.AddTriangle3P(t);
    part.EndTriMesh();
}

void AddLine(ZelPart& part, int points) {
    part.BeginPolyLine();
    for (int i = 0; i < points; ++i) {
        const float p[3] = {static_cast<float>(i), 0, 0};
        part.AddPolyLinePoint(p);
    }
    part.EndPolyLine();
}

TEST_F(PartTest, BuildingKeepsOnlyElementsWithGeometry) {
    ZelPart part;
    const float degenerate[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    struct Step {
        const char* what;
        std::function<void()> run;
        int elements;
    };
    const Step steps[] = {
        {"empty mesh", [&] { AddMesh(part, {}); }, 0},
        {"only dropped triangles", [&] { AddMesh(part, {degenerate}); }, 0},
        {"a mesh",
         [&] {
             AddMesh(part, {kTri, kTri2});
         },
         1},
        {"one-point polyline", [&] { AddLine(part, 1); }, 1},
        {"two-point polyline", [&] { AddLine(part, 2); }, 2},
        {"empty point set",
         [&] {
             part.BeginPointSet();
             part.EndPointSet();
         },
         2},
        {"a point set",
         [&] {
             part.BeginPointSet();
             part.AddPointSetPoint(kTri);
             part.EndPointSet();
         },
         3},
    };
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(part.Elements().GetCount(), s.elements) << s.what;
        EXPECT_FALSE(part.IsBuilding()) << s.what;
    }
}

TEST_F(PartTest, BeginIsIgnoredWhileAnotherKindIsBuilt) {
    ZelPart part;
    part.BeginPolyLine();
    ZelBasicElement* line = part.UnderConstruction();
    part.BeginTriMesh();
    EXPECT_EQ(part.UnderConstruction(), line);
    EXPECT_EQ(part.buildingMesh, 0);
    part.EndTriMesh(); // its own flag is clear: only clears it
    EXPECT_EQ(part.UnderConstruction(), line);
    part.AddPolyLinePoint(kTri);
    part.AddPolyLinePoint(kTri + 3);
    part.EndPolyLine();
    EXPECT_EQ(part.Elements().GetCount(), 1);
}

TEST_F(PartTest, NewElementsStartFromThePartsSettings) {
    ZelPart part;
    part.shadeMode = ZelTriangleMesh;
    part.externalColor[0] = 0.25f;
    part.sectionOn = 1;
    part.BeginTriMesh();
    auto* mesh = part.UnderConstruction();
    EXPECT_EQ(mesh->shadeMode, 3);
    EXPECT_EQ(mesh->externalColor[0], 0.25f);
    EXPECT_EQ(mesh->sectionOn, 0); // the section reaches it with the next switch
    part.AddTriangle3P(kTri);
    part.EndTriMesh();
    part.BeginPolyLine();
    EXPECT_EQ(part.UnderConstruction()->shadeMode, 1); // polylines keep their own default
    EXPECT_EQ(part.UnderConstruction()->externalColor[0], 0.25f);
    part.EndPolyLine();
}

TEST_F(PartTest, InstanceSettingsReachThePartAndItsElements) {
    auto* part = new ZelPart;
    AddMesh(*part, {kTri});
    ZelPartInstance inst;
    inst.SetPart(part);
    auto* mesh = static_cast<ZelBasicElement*>(part->Elements().GetHead());

    inst.SetShadeMode(ZelTriangleMesh);
    EXPECT_EQ(mesh->shadeMode, 3);
    EXPECT_EQ(inst.GetShadeMode(), 3);
    EXPECT_FLOAT_EQ(mesh->transparency, 0.99f); // a new part hands 0.99 on

    inst.SetTransparency(1.5f);
    EXPECT_FLOAT_EQ(inst.GetTransparency(), 0.99f);
    inst.SetTransparency(1.0f);
    EXPECT_FLOAT_EQ(inst.GetTransparency(), 1.0f);
    EXPECT_FLOAT_EQ(mesh->transparency, 1.0f);

    inst.SetEdgeColor(0.1f, 0.2f, 0.3f);
    float r = 0, g = 0, b = 0;
    inst.GetEdgeColor(&r, &g, &b);
    EXPECT_EQ(mesh->edgeColor[2], 0.3f);
    EXPECT_EQ(b, 0.3f);

    inst.EnableCrossSection(1);
    EXPECT_EQ(mesh->sectionOn, 1);
    EXPECT_EQ(inst.sectionFlag, 1);
}

// The instance hands the tolerance and the angle to every element, also when a call repeats
// the value and only the elements added since lack it; a coarser tolerance re-welds the meshes,
// which get their normals again with the next mesh that ends.
TEST_F(PartTest, ToleranceAndAngleReachElementsAddedSinceTheLastCall) {
    auto* part = new ZelPart;
    ZelPartInstance inst;
    inst.SetPart(part);
    auto element = [&](int i) {
        POSITION pos = part->Elements().FindIndex(i);
        return static_cast<ZelBasicElement*>(part->Elements().GetAt(pos));
    };
    auto mesh = [&](int i) { return static_cast<ZelTriMesh*>(element(i)); };
    const float far[9] = {5, 5, 0, 6, 5, 0, 5, 6, 0};
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<float> tolerances; // of elements 0, 1, ...
    };
    const Step steps[] = {
        {"a line", [&] { AddLine(*part, 2); }, {zelPointTolerance}},
        {"the tolerance", [&] { inst.SetPointTolerance(1e-16f); }, {1e-16f}},
        {"a second line, the same tolerance again",
         [&] {
             AddLine(*part, 3);
             inst.SetPointTolerance(1e-16f);
             inst.SetPointTolerance(1e-16f);
         },
         {1e-16f, 1e-16f}},
        {"a mesh takes the part's tolerance at its start",
         [&] {
             AddMesh(*part, {kTri, far});
         },
         {1e-16f, 1e-16f, 1e-16f}},
        {"a coarser tolerance reaches every element",
         [&] { inst.SetPointTolerance(0.5f); },
         {0.5f, 0.5f, 0.5f}},
        {"a third line, then the value again",
         [&] {
             AddLine(*part, 2);
             inst.SetPointTolerance(0.5f);
         },
         {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Step& s : steps) {
        s.run();
        ASSERT_EQ(part->Elements().GetCount(), static_cast<int>(s.tolerances.size())) << s.what;
        for (size_t i = 0; i < s.tolerances.size(); ++i)
            EXPECT_EQ(element(static_cast<int>(i))->pointTolerance, s.tolerances[i])
                << s.what << ", element " << i;
    }
    // The re-weld left the mesh without normals for its angle; the next mesh's end gives them.
    EXPECT_FALSE(mesh(2)->NormalsValidFor(part->thresholdAngle));
    AddMesh(*part, {kTri2});
    EXPECT_TRUE(mesh(2)->NormalsValidFor(part->thresholdAngle));
    EXPECT_TRUE(mesh(4)->NormalsValidFor(part->thresholdAngle));

    inst.SetThresholdAngle(30.0f);
    AddMesh(*part, {kTri});
    for (int i : {2, 4, 5}) {
        EXPECT_EQ(mesh(i)->thresholdAngle, 30.0f) << i;
        EXPECT_TRUE(mesh(i)->NormalsValidFor(30.0f)) << i;
    }
}

TEST_F(PartTest, NeutralAnswersWithoutAPart) {
    ZelPartInstance inst;
    float r = 7;
    inst.GetExternalColor(&r, &r, &r);
    EXPECT_EQ(r, 7);
    EXPECT_FLOAT_EQ(inst.GetTransparency(), 0.901f);
    EXPECT_EQ(inst.GetPointTolerance(), 0.0f);
    EXPECT_EQ(inst.GetThresholdAngle(), 0.0f);
    EXPECT_EQ(inst.GetVolumePrecision(), 0.0f);
    EXPECT_TRUE(inst.GetBoundBox(ZelTransform()).IsEmpty());
}

TEST_F(PartTest, CachedVolumeIsForgottenWhenTheGeometryChanges) {
    auto* part = new ZelPart;
    ZelPartInstance inst;
    inst.SetPart(part);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool forgotten;
    };
    const Case cases[] = {
        {"a mesh added", [&] { AddMesh(*part, {kTri}); }, true},
        {"a polyline added", [&] { AddLine(*part, 2); }, true},
        {"scaled", [&] { inst.Scale(2, 2, 2); }, true},
        {"precision within 0.001", [&] { inst.SetVolumePrecision(1.0005f); }, false},
        {"precision changed", [&] { inst.SetVolumePrecision(2.0f); }, true},
    };
    for (const Case& c : cases) {
        part->cachedVolume = 5.0;
        c.change();
        EXPECT_EQ(part->cachedVolume == 0.0, c.forgotten) << c.what;
    }
}

TEST_F(PartTest, BoundBoxStartsFromTheFirstElementWithOne) {
    ZelPart part;
    EXPECT_TRUE(part.GetBoundBox(ZelTransform()).IsEmpty());
    AddMesh(part, {kTri});
    ZelTransform t;
    t.Translate(10, 0, 0);
    const ZelBoundBox b = part.GetBoundBox(t);
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_FLOAT_EQ(b.xmin, 10);
    EXPECT_FLOAT_EQ(b.xmax, 11);
    EXPECT_FLOAT_EQ(part.box.xmax, 11); // also stored
}

TEST_F(PartTest, SharedPartLivesAsLongAsAnInstanceHoldsIt) {
    ZelAssembly root;
    auto* part = new ZelPart;
    AddMesh(*part, {kTri, kTri2});
    auto* a = new ZelPartInstance;
    auto* b = new ZelPartInstance;
    a->id = 1;
    b->id = 2;
    a->SetPart(part);
    b->SetPart(part);
    b->nodeTransform.Translate(5, 0, 0);
    root.AddChild(a);
    root.AddChild(b);
    EXPECT_EQ(part->useCount, 2);
    // Both instances see the same geometry, each in its own place.
    EXPECT_FLOAT_EQ(a->GetBoundBox(ZelTransform()).xmax, 1);
    EXPECT_FLOAT_EQ(b->GetBoundBox(ZelTransform()).xmax, 6);
    a->Scale(2, 2, 2);
    EXPECT_FLOAT_EQ(b->GetBoundBox(ZelTransform()).xmax, 7);
    EXPECT_DOUBLE_EQ(root.GetSurfaceArea(), 2 * part->GetSurfaceArea());

    root.RemoveById(1);
    EXPECT_EQ(part->useCount, 1);
    EXPECT_EQ(root.FindPart(0), part);
    root.RemoveById(2); // the last holder deletes it (ASan sees a leak or a double free)
    EXPECT_EQ(root.FirstChild(), 0);
}

TEST_F(PartTest, GeometryOfASharedPartIsCountedOnce) {
    ZelAssembly root;
    auto* part = new ZelPart;
    AddMesh(*part, {kTri});
    for (int i = 0; i < 3; ++i) {
        auto* inst = new ZelPartInstance;
        inst->SetPart(part);
        root.AddChild(inst);
    }
    root.ResetMarks();
    EXPECT_EQ(root.GeometrySize(), part->GeometrySize());
    root.ResetMarks();
    EXPECT_EQ(root.GeometrySize(), part->GeometrySize());
}

std::vector<uint8_t> Save(CObject* ob) {
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    ar.WriteObject(ob);
    return stream.Bytes();
}

TEST_F(PartTest, SharedPartIsStoredOnceAndUseCountsComeFromTheHolders) {
    auto root = std::make_unique<ZelAssembly>();
    auto* part = new ZelPart;
    AddMesh(*part, {kTri, kTri2});
    AddLine(*part, 3);
    part->shadeMode = ZelHiddenLines;
    for (int i = 0; i < 3; ++i) {
        auto* inst = new ZelPartInstance;
        inst->SetPart(part);
        root->AddChild(inst);
    }
    // A count that does not match the holders is not believed on loading.
    part->useCount = 1;
    const auto bytes = Save(root.get());
    part->useCount = 3;

    CMemoryStream stream(bytes);
    CArchive ar(&stream, CArchive::load);
    std::unique_ptr<ZelAssembly> loaded(ar.ReadObjectAs<ZelAssembly>());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->FirstChild(), 1);
    auto* i1 = static_cast<ZelPartInstance*>(loaded->NextChild());
    auto* i2 = static_cast<ZelPartInstance*>(loaded->NextChild());
    auto* i3 = static_cast<ZelPartInstance*>(loaded->NextChild());
    ASSERT_TRUE(i1 && i2 && i3);
    EXPECT_EQ(i1->GetPart(), i2->GetPart());
    EXPECT_EQ(i1->GetPart(), i3->GetPart());
    EXPECT_EQ(i1->GetPart()->useCount, 3);
    EXPECT_EQ(i1->GetPart()->shadeMode, 4);
    EXPECT_EQ(i1->GetPart()->Elements().GetCount(), 2);
    int counter = 0;
    loaded->RenumberIds(counter);
    EXPECT_EQ(loaded->RemoveById(i1->id), 2);
    EXPECT_EQ(i2->GetPart()->useCount, 2);
}

TEST_F(PartTest, DamagedPartRecordsEndInTheArchivesError) {
    auto* part = new ZelPart;
    AddMesh(*part, {kTri});
    ZelPartInstance inst;
    inst.SetPart(part);
    const auto bytes = Save(&inst);
    for (size_t n = 0; n < bytes.size(); n += 13) {
        CMemoryStream stream(
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        CArchive ar(&stream, CArchive::load);
        EXPECT_THROW(delete ar.ReadObjectAs<ZelPartInstance>(), CArchiveException) << n;
    }
}

} // namespace
