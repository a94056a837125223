// The exchange translator through the viewer's batch conversion with the real scene graph: a
// STEP assembly converted to .qmx reads back with the assembly tree it was imported with, and
// a damaged file is logged and writes nothing.
#include "integration/HostTestSupport.h"

#include "viewer/document/BatchConversion.h"
#include "viewer/document/QmxFile.h"
#include "viewer/document/TranslatorCatalog.h"
#include "viewer/document/TranslatorReadAhead.h"

#include <map>
#include <vector>

namespace {

class TrelixConversionTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kTrelix}), 0);
    }

    // Below `node`: the assembly names and the instance names, each with its count.
    void Collect(LONG node, std::map<std::string, int>& assemblies,
                 std::map<std::string, int>& instances, int depth = 0) {
        ASSERT_LT(depth, 20);
        // The scene graph keeps one child cursor per node: the children first, then below them.
        std::vector<LONG> children;
        LONG child = -1, err = 0;
        for (HRESULT hr = sg_->GetFirstChild(node, &child, &err); SUCCEEDED(hr) && child > 0;
             hr = sg_->GetNextChild(node, &child, &err))
            children.push_back(child);
        for (LONG c : children) {
            LONG type = -1;
            sg_->GetNodeType(c, &type, &err);
            BSTR name = nullptr;
            sg_->GetNodeName(c, &name, &err);
            const std::string text = kx::BstrToUtf8(name);
            SysFreeString(name);
            if (type == ZelPartInstanceNode) {
                ++instances[text];
            } else {
                ++assemblies[text];
                Collect(c, assemblies, instances, depth + 1);
            }
        }
    }
};

TEST_F(TrelixConversionTest, StepAssemblyReadsBackWithItsTree) {
    fs::copy_file(kCad3d / "step/pythonocc_as1-oc-214.stp", work_ / "as1.stp");
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "as1.stp"}), 0);
    ASSERT_TRUE(fs::exists(work_ / "as1.qmx"));
    sg_->ResetSceneGraph();
    CMyKalvexDoc doc;
    std::string error;
    ASSERT_TRUE(OpenQmxFile(doc, (work_ / "as1.qmx").string(), &error)) << error;
    LONG root = 0;
    sg_->GetIdRoot(&root);
    std::map<std::string, int> assemblies, instances;
    Collect(root, assemblies, instances);
    const std::map<std::string, int> wantAssemblies = {{"as1.stp", 1},
                                                       {"as1", 1},
                                                       {"l-bracket-assembly", 2},
                                                       {"nut-bolt-assembly", 6},
                                                       {"rod-assembly", 1}};
    const std::map<std::string, int> wantInstances = {
        {"bolt", 6}, {"nut", 8}, {"l-bracket", 2}, {"plate", 1}, {"rod", 1}};
    EXPECT_EQ(assemblies, wantAssemblies);
    EXPECT_EQ(instances, wantInstances);
    // The geometry came back too: the plate has its faces.
    LONG plate = -1, err = 0;
    BSTR name = SysAllocString(u"plate");
    sg_->GetNodeIDFromName(root, name, &plate, &err);
    SysFreeString(name);
    ASSERT_GT(plate, 0);
    DOUBLE area = 0;
    sg_->GetSurfaceArea(plate, &area, &err);
    EXPECT_GT(area, 100.0);
}

// The file the viewer opens at start is read while its window is built: the registered
// translator takes the read ahead, and the import that follows builds the same tree from it.
TEST_F(TrelixConversionTest, FileReadAheadImportsWithItsTree) {
    const std::string file = (work_ / "as1.stp").string();
    fs::copy_file(kCad3d / "step/pythonocc_as1-oc-214.stp", file);
    kx::ComHolder<IUnknown> ahead(StartReadingAhead(file));
    ASSERT_TRUE(ahead);
    CMyKalvexDoc doc;
    EXPECT_EQ(doc.ImportFileQuiet(file), kImportDone);
    ahead.reset();
    LONG root = 0;
    sg_->GetIdRoot(&root);
    std::map<std::string, int> assemblies, instances;
    Collect(root, assemblies, instances);
    const std::map<std::string, int> wantInstances = {
        {"bolt", 6}, {"nut", 8}, {"l-bracket", 2}, {"plate", 1}, {"rod", 1}};
    EXPECT_EQ(assemblies.count("as1.stp"), 1u);
    EXPECT_EQ(instances, wantInstances);
}

TEST_F(TrelixConversionTest, TruncatedStepIsLoggedAndWritesNothing) {
    {
        std::ifstream in(kCad3d / "step/pythonocc_as1-oc-214.stp", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(work_ / "cut.stp", std::ios::binary) << text.substr(0, 4000);
    }
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "cut.stp"}), 1);
    EXPECT_FALSE(fs::exists(work_ / "cut.qmx"));
}

} // namespace
namespace {

// The parts reach the scene graph with their faces (it takes geometry only for a part an
// instance in the tree holds).
TEST_F(TrelixConversionTest, ImportedPartsHaveTheirFaces) {
    IKalvexImport* translator = nullptr;
    ASSERT_EQ(CreateTranslator("{464A61FD-5BF4-438A-8A93-349826DF5AE4}", &translator),
              TranslatorCreation::kCreated);
    LONG err = 0, node = -1;
    translator->SetQuietMode(1, &err);
    kx::BstrHolder file(kx::BstrFromUtf8((kCad3d / "step/pythonocc_as1-oc-214.stp").string()));
    ASSERT_EQ(translator->Import(file.get(), &node, &err), S_OK);
    translator->Release();
    LONG plate = -1;
    BSTR name = SysAllocString(u"plate");
    sg_->GetNodeIDFromName(node, name, &plate, &err);
    SysFreeString(name);
    ASSERT_GT(plate, 0);
    DOUBLE area = 0;
    sg_->GetSurfaceArea(plate, &area, &err);
    EXPECT_GT(area, 100.0);
}

} // namespace
