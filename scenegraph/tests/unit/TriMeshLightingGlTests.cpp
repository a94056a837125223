// How a lit mesh's faces take the light: a face keeps the colour its file gives when it faces
// the light, whatever lighting and material state earlier drawing left, and a face seen from its
// back (an open surface, a model whose faces are wound both ways) is lit like its front even
// where the frame lit only front faces.
#include "scenegraph/tests/unit/DrawTestSupport.h"

#include <algorithm>

namespace {

// The viewer's default background, a dark blue.
const float kDefaultBackground[3] = {50 / 255.0f, 50 / 255.0f, 150 / 255.0f};

class TriMeshLighting : public GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        SetUpContext(kSize, kSize);
    }
    std::unique_ptr<ZelTriMesh> Mesh(const Soup& soup, ZelShadeMode mode, const float color[3]) {
        auto mesh = BuildMesh(soup);
        mesh->shadeMode = mode;
        mesh->SetCamera(Eye(), Target());
        std::copy(color, color + 3, mesh->externalColor);
        std::copy(color, color + 3, mesh->internalColor);
        std::copy(kDefaultBackground, kDefaultBackground + 3, mesh->backgroundColor);
        return mesh;
    }
};

// The unit cube scaled to 32 and moved to 16 .. 48 on x and y, its top face at z = 16 facing
// the viewer.
Soup BoxFacingTheViewer() {
    Soup soup = Scaled(Cube(), 32);
    for (auto& t : soup)
        for (int c = 0; c < 3; ++c) {
            t[3 * c] += 16;
            t[3 * c + 1] += 16;
            t[3 * c + 2] -= 16;
        }
    return soup;
}

// A square of two triangles over the middle of the picture, wound towards the viewer.
Soup PlateFacingTheViewer() {
    return Square(8.5f, 8.5f, 56.5f, 56.5f, 0);
}

struct ColourCase {
    const char* name;
    float color[3];
    bool plate;            // a flat plate (a fill), else the face of a box
    bool leftoverSpecular; // a white specular part in the light and the material, as earlier
                           // drawing or the lights' defaults leave them
};

// The face straight towards the one white light reads back as its own colour: a saturated
// colour on the dark blue background stands out by its hue and is not moved towards white as
// a dark fill would be, and no specular part is added to it.
TEST_F(TriMeshLighting, AFaceTowardsTheLightShowsItsOwnColour) {
    const ColourCase cases[] = {
        {"pure red plate", {1, 0, 0}, true, false},
        {"pure red face of a box", {1, 0, 0}, false, false},
        {"pure green plate", {0, 1, 0}, true, false},
        {"magenta plate", {1, 0, 1}, true, false},
        {"pure red plate, specular left white", {1, 0, 0}, true, true},
        {"pure red face of a box, specular left white", {1, 0, 0}, false, true},
    };
    const GLfloat white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    for (const ColourCase& c : cases) {
        for (ZelShadeMode mode : {ZelFlatShading, ZelSmoothShading}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glLightfv(GL_LIGHT0, GL_SPECULAR, c.leftoverSpecular ? white : none);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c.leftoverSpecular ? white : none);
            auto mesh =
                Mesh(c.plate ? PlateFacingTheViewer() : BoxFacingTheViewer(), mode, c.color);
            mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
            Near(At(32, 32), Bytes(c.color), 3);
            ExpectRestoredState();
        }
    }
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
}

struct BackCase {
    const char* name;
    Soup soup;
    ZelShadeMode mode;
    std::vector<std::array<int, 2>> pixels; // where the face seen from its back shows
};

// The frame lights front faces only (as a view without two-sided lighting leaves it) and the
// light falls along the view: a face seen from its back shows the back colour in full, as its
// front would show the front colour, instead of black.
TEST_F(TriMeshLighting, AFaceSeenFromItsBackIsLit) {
    const float orange[3] = {1.0f, 0.6f, 0.2f};
    // The plate wound away from the viewer; two squares apart, the right one wound away, as two
    // bounded surfaces of a model, one of whose faces points inwards (they share no edge, so
    // the mesh's build cannot turn one to match the other).
    Soup reversed = PlateFacingTheViewer();
    for (auto& t : reversed)
        for (int i = 0; i < 3; ++i)
            std::swap(t[3 + i], t[6 + i]);
    Soup halves = Square(8.5f, 8.5f, 30.5f, 56.5f, 0);
    for (auto t : Square(34.5f, 8.5f, 56.5f, 56.5f, 0)) {
        for (int i = 0; i < 3; ++i)
            std::swap(t[3 + i], t[6 + i]);
        halves.push_back(t);
    }
    const BackCase cases[] = {
        {"open plate seen from its back, flat", reversed, ZelFlatShading, {{32, 32}}},
        {"open plate seen from its back, smooth", reversed, ZelSmoothShading, {{32, 32}}},
        {"open plate seen from its back, smooth with edges",
         reversed,
         ZelSmoothShadingWithEdges,
         {{32, 32}}},
        {"surface wound both ways, flat", halves, ZelFlatShading, {{20, 32}, {44, 32}}},
        {"surface wound both ways, smooth", halves, ZelSmoothShading, {{20, 32}, {44, 32}}},
    };
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        auto mesh = Mesh(c.soup, c.mode, orange);
        mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        for (const auto& p : c.pixels) {
            SCOPED_TRACE("pixel " + std::to_string(p[0]) + ", " + std::to_string(p[1]));
            Near(At(p[0], p[1]), Bytes(orange), 3);
        }
        ExpectRestoredState();
        GLboolean twoSided = GL_TRUE;
        glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
        EXPECT_FALSE(twoSided) << "the frame's light model is left as it was";
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

} // namespace
