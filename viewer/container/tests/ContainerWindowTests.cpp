// kalvex-container with real servers under the X server: two objects made from real drawings,
// saved into one compound file that python3-olefile reads, opened again with their pictures,
// one activated in place and deactivated, and its server killed while the container goes on.
#include "viewer/container/ContainerWindow.h"

#include "platform/archive/CompoundFile.h"
#include "testsupport/ProgramRun.h"
#include "testsupport/RegistryTestDir.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

const std::string kDrawings = KX_CAD_FIXTURES;

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Pixels that are not the white paper of a picture.
int ModelPixels(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QColor c = picture.pixelColor(x, y);
            count += c.red() < 200 || c.green() < 200 || c.blue() < 200;
        }
    return count;
}

// The X windows directly inside `window` and the size of the first one.
int ChildWindows(WId window, QSize* firstSize) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return -1;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
        connection, xcb_query_tree(connection, static_cast<xcb_window_t>(window)), nullptr);
    if (!tree)
        return -1;
    const int count = xcb_query_tree_children_length(tree);
    if (count > 0) {
        const xcb_window_t child = xcb_query_tree_children(tree)[0];
        if (xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child), nullptr)) {
            *firstSize = QSize(geometry->width, geometry->height);
            free(geometry);
        }
    }
    free(tree);
    return count;
}

class ContainerTest : public RegistryDirFixture {
protected:
    void SetUp() override {
        RegistryDirFixture::SetUp();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kNodara}), 0);
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kBin + "/Translators/libdrafton.so"}),
                  0);
        // Two real drawings as Kalvex documents, the way a user makes them.
        const std::string folder = root_ + "/documents";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(RunProgram({"/bin/sh", "-c",
                              "cd \"$0\" && \"$1\" /CONVERT \"$2\" \"$3\" >/dev/null 2>&1", folder,
                              kBin + "/kalvex", kDrawings + "/dxf/AC1015_ezdxf_torus_r2000.dxf",
                              kDrawings + "/dxf/R12nohdr_assimp_PinkEggFromLW.dxf"}),
                  0);
        torus_ = folder + "/AC1015_ezdxf_torus_r2000.qmx";
        egg_ = folder + "/R12nohdr_assimp_PinkEggFromLW.qmx";
    }

    // The python3-olefile check of `path` against each object's bytes.
    int CheckWithOlefile(const std::string& path, const ContainerDocument& document) {
        std::vector<std::string> args = {KX_PYTHON, KX_CONTAINER_CHECK, path};
        for (size_t i = 0; i < document.Objects().size(); ++i) {
            const std::string expected = root_ + "/expected" + std::to_string(i + 1);
            WriteFile(expected, document.Objects()[i]->Bytes());
            args.push_back(expected);
        }
        return RunProgram(args);
    }

    std::string torus_, egg_;
};

TEST_F(ContainerTest, TwoObjectsAreSavedOpenedAgainEditedInPlaceAndOutliveTheirServers) {
    const std::string file = root_ + "/two objects.kxc";
    std::vector<QImage> pictures;
    {
        ContainerWindow window(QString::fromStdString(kBin + "/kalvex"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.InsertObjectFromFile(torus_));
        ASSERT_TRUE(window.InsertObjectFromFile(egg_));
        const auto& objects = window.Document().Objects();
        ASSERT_EQ(objects.size(), 2u);
        for (const auto& object : objects) {
            ASSERT_EQ(object->Picture().size(),
                      QSize(ContainerWindow::kSite, ContainerWindow::kSite));
            EXPECT_GT(ModelPixels(object->Picture()), 200);
            pictures.push_back(object->Picture());
        }
        ASSERT_TRUE(window.SaveFile(file));
        // Loaded and saved without a change, each object is the document it was made from.
        EXPECT_EQ(objects[0]->Bytes(), ReadFile(torus_));
        EXPECT_EQ(objects[1]->Bytes(), ReadFile(egg_));
        EXPECT_EQ(CheckWithOlefile(file, window.Document()), 0);
    }

    ContainerWindow window(QString::fromStdString(kBin + "/kalvex"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.OpenFile(file));
    const auto& objects = window.Document().Objects();
    ASSERT_EQ(objects.size(), 2u);
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_FALSE(objects[i]->IsRunning()); // the pictures come from the file
        EXPECT_EQ(objects[i]->Picture(), pictures[i]);
    }

    // In place: the server's frame becomes a native child filling the object's window.
    ASSERT_TRUE(window.ActivateObject(1));
    EXPECT_TRUE(objects[1]->IsActive());
    QWidget* site = window.SiteWindow(1);
    QSize frameSize;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ChildWindows(site->winId(), &frameSize) == 1; }, 10000));
    EXPECT_EQ(frameSize, QSize(ContainerWindow::kSite, ContainerWindow::kSite));

    window.DeactivateObject(1);
    EXPECT_FALSE(objects[1]->IsActive());
    EXPECT_TRUE(objects[1]->IsRunning());
    // The server's Changed: contents and picture taken again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.IsModified(); }, 10000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ChildWindows(site->winId(), &frameSize) == 0; }, 5000));
    const std::string saved = objects[1]->Bytes();
    const QImage shown = objects[1]->Picture();
    EXPECT_GT(ModelPixels(shown), 200);

    // A server that dies takes nothing with it.
    ASSERT_EQ(::kill(static_cast<pid_t>(objects[1]->ServerPid()), SIGKILL), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !objects[1]->IsRunning(); }, 5000));
    EXPECT_EQ(objects[1]->Bytes(), saved);
    EXPECT_EQ(objects[1]->Picture(), shown);
    ASSERT_TRUE(window.SaveFile(file));
    EXPECT_EQ(CheckWithOlefile(file, window.Document()), 0);
    // The next activation starts a new server from the kept contents.
    ASSERT_TRUE(window.ActivateObject(1));
    EXPECT_TRUE(objects[1]->IsRunning());
    window.DeactivateObject(1);
}

TEST(ContainerDocumentFile, AFileThatCannotBeReadWholeChangesNothing) {
    const std::string folder = std::filesystem::temp_directory_path() / "kx-container-XXXXXX";
    std::string pattern = folder;
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    struct Case {
        const char* name;
        std::vector<kx::CompoundStream> streams; // empty: not a compound file at all
    };
    const Case cases[] = {
        {"not a compound file", {}},
        {"an object without its contents", {{"Obj1/Contents", "x"}, {"Obj2/Picture", "y"}}},
    };
    for (const Case& c : cases) {
        const std::string path = pattern + "/file.kxc";
        std::string file, error;
        if (c.streams.empty())
            file = "not a compound file";
        else
            ASSERT_TRUE(kx::MakeCompoundFile(c.streams, &file, &error)) << error;
        WriteFile(path, file);
        ContainerDocument document("/nonexistent/kalvex");
        document.Add("kept bytes");
        EXPECT_FALSE(document.Open(path, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        ASSERT_EQ(document.Objects().size(), 1u) << c.name;
        EXPECT_EQ(document.Objects()[0]->Bytes(), "kept bytes") << c.name;
    }
    std::filesystem::remove_all(pattern);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
