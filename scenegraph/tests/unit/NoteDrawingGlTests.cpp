// Notes in a real OpenGL context: the leader drawn into pixels, the state left behind, and the
// pick against the matrices of a known camera.
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/nodes/ZelCallOutGO.h"
#include "scenegraph/geometry/ZelReadableColor.h"

#include "platform/com/Bstr.h"
#include "testsupport/GlTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace {

using kxtest::GlTestContext;

constexpr int kNotePicture = 200;
constexpr float kBlack[3] = {0, 0, 0};

class GlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_gl = GlTestContext::Create(kNotePicture, kNotePicture, &error);
        ASSERT_TRUE(m_gl) << error;
    }
    std::unique_ptr<GlTestContext> m_gl;
};

// ---------------------------------------------------------------------------------------------
// Drawing. World units are pixels: vertices on pixel centres land on known pixels.

class NoteDrawing : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        if (HasFatalFailure())
            return;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kNotePicture, 0, kNotePicture, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A horizontal leader along row 100 from x 20 to x 180.
        note.SetArrowPosition(20.5f, 100.5f, 0.0f);
        note.SetTextPosition(180.5f, 100.5f, 0.0f);
    }
    bool Green(int x, int y) { return m_gl->Pixel(x, y) == std::array<uint8_t, 4>{0, 255, 0, 255}; }
    bool Black(int x, int y) { return m_gl->Pixel(x, y) == std::array<uint8_t, 4>{0, 0, 0, 255}; }

    ZelCallOutGO note;
};

TEST_F(NoteDrawing, LeaderPointAndArrowHeadShowOnTopOfTheModel) {
    // An opaque red square nearer to the eye than the leader, covering its middle.
    glEnable(GL_DEPTH_TEST);
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex3f(90, 90, 5);
    glVertex3f(110, 90, 5);
    glVertex3f(110, 110, 5);
    glVertex3f(90, 110, 5);
    glEnd();

    note.Draw(3.0f, kBlack);

    EXPECT_TRUE(Green(100, 100)); // through the square: the depth test was off
    EXPECT_TRUE(Green(60, 100));
    EXPECT_TRUE(Black(60, 101)); // the leader is one pixel wide
    EXPECT_TRUE(Black(60, 99));
    // The 3-pixel point at the text position.
    EXPECT_TRUE(Green(180, 101));
    EXPECT_TRUE(Green(180, 99));
    EXPECT_TRUE(Black(180, 103));
    // The arrow head: up to 4 pixels wide over the first 0.09 * 3/7 of the leader (6.2 px).
    EXPECT_TRUE(Green(25, 101));
    EXPECT_TRUE(Green(25, 99));
    EXPECT_TRUE(Black(30, 101));
    EXPECT_TRUE(Black(18, 100)); // nothing before the arrow point
}

TEST_F(NoteDrawing, LeavesTheStateItsDrawingPromises) {
    glDisable(GL_DEPTH_TEST);
    glLineWidth(5.0f);
    glPointSize(7.0f);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xFFFF);
    glColor3f(0.2f, 0.4f, 0.6f);

    note.Draw(3.0f, kBlack);

    // The leader is drawn in the caller's line width ...
    EXPECT_TRUE(Green(60, 102));
    EXPECT_TRUE(Black(60, 104));
    // ... and then the widths and the depth test are set to their fixed values.
    GLfloat width = 0, size = 0, colour[4] = {};
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_POINT_SIZE, &size);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(width, 1.0f);
    EXPECT_EQ(size, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ((std::array<float, 3>{colour[0], colour[1], colour[2]}),
              (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    // Stippling belongs to the caller.
    GLint pattern = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    EXPECT_TRUE(glIsEnabled(GL_LINE_STIPPLE));
    EXPECT_EQ(pattern, 0xFFFF);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The leader keeps its green where green shows, and is moved as the scene's lines are where it
// would not: pure green on white paper has a contrast of 1.4.
TEST_F(NoteDrawing, TheLeaderStaysReadableOnTheBackgroundItIsDrawnOn) {
    struct Case {
        const char* name;
        float background[3];
        bool keepsGreen;
    };
    const Case cases[] = {
        {"black", {0, 0, 0}, true},
        {"the default dark blue", {0.2f, 0.2f, 0.45f}, true},
        {"white paper", {1, 1, 1}, false},
        {"light grey", {0.85f, 0.85f, 0.85f}, false},
    };
    for (const Case& c : cases) {
        glClearColor(c.background[0], c.background[1], c.background[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        note.Draw(3.0f, c.background);
        const std::array<uint8_t, 4> p = m_gl->Pixel(60, 100);
        const float drawn[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
        EXPECT_GE(ZelContrast(drawn, c.background), kZelMinLineContrast - 0.05f) << c.name;
        EXPECT_EQ(Green(60, 100), c.keepsGreen) << c.name;
        EXPECT_GT(p[1], 2 * std::max(p[0], p[2])) << c.name << ": still a green";
    }
}

TEST_F(NoteDrawing, HiddenOrClippedNoteDrawsNothingAndTouchesNoState) {
    struct Case {
        const char* name;
        int32_t visibility, sectionFlag;
    };
    for (const Case& c : {Case{"hidden", 0, 0}, Case{"clipped", 1, 1}}) {
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glLineWidth(5.0f);
        note.visibility = c.visibility;
        note.sectionFlag = c.sectionFlag; // no plane yet: clipped
        note.Draw(3.0f, kBlack);
        EXPECT_TRUE(Black(100, 100)) << c.name;
        EXPECT_TRUE(Black(25, 100)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << c.name;
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 5.0f) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Picking. The camera looks down -z from (0, 0, 10) with a 90-degree field: a point (x, y, 0)
// lands at (x / 10, y / 10) on the -1..1 screen, so (5.05, 5.05, 0) is at window pixel
// (150.5, 150.5), i.e. column 150 and, counted from the top of 200 rows, row 50.

struct PickCase {
    const char* name;
    const char* text;
    const char* url;
    LONG dimX, dimY;
    LONG cursorX, cursorY; // window pixels from the top left
    LONG picked, code;
};

class NotePick : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        if (HasFatalFailure())
            return;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(90.0, 1.0, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
        // The viewer's world-to-screen matrix: projection x model-view, column-major.
        double p[16], m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, p);
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += p[k * 4 + r] * m[c * 4 + k];
                m_toScreen[c * 4 + r] = sum;
            }
        }
    }

    LONG Add(float ax, float ay, float az, const char* text = "", const char* url = "") {
        float arrow[3] = {ax, ay, az};
        float textPos[3] = {5.05f, 5.05f, 0.0f};
        kx::BstrHolder t(kx::BstrFromUtf8(text)), u(kx::BstrFromUtf8(url));
        LONG id = 0;
        EXPECT_EQ(sg.AddNote(arrow, textPos, nullptr, t.get(), u.get(), nullptr, &id), S_OK);
        return id;
    }

    struct Result {
        HRESULT hr;
        LONG picked, note, code, err;
        float point[3];
    };
    // The cursor in window pixels; the -1..1 position is the same place.
    Result Pick(LONG x, LONG y) {
        float eye[3] = {0, 0, 10};
        Result r{E_FAIL, 9, -9, -9, -9, {-9, -9, -9}};
        const float xs = static_cast<float>(x) / 100.0f - 1.0f;
        const float ys = 1.0f - static_cast<float>(y) / 100.0f;
        // The diagonal of a 200 x 200 view; the tolerance is 9 / 300 = 0.03 (3 pixels).
        r.hr = sg.PickNote(eye, m_toScreen, xs, ys, 300.0f, kNotePicture, x, y, &r.picked, r.point,
                           &r.note, &r.code, &r.err);
        return r;
    }

    SceneGraph sg;
    double m_toScreen[16];
};

class NotePickZones : public NotePick, public ::testing::WithParamInterface<PickCase> {};

TEST_P(NotePickZones, ReportsTheZoneUnderTheCursor) {
    const PickCase& c = GetParam();
    const LONG id = Add(0, 0, 0, c.text, c.url);
    LONG err = 0;
    ASSERT_EQ(sg.SetNoteDimXDimY(id, c.dimX, c.dimY, &err), S_OK);
    const Result r = Pick(c.cursorX, c.cursorY);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.err, 1);
    EXPECT_EQ(r.picked, c.picked);
    if (c.picked == 1) {
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.note, id);
        EXPECT_EQ((std::array<float, 3>{r.point[0], r.point[1], r.point[2]}),
                  (std::array<float, 3>{0, 0, 0}));
    } else {
        EXPECT_EQ(r.code, -9); // written only on a hit
    }
}

// Label at column 150, row 50: icon band rows 30..45, text icon columns 153..168, URL icon
// 169..183, label columns 153..153 + width and rows 30..46 + height.
INSTANTIATE_TEST_SUITE_P(
    Zones, NotePickZones,
    ::testing::Values(PickCase{"ArrowPoint", "t", "u", 120, 20, 101, 99, 1, 0},
                      PickCase{"NearArrowButOutside", "", "", 0, 0, 104, 100, 0, 0},
                      PickCase{"TextIcon", "t", "u", 120, 20, 153, 30, 1, 1},
                      PickCase{"TextIconLastPixel", "t", "", 0, 0, 168, 45, 1, 1},
                      PickCase{"TextIconWithoutTextIsLabel", "", "", 120, 20, 160, 40, 1, 3},
                      PickCase{"UrlIcon", "t", "u", 120, 20, 175, 40, 1, 2},
                      PickCase{"UrlIconWithoutUrlIsLabel", "t", "", 120, 20, 175, 40, 1, 3},
                      PickCase{"UrlIconWithoutUrlOutsideLabel", "t", "", 10, 20, 175, 40, 0, 0},
                      PickCase{"LabelBottomRight", "", "", 120, 20, 273, 66, 1, 3},
                      PickCase{"RightOfLabel", "", "", 120, 20, 274, 40, 0, 0},
                      PickCase{"BelowLabel", "", "", 120, 20, 200, 67, 0, 0},
                      PickCase{"AboveBand", "t", "u", 120, 20, 160, 29, 0, 0},
                      PickCase{"LeftOfLabel", "t", "u", 120, 20, 152, 40, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotePick, HiddenNoteIsNotPicked) {
    const LONG id = Add(0, 0, 0);
    LONG err = 0;
    ASSERT_EQ(sg.SetNoteVisibility(id, 0, &err), S_OK);
    const Result r = Pick(100, 100);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.err, 1);
    EXPECT_EQ(r.picked, 0);
}

TEST_F(NotePick, NewestWinsATieAndTheNearerArrowWinsOtherwise) {
    Add(0, 0, 0);
    const LONG newer = Add(0, 0, 0);
    EXPECT_EQ(Pick(100, 100).note, newer);

    // Both on the line of sight through the centre; the older one is nearer the eye.
    LONG err = 0;
    ASSERT_EQ(sg.DeleteNote(AllNotesID, &err), S_OK);
    const LONG nearer = Add(0, 0, 5);
    Add(0, 0, 0);
    const Result r = Pick(100, 100);
    EXPECT_EQ(r.note, nearer);
    EXPECT_EQ(r.point[2], 5.0f);
}

// When the text position cannot be projected, the label has no place: no hit, whatever the
// window position a failed projection would have left behind (0, 0 here, i.e. the bottom left).
TEST_F(NotePick, FailedProjectionIsNoHit) {
    const LONG id = Add(0, 0, 0, "t", "u");
    LONG err = 0;
    ASSERT_EQ(sg.SetNoteDimXDimY(id, 120, 20, &err), S_OK);
    glMatrixMode(GL_MODELVIEW);
    const GLdouble zero[16] = {};
    glLoadMatrixd(zero); // w = 0 for every point: gluProject refuses
    GLdouble wx, wy, wz, m[16], p[16];
    GLint v[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, v);
    ASSERT_EQ(gluProject(5.05, 5.05, 0, m, p, v, &wx, &wy, &wz), GL_FALSE);

    for (LONG x : {5L, 10L, 25L}) {
        const Result r = Pick(x, 190);
        EXPECT_EQ(r.err, 1);
        EXPECT_EQ(r.picked, 0) << x;
    }
    // The arrow point does not need the GL matrices.
    EXPECT_EQ(Pick(100, 100).picked, 1);
}

} // namespace
