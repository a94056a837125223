// The pieces of a frame outside the scene graph: the axis triad, the section's reference frame,
// the viewer's own objects in the full and the fast pass, and the grid painters.
#include "viewer/view/panebase/PaneDrawing.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/GridLayout.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/view/feedback/GlyphLists.h"
#include "viewer/view/feedback/LabelText.h"

#include <QGuiApplication>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

// The three arrows of a triad: colour, tip, the four head points, the letter's point and name.
struct TriadArrow {
    float color[3];
    float tip[3];
    float head[4][3];
    float letter[3];
    const char* name;
};

static std::array<TriadArrow, 3> TriadArrows(float s) {
    const float a = 3 * s, b = 2.7f * s, c = 0.15f * s, l = 3.8f * s;
    const bool light = LightBackground();
    return {{
        {{1, 0, 0}, {a, 0, 0}, {{b, -c, 0}, {b, c, 0}, {b, 0, c}, {b, 0, -c}}, {l, 0, 0}, "X"},
        {{0, 1, 0}, {0, a, 0}, {{-c, b, 0}, {c, b, 0}, {0, b, c}, {0, b, -c}}, {0, l, 0}, "Y"},
        {{light ? 0.6f : 1, light ? 0.6f : 1, light ? 0.2f : 0},
         {0, 0, a},
         {{0, -c, b}, {0, c, b}, {c, 0, b}, {-c, 0, b}},
         {0, 0, l},
         "Z"},
    }};
}

// The shaft to the tip and four head lines back to the head points, inside glBegin(GL_LINES).
static void ArrowLines(const TriadArrow& arrow) {
    glColor3fv(arrow.color);
    glVertex3f(0, 0, 0);
    glVertex3fv(arrow.tip);
    for (const auto& h : arrow.head) {
        glVertex3fv(arrow.tip);
        glVertex3fv(h);
    }
}

static void AddLetter(LabelBatch& letters, const TriadArrow& arrow) {
    const double p[3] = {arrow.letter[0], arrow.letter[1], arrow.letter[2]};
    letters.Add(p, arrow.color, arrow.name);
}

// The window box of an arrow's lines, a pixel wider all round; false where a point does not
// project in front of the eye.
static bool ArrowBox(const ProjectionState& projection, const TriadArrow& arrow, double box[4]) {
    const float* points[6] = {arrow.tip,     arrow.head[0], arrow.head[1],
                              arrow.head[2], arrow.head[3], nullptr};
    const float origin[3] = {0, 0, 0};
    points[5] = origin;
    box[0] = box[1] = 1e300;
    box[2] = box[3] = -1e300;
    for (const float* p : points) {
        const double* m = projection.modelView;
        double eye[4], clipW = 0;
        for (int r = 0; r < 4; ++r)
            eye[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        for (int r = 0; r < 4; ++r)
            clipW += projection.projection[3 + 4 * r] * eye[r];
        double x = 0, y = 0, z = 0;
        if (!(clipW > 0) || !ProjectPoint(projection, p[0], p[1], p[2], &x, &y, &z))
            return false;
        box[0] = std::min(box[0], x - 1);
        box[1] = std::min(box[1], y - 1);
        box[2] = std::max(box[2], x + 1);
        box[3] = std::max(box[3], y + 1);
    }
    return true;
}

// Whether no letter's pixels come near the lines of an arrow drawn after it (the letters seen
// through the batch's projection, which must hold an atlas).
static bool LettersClearOfLaterArrows(const LabelBatch& letters,
                                      const std::array<TriadArrow, 3>& arrows) {
    const ProjectionState& projection = letters.Projection();
    for (size_t i = 0; i < arrows.size(); ++i) {
        const double at[3] = {arrows[i].letter[0], arrows[i].letter[1], arrows[i].letter[2]};
        int letter[4];
        if (!letters.PixelBox(at, arrows[i].name, letter))
            continue;
        for (size_t j = i + 1; j < arrows.size(); ++j) {
            double lines[4];
            if (!ArrowBox(projection, arrows[j], lines))
                return false;
            if (letter[0] <= lines[2] && lines[0] <= letter[2] && letter[1] <= lines[3] &&
                lines[1] <= letter[3])
                return false;
        }
    }
    return true;
}

// The three arrows as one draw, their letters gathered into `letters`.
static void ArrowsThenLetters(const std::array<TriadArrow, 3>& arrows, LabelBatch& letters) {
    glBegin(GL_LINES);
    for (const TriadArrow& arrow : arrows)
        ArrowLines(arrow);
    glEnd();
    for (const TriadArrow& arrow : arrows)
        AddLetter(letters, arrow);
}

void DrawAxisTriad(float s, int force, LabelBatch* letters) {
    if (!g_bAxisVisible && !force)
        return;
    const std::array<TriadArrow, 3> arrows = TriadArrows(s);
    if (letters) {
        ArrowsThenLetters(arrows, *letters);
        return;
    }
    // Without a depth test a later arrow covers an earlier letter where they cross: from the atlas
    // the letters follow all three arrows where none comes near a later arrow, else arrow by
    // arrow, each letter at once.
    const ProjectionState projection = CurrentGlProjection();
    LabelBatch letter(CurrentGlyphAtlas());
    letter.SetProjection(projection);
    if (letter.HasAtlas() && LettersClearOfLaterArrows(letter, arrows)) {
        ArrowsThenLetters(arrows, letter);
        letter.Draw(projection.viewport);
        return;
    }
    for (const TriadArrow& arrow : arrows) {
        glBegin(GL_LINES);
        ArrowLines(arrow);
        glEnd();
        AddLetter(letter, arrow);
        letter.Draw(projection.viewport);
    }
}

void DrawCrossSectionFrame(float s) {
    if (!g_bCrossSection)
        return;
    const double* n = g_dXSectNormal;
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glTranslated(g_dXSectPoint[0], g_dXSectPoint[1], g_dXSectPoint[2]);
    const bool vertical = n[0] == 0 && n[1] == 0;
    if (vertical) {
        glRotated(-90, 0, 1, 0);
    } else {
        glRotated(std::atan2(n[1], n[0]) * 180 / std::numbers::pi, 0, 0, 1);
        glRotated(-std::atan2(n[2], std::sqrt(n[0] * n[0] + n[1] * n[1])) * 180 / std::numbers::pi,
                  0, 1, 0);
    }
    glColor3f(1, 1, 1);
    const float sign = vertical && n[2] <= 0 ? -1.0f : 1.0f;
    const float a = 3 * s * sign, b = 2.7f * s * sign, c = 0.15f * s;
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(a, 0, 0);
    const float head[4][3] = {{b, -c, 0}, {b, c, 0}, {b, 0, c}, {b, 0, -c}};
    for (const auto& h : head) {
        glVertex3f(a, 0, 0);
        glVertex3fv(h);
    }
    glEnd();
    const float q = 2 * s;
    glBegin(GL_LINE_LOOP);
    glVertex3f(0, -q, -q);
    glVertex3f(0, q, -q);
    glVertex3f(0, q, q);
    glVertex3f(0, -q, q);
    glEnd();
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
}

void DrawViewerObjectsFull(CMyKalvexDoc* document, double distance) {
    glLineStipple(1, 0xFFFF);
    ISceneGraph* sg = document ? document->GetSceneGraph() : nullptr;
    if (g_bCrossSection == 1 && sg) {
        if (SceneIsEmpty(sg)) {
            g_dXSectOffset = 0;
        } else {
            float lo[3], hi[3];
            LONG err = 0;
            sg->GetBoundBox(0, lo, hi, &err);
            const double diagonal =
                VectorLength(static_cast<double>(hi[0]) - lo[0], static_cast<double>(hi[1]) - lo[1],
                             static_cast<double>(hi[2]) - lo[2]);
            g_dXSectOffset = diagonal * g_dXSectSlider * 0.3;
            double p[3];
            ShiftedCrossSectionPoint(p);
            float point[3], normal[3];
            for (int i = 0; i < 3; ++i) {
                point[i] = static_cast<float>(p[i]);
                normal[i] = static_cast<float>(g_dXSectNormal[i]);
            }
            sg->SetCrossSectionPlane(0, point, normal, &err);
        }
    }
    if (document)
        document->m_graphObjList.DrawObjects(distance);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CLIP_PLANE0);
    if (g_bXSectReferenceFrame)
        DrawCrossSectionFrame(static_cast<float>(0.03 * distance));
}

void DrawViewerObjectsFast(CMyKalvexDoc* document, double distance) {
    if (g_bDynamicShading) {
        DrawViewerObjectsFull(document, distance);
        return;
    }
    glClearColor(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2], 1);
    if (document) {
        FKalvexGraphObjList& list = document->m_graphObjList;
        if (g_bCrossSection == 1 && list.GetCount() > 0) {
            const FKalvexBoundBox box = list.GetBoundBox();
            g_dXSectOffset = box.GetDiagonal() * g_dXSectSlider * 0.3;
        }
        list.DrawFast();
    }
    if (g_bCrossSection == 1)
        glDisable(GL_CLIP_PLANE0);
    if (g_bXSectReferenceFrame)
        DrawCrossSectionFrame(static_cast<float>(0.03 * distance));
}

static void DrawStippledLines(const GridLayout& grid) {
    glBegin(GL_LINES);
    for (const GridLine& line : grid.lines) {
        glColor3fv(line.color);
        glVertex3dv(line.from);
        glVertex3dv(line.to);
    }
    glEnd();
}

// The same picture as DrawStippledLines at a fraction of a software renderer's cost (which splits
// a stippled line into one line per dash): plain lines whose texture coordinate counts window
// pixels along the line's major axis from where it enters the viewport, which is where a
// clipped line starts its stipple pattern, with the pattern as a repeating texture and an alpha
// test. Grid lines always cross the whole picture.
static void DrawDashedLines(const GridLayout& grid, const ProjectionState& projection,
                            GLuint dashes) {
    const GLboolean stipple = glIsEnabled(GL_LINE_STIPPLE);
    glDisable(GL_LINE_STIPPLE);
    glBindTexture(GL_TEXTURE_2D, dashes);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_ALPHA_TEST);
    const int* viewport = projection.viewport;
    glBegin(GL_LINES);
    for (const GridLine& line : grid.lines) {
        double a[3], b[3];
        if (!ProjectPoint(projection, line.from[0], line.from[1], line.from[2], &a[0], &a[1],
                          &a[2]) ||
            !ProjectPoint(projection, line.to[0], line.to[1], line.to[2], &b[0], &b[1], &b[2]))
            continue;
        const int axis = std::fabs(b[1] - a[1]) > std::fabs(b[0] - a[0]) ? 1 : 0;
        const double direction = b[axis] >= a[axis] ? 1 : -1;
        const double start = std::clamp(a[axis], static_cast<double>(viewport[axis]),
                                        static_cast<double>(viewport[axis] + viewport[axis + 2]));
        glColor3fv(line.color);
        glTexCoord2d((a[axis] - start) * direction / 16, 0.5);
        glVertex3dv(line.from);
        glTexCoord2d((b[axis] - start) * direction / 16, 0.5);
        glVertex3dv(line.to);
    }
    glEnd();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (stipple)
        glEnable(GL_LINE_STIPPLE);
}

// The size of the pane text the grid's labels are drawn in, the same with or without the glyph
// atlas; without an application to make fonts, the usual size of that text.
static GridLabelMetrics PaneLabelMetrics() {
    GridLabelMetrics m;
    if (!qGuiApp)
        return m;
    const GlyphBitmaps& glyphs = PaneGlyphs();
    int widest = 0;
    for (unsigned char c : std::string("0123456789.-"))
        widest = std::max(widest, glyphs.glyphs[c].advance);
    if (widest > 0 && glyphs.height > 0) {
        m.charWidth = widest;
        m.height = glyphs.height;
        m.descent = glyphs.descent;
    }
    return m;
}

// The grid of one axis view as the layout gives it; the labels go to `labels` (seen through its
// projection) for the caller to draw, or without one at once.
static void PaintGrid(int viewType, double h, double v, double dist, double viewportHeight,
                      double aspect, LabelBatch* labels) {
    if (!g_bGridVisible)
        return;
    const GridLayout grid =
        LayOutGrid(viewType, h, v, dist, viewportHeight, aspect,
                   g_bQuietGrid ? GridStyle::Quiet : GridStyle::Classic, PaneLabelMetrics());
    const ProjectionState projection = labels ? labels->Projection() : CurrentGlProjection();
    glLineStipple(1, kGridStipple);
    const GLuint dashes = CurrentGridDashes();
    if (dashes)
        DrawDashedLines(grid, projection, dashes);
    else
        DrawStippledLines(grid);
    glLineStipple(1, 0xFFFF);
    if (labels) {
        for (const GridLabel& label : grid.labels)
            labels->Add(label.position, grid.labelColor, label.text.c_str());
        return;
    }
    LabelBatch batch(CurrentGlyphAtlas());
    batch.SetProjection(projection);
    for (const GridLabel& label : grid.labels)
        batch.Add(label.position, grid.labelColor, label.text.c_str());
    batch.Draw(projection.viewport);
}

void DrawGridTop(double h, double v, double dist, double, double viewportHeight, double aspect,
                 LabelBatch* labels) {
    PaintGrid(kViewTop, h, v, dist, viewportHeight, aspect, labels);
}

void DrawGridBottom(double h, double v, double dist, double, double viewportHeight, double aspect,
                    LabelBatch* labels) {
    PaintGrid(kViewBottom, h, v, dist, viewportHeight, aspect, labels);
}

void DrawGridFront(double h, double v, double dist, double, double viewportHeight, double aspect,
                   LabelBatch* labels) {
    PaintGrid(kViewFront, h, v, dist, viewportHeight, aspect, labels);
}

void DrawGridBack(double h, double v, double dist, double, double viewportHeight, double aspect,
                  LabelBatch* labels) {
    PaintGrid(kViewBack, h, v, dist, viewportHeight, aspect, labels);
}

void DrawGridRight(double h, double v, double dist, double, double viewportHeight, double aspect,
                   LabelBatch* labels) {
    PaintGrid(kViewRight, h, v, dist, viewportHeight, aspect, labels);
}

void DrawGridLeft(double h, double v, double dist, double, double viewportHeight, double aspect,
                  LabelBatch* labels) {
    PaintGrid(kViewLeft, h, v, dist, viewportHeight, aspect, labels);
}
