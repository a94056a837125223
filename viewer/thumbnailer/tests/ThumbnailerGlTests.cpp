// kalvex-thumbnailer as a file manager runs it: a registry with the scene graph and both
// translators registered, no display, real files. A preview is a PNG of the asked size whose
// model fills a good part of it and lies wholly inside it; a file that cannot be shown leaves no
// PNG behind, and an earlier one at the target stays as it was.
#include "testsupport/ProgramRun.h"
#include "testsupport/RegistryTestDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

const std::string kCad = KX_CAD_FIXTURES;
const std::string kCad3d = KX_CAD3D_FIXTURES;
const std::string kThumbnailer = kBin + "/kalvex-thumbnailer";
// The preview's background, as the program draws it.
const QColor kBackground(56, 59, 64);

bool IsBackground(QRgb pixel) {
    const QColor c(pixel);
    return std::abs(c.red() - kBackground.red()) <= 2 &&
           std::abs(c.green() - kBackground.green()) <= 2 &&
           std::abs(c.blue() - kBackground.blue()) <= 2;
}

// The box of the pixels that are not background, and how many there are.
struct ModelPixels {
    int count = 0;
    QRect box;
};

ModelPixels FindModel(const QImage& picture) {
    ModelPixels model;
    int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!IsBackground(picture.pixel(x, y))) {
                ++model.count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right >= 0)
        model.box = QRect(QPoint(left, top), QPoint(right, bottom));
    return model;
}

class ThumbnailerTest : public RegistryDirFixture {
protected:
    void SetUp() override {
        RegistryDirFixture::SetUp();
        for (const char* library :
             {"libnodara.so", "Translators/libdrafton.so", "Translators/libtrelix.so"})
            ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kBin + "/" + library}), 0)
                << library;
        out_ = root_ + "/out.png";
    }

    std::optional<ScopedEnv> noX_{std::in_place, "DISPLAY", nullptr};
    std::optional<ScopedEnv> noWayland_{std::in_place, "WAYLAND_DISPLAY", nullptr};
    std::string out_;
};

struct PreviewCase {
    const char* name;
    std::string file;
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.name;
}

class ThumbnailerPreviewTest : public ThumbnailerTest,
                               public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(ThumbnailerPreviewTest, WritesAFittedSquarePreview) {
    // The picture is what is judged here, not the default time budget, which a loaded machine
    // running the tests side by side can spend before the picture is made.
    ASSERT_EQ(RunProgram({kThumbnailer, "-s", "256", "-t", "120", GetParam().file, out_}), 0);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(out_), "PNG"));
    EXPECT_EQ(picture.size(), QSize(256, 256));
    const ModelPixels model = FindModel(picture);
    // Not blank: a drawing of thin lines still colours a few hundred pixels.
    EXPECT_GT(model.count, 200);
    // Fitted: the model spans much of the square on its longer side, and touches no edge.
    EXPECT_GE(std::max(model.box.width(), model.box.height()), 128)
        << model.box.width() << " x " << model.box.height();
    EXPECT_TRUE(QRect(1, 1, 254, 254).contains(model.box))
        << model.box.x() << "," << model.box.y() << " " << model.box.width() << " x "
        << model.box.height();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ThumbnailerPreviewTest,
    ::testing::Values(PreviewCase{"FlatDxf", kCad + "/dxf/AC1009_libredwg_example_r12.dxf"},
                      PreviewCase{"SolidsDxf", kCad + "/dxf/AC1024_ezdxf_3dsolids.dxf"},
                      PreviewCase{"Dwg", kCad + "/dwg/AC1015_libredwg_example_2000.dwg"},
                      PreviewCase{"Sat", kCad + "/sat/v700_ezdxf_cube777.sat"},
                      PreviewCase{"Qmx", std::string(KX_QMX_FIXTURES) + "/cube777.qmx"},
                      PreviewCase{"Step", kCad3d + "/step/cadquery_red_cube_blue_cylinder.step"},
                      PreviewCase{"Stl", kCad3d + "/stl/trimesh_20mm-xyz-cube.stl"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a refused file leaves: an exit code and the target as it was.
struct RefusalCase {
    const char* name;
    std::string content; // written as the source file; empty: no file at all
    const char* fileName;
    std::vector<std::string> switches;
    int exitCode;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ThumbnailerRefusalTest : public ThumbnailerTest,
                               public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ThumbnailerRefusalTest, LeavesNoPreview) {
    const RefusalCase& c = GetParam();
    const std::string source = root_ + "/" + c.fileName;
    if (!c.content.empty())
        std::ofstream(source, std::ios::binary) << c.content;
    std::vector<std::string> args{kThumbnailer};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.push_back(source);
    args.push_back(out_);
    EXPECT_EQ(RunProgram(args), c.exitCode);
    EXPECT_FALSE(std::filesystem::exists(out_));

    // An earlier preview at the target is kept.
    std::ofstream(out_, std::ios::binary) << "earlier";
    EXPECT_EQ(RunProgram(args), c.exitCode);
    EXPECT_EQ(ReadFile(out_), "earlier");
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        EXPECT_EQ(entry.path().string().find("out.png."), std::string::npos)
            << "a temporary is left: " << entry.path();
}

// A DXF cut off inside its entities.
std::string TruncatedDxf() {
    const std::string whole = ReadFile(kCad + "/dxf/AC1009_libredwg_example_r12.dxf");
    return whole.substr(0, whole.size() / 3);
}

// A document cut off after its first bytes.
std::string TruncatedQmx() {
    const std::string whole = ReadFile(std::string(KX_QMX_FIXTURES) + "/cube777.qmx");
    return whole.substr(0, whole.size() / 2);
}

// One line in a block inserted 32767 x 32767 times: a small file that takes the reader far longer
// than a second.
const char* const kHugeMinsert =
    "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n30\n0\n"
    "70\n32767\n71\n32767\n44\n2\n45\n2\n0\nENDSEC\n0\nEOF\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ThumbnailerRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingFile", "", "missing.dxf", {"-s", "256"}, 2},
        RefusalCase{"NotADrawing", "not a drawing\n", "text.dxf", {"-s", "256"}, 2},
        RefusalCase{"TruncatedDxf", TruncatedDxf(), "cut.dxf", {"-s", "256"}, 2},
        RefusalCase{"TruncatedQmx", TruncatedQmx(), "cut.qmx", {"-s", "256"}, 2},
        RefusalCase{"GarbageStep", "ISO-10303-21;\nHEADER;\x01\x02", "bad.step", {"-s", "256"}, 2},
        RefusalCase{"UnknownKind", "anything\n", "file.xyz", {"-s", "256"}, 2},
        RefusalCase{"OutOfTime", kHugeMinsert, "minsert.dxf", {"-s", "256", "-t", "1"}, 4},
        RefusalCase{"SizeNotANumber", "", "missing.dxf", {"-s", "big"}, 1},
        RefusalCase{"ZeroBudget", "", "missing.dxf", {"-t", "0"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
