// The node menus of the Model page and of a view's part instance: their texts and states built
// without showing them, the commands over the selected node rows, the dialogs' limits, the
// area and volume texts and the Set Transparency window.
#include "viewer/app/tests/ExplorerTestSupport.h"

#include "viewer/app/dialogs/CSetTransparencyDlg.h"
#include "viewer/app/explorer/ModelTreePopup.h"
#include "viewer/app/popups/PartCommands.h"
#include "viewer/app/dialogs/PartDialogs.h"
#include "viewer/app/popups/PartInstanceCommands.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/app/popups/PartMenus.h"
#include "interfaces/SceneGraphCodes.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

#include <cmath>
#include <deque>

namespace {

// Answers the part commands' questions with preset values, where nullopt acts as a cancelled
// dialog. Every text they show is recorded in `shown`.
class ScriptedPartPrompts : public PartCommandPrompts {
public:
    std::optional<QColor> AskColor() override { return colour; }
    // Rotation and translation both read `triple`.
    std::optional<std::array<double, 3>> AskRotation() override { return triple; }
    std::optional<std::array<double, 3>> AskTranslation() override { return triple; }
    std::optional<float> AskScale() override { return scale; }
    void ShowInformation(const std::string& text) override { shown.push_back(text); }
    void ShowProperties(const QString& text) override { shown.push_back(text.toStdString()); }

    std::optional<QColor> colour;
    std::optional<std::array<double, 3>> triple;
    std::optional<float> scale;
    std::vector<std::string> shown;
};

// Builds assembly A holding part instances P0 to P2, plus one note. The calls log is cleared
// afterwards, so each test sees only its own calls. TearDown removes the prompts before the base
// teardown.
class PartCommandTest : public ExplorerFixture {
protected:
    void SetUp() override {
        ExplorerFixture::SetUp();
        SetPartCommandPrompts(&prompts_);
        a_ = scene_.Add(ZelAssemblyNode, 0, "A");
        for (int i = 0; i < 3; ++i)
            parts_.push_back(scene_.Add(ZelPartInstanceNode, a_, "P" + std::to_string(i)));
        note_ = scene_.AddNote("n");
        page_->RebuildTree();
        scene_.calls.clear();
    }
    void TearDown() override {
        SetPartCommandPrompts(nullptr);
        ExplorerFixture::TearDown();
    }
    // The caller owns the built menu. The notes root gets none (null).
    std::unique_ptr<QMenu> MenuOf(QTreeWidgetItem* row) {
        return std::unique_ptr<QMenu>(page_->Popup()->BuildMenu(row));
    }

    ScriptedPartPrompts prompts_;
    int a_ = 0, note_ = 0;
    std::vector<int> parts_;
};

// A part whose surfaces are hidden offers to enable them. With g_bCrossSection at 0, the
// cross-section item is shown but disabled. A part and an assembly each lack the other's
// kind-specific items.
TEST_F(PartCommandTest, NodeMenusByKindAndStatus) {
    scene_.nodes[parts_[0]].surface = 0;
    g_bCrossSection = 0;
    auto part = MenuOf(Row(parts_[0]));
    ASSERT_TRUE(part);
    EXPECT_EQ(FindMenuAction(part.get(), 33098)->text(), "Enable Surface");
    EXPECT_EQ(FindMenuAction(part.get(), 33097)->text(), "Enable Wire Frame");
    EXPECT_EQ(FindMenuAction(part.get(), 33094)->text(), "Disable Cross-Section");
    EXPECT_FALSE(FindMenuAction(part.get(), 33094)->isEnabled());
    EXPECT_NE(FindMenuAction(part.get(), 33117), nullptr);
    EXPECT_EQ(FindMenuAction(part.get(), 33015), nullptr);

    auto assembly = MenuOf(Row(a_));
    ASSERT_TRUE(assembly);
    EXPECT_EQ(FindMenuAction(assembly.get(), 33015)->text(), "Add Assembly Node");
    EXPECT_EQ(FindMenuAction(assembly.get(), 33117), nullptr);
    EXPECT_EQ(MenuOf(page_->NotesRoot()), nullptr);

    // Choosing the switch shows the surfaces again.
    Select({Row(parts_[0])});
    FindMenuAction(part.get(), 33098)->trigger();
    // The logged call carries the selected row's node id (2) and 1, which shows the surfaces
    // again.
    EXPECT_EQ(scene_.calls.back(), "SwitchTriMeshVisibility 2 1");
}

// The note row in the selection is skipped. The three part nodes each get one call, in selection
// order, and the frame is redrawn once for all of them.
TEST_F(PartCommandTest, ACommandActsOnEverySelectedNodeRowAndRedrawsOnce) {
    Select({Row(parts_[0]), Row(parts_[1]), page_->NotesRoot()->child(0), Row(parts_[2])});
    auto menu = MenuOf(Row(parts_[0]));
    FindMenuAction(menu.get(), 33019)->trigger(); // Wire Frame
    EXPECT_EQ(scene_.calls, (std::vector<std::string>{"SetShadeMode 2 2", "SetShadeMode 3 2",
                                                      "SetShadeMode 4 2"}));
    EXPECT_EQ(frame_.redraws, 1);
}

TEST_F(PartCommandTest, NothingWhenTheFirstSelectedRowIsNoNode) {
    // The note's id (100) must not be taken for a node.
    scene_.Add(ZelPartInstanceNode, 0, "decoy");
    // The next node added takes id 100, the same id as the note.
    scene_.nextId = 100;
    scene_.Add(ZelPartInstanceNode, 0, "same id as the note");
    Select({page_->NotesRoot()->child(0)});
    SetNodesShadeMode(page_->Popup()->SelectedNodeIds(), ZelWireFrame);
    EXPECT_TRUE(scene_.calls.empty());
}

// Rotation angles arrive in degrees and go out in radians, one call per axis, including the zero
// one (90 gives pi/2). A cancelled prompt makes no call and no redraw.
TEST_F(PartCommandTest, TheDialogsDriveTheTransforms) {
    const float half = static_cast<float>(M_PI / 2);
    const struct {
        const char* name;
        void (*run)(const std::vector<int>&);
        std::optional<std::array<double, 3>> triple;
        std::optional<float> scale;
        std::vector<std::string> calls;
    } cases[] = {
        {"rotate 90, 90, 0",
         RotateNodes,
         std::array<double, 3>{90, 90, 0},
         {},
         {"RotateX 2 " + FakeNodeScene::F(half), "RotateY 2 " + FakeNodeScene::F(half),
          "RotateZ 2 0"}},
        {"translate",
         TranslateNodes,
         std::array<double, 3>{1, 2.5, -3},
         {},
         {"Translate 2 1 2.5 -3"}},
        {"scale 2", ScaleNodes, {}, 2.0f, {"Scale 2 2 2 2"}},
        {"cancel", RotateNodes, std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene_.calls.clear();
        frame_.redraws = 0;
        prompts_.triple = c.triple;
        prompts_.scale = c.scale;
        // Each command reads its answers from prompts_ when it runs, so those are set just before.
        c.run({parts_[0]});
        EXPECT_EQ(scene_.calls, c.calls);
        EXPECT_EQ(frame_.redraws, c.calls.empty() ? 0 : 1);
    }
}

// The front side sets the external, border and edge colours, and the back side sets the internal,
// border and edge colours. Each channel is scaled to 0..1: 255 becomes 1 and 51 becomes 0.2,
// logged as the float 0.200000003.
TEST_F(PartCommandTest, ColoursBySide) {
    prompts_.colour = QColor(255, 0, 51);
    ColorNodes({parts_[0]}, ColorSide::kFront);
    ColorNodes({parts_[0]}, ColorSide::kBack);
    const std::string rgb = " 2 1 0 0.200000003";
    EXPECT_EQ(scene_.calls,
              (std::vector<std::string>{"SetExternalColor" + rgb, "SetBorderColor" + rgb,
                                        "SetEdgeColor" + rgb, "SetInternalColor" + rgb,
                                        "SetBorderColor" + rgb, "SetEdgeColor" + rgb}));
}

// The scale dialog refuses 0, 2e10 and text, and accepts 1e-8 and 2. Each refusal reaches
// messages_ as a message, and an acceptance shows none.
TEST_F(PartCommandTest, TheScaleDialogRefusesValuesOutsideItsRange) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0", false}, {"2e10", false}, {"abc", false}, {"1e-8", true}, {"2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CScaleDlg dialog;
        dialog.Field()->setText(c.text);
        messages_.clear();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messages_.empty(), c.accepted);
    }
}

TEST_F(PartCommandTest, AreaAndVolumeTexts) {
    const struct {
        int digits, unit;
        double value;
        bool volume;
        const char* text;
    } cases[] = {
        {2, 1, 645.16, false, " Surface area is : 1.00 in\xB2"},
        {1, 0, 12.34, false, " Surface area is : 12.3 mm\xB2"},
        {3, 1, 16387.0625, true, " Volume is : 1.000 in\xB3"},
        {4, 0, 2, true, " Volume is : 2.0000 mm\xB3"},
    };
    for (const auto& c : cases) {
        g_nNumberOfDigits = c.digits;
        g_nUnitOfMeasure = c.unit;
        EXPECT_EQ(c.volume ? VolumeText(c.value) : SurfaceAreaText(c.value), c.text);
    }
}

// With the prompts cleared, the program's own box shows the texts. Its recorded text decodes to
// U+00B2 and U+00B3, although the texts carry the single bytes checked above.
TEST_F(PartCommandTest, TheInformationBoxShowsTheUnitsSuperscripts) {
    // The program's own box, read as its label decodes the text.
    SetPartCommandPrompts(nullptr);
    g_nNumberOfDigits = 2;
    g_nUnitOfMeasure = 0;
    GetPartCommandPrompts().ShowInformation(SurfaceAreaText(12.5));
    GetPartCommandPrompts().ShowInformation(VolumeText(3));
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(QString::fromStdString(messages_[0]),
              QString::fromUtf16(u" Surface area is : 12.50 mm\u00B2"));
    EXPECT_EQ(QString::fromStdString(messages_[1]),
              QString::fromUtf16(u" Volume is : 3.00 mm\u00B3"));
}

// The precision is set before the volume is asked for. The status bar shows the progress text and
// is then emptied.
TEST_F(PartCommandTest, VolumeSetsThePrecisionFirstAndShowsItsProgress) {
    g_nVolumePrecision = 1;
    g_nNumberOfDigits = 2;
    g_nUnitOfMeasure = 0;
    scene_.measured = 3;
    ShowVolume(parts_[0]);
    EXPECT_EQ(scene_.calls, (std::vector<std::string>{"SetVolumePrecision 2 1", "GetVolume 2"}));
    EXPECT_EQ(frame_.status, (std::vector<std::string>{"Computing volume...", ""}));
    EXPECT_EQ(prompts_.shown, (std::vector<std::string>{" Volume is : 3.00 mm\xB3"}));
}

// A slider value of 1000 reaches each selected node as 1, with one redraw. Closing the window
// empties its node list. Opening it again reuses the same window and keeps the slider's value.
TEST_F(PartCommandTest, TheTransparencySliderSetsEveryNode) {
    Select({Row(parts_[0]), Row(parts_[2])});
    page_->Popup()->ShowTransparency();
    CSetTransparencyDlg* window = page_->TransparencyDlg();
    EXPECT_TRUE(window->isVisible());
    window->Slider()->setValue(1000);
    EXPECT_EQ(scene_.calls,
              (std::vector<std::string>{"SetTransparency 2 1", "SetTransparency 4 1"}));
    EXPECT_EQ(frame_.redraws, 1);
    window->close();
    EXPECT_TRUE(window->Nodes().empty());
    // The next use keeps the slider where it was.
    ShowTransparencyFor({parts_[1]}, QPoint(10, 10));
    EXPECT_EQ(window->Slider()->value(), 1000);
    EXPECT_EQ(window->Nodes(), std::vector<int>{parts_[1]});
}

// The new node (id 5) is parented to A (id 1) although a part row is selected first. It then
// becomes the current row and the only selected one.
TEST_F(PartCommandTest, AddAssemblyNodeSelectsTheNewRowAlone) {
    Select({Row(parts_[0]), Row(a_)});
    page_->Popup()->AddAssemblyNode();
    QTreeWidgetItem* added = page_->Tree()->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(0), "New Node");
    EXPECT_EQ(added->parent(), Row(a_));
    EXPECT_EQ(page_->Tree()->selectedItems().size(), 1);
    EXPECT_EQ(scene_.calls[0], "CreateAssembly 5");
    EXPECT_EQ(scene_.calls[2], "SetParent 5 1");
}

// The registered commands act on whatever node `noted` returns when they run, so changing `noted`
// retargets them. The point function supplies the transparency window's position.
TEST_F(PartCommandTest, ThePartPopupsCommandsActOnTheNotedNode) {
    CommandTarget target;
    int noted = parts_[1];
    AddPartInstanceCommands(
        target, [&noted] { return noted; }, [] { return QPoint(40, 50); });
    scene_.nodes[noted].surface = 0;
    const struct {
        int id;
        std::vector<std::string> calls;
    } cases[] = {
        {33062, {"SetShadeMode 3 2"}},
        {33096, {"SwitchTriMeshVisibility 3 1"}}, // hidden surfaces shown again
        {33072, {}},                              // mirror (not logged by the fake)
        {33061, {"Remove 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        scene_.calls.clear();
        frame_.redraws = 0;
        ASSERT_TRUE(target.ExecuteCommand(c.id));
        EXPECT_EQ(scene_.calls, c.calls);
        // Every command redraws once, including the mirror that leaves no logged call.
        EXPECT_EQ(frame_.redraws, 1);
    }
    EXPECT_EQ(Row(parts_[1]), nullptr); // Delete took the row too
    // The next command now goes to P0, because the lambda reads `noted` at call time.
    noted = parts_[0];
    ASSERT_TRUE(target.ExecuteCommand(33056));
    EXPECT_EQ(page_->TransparencyDlg()->Nodes(), std::vector<int>{parts_[0]});
    EXPECT_EQ(page_->TransparencyDlg()->pos(), QPoint(40, 50));
}

} // namespace
