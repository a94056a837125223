// The camera of a pane and everything computed from it without GL: the projection of each view
// type in full and corner form (with the pick matrix and the screen zoom-window transform), the
// light each projection sets, the eye handed to the scene graph, the window-to-model
// conversions, the fitted distance of zoom-to-fit, and the line-plane intersection.
//
// The whole camera goes on the projection matrix; the model-view matrix is the scene graph's,
// taken as the identity here (the viewer never changes it).
#pragma once

// The pane's camera fields, named as the view keeps them.
struct ViewCamera {
    double m_dTarget[3] = {0, 0, 0};
    double m_dAzimuth = 45;   // degrees about Z
    double m_dElevation = 45; // degrees above the XY plane
    double m_dDistance = 30;  // eye to target; the visible height in the axis views
    double m_dUp[3] = {0, 0, 1};
    double m_dViewportWidth = 0; // client size in pixels
    double m_dViewportHeight = 0;
    int m_nViewType = 0; // ViewType
    int m_bPickPass = 0;
    int m_nPickX = 0; // window point of the pick matrix, y from the top
    int m_nPickY = 0;
    float m_fScreenZoom = 1.0f;
    float m_fScreenPanX = 0;
    float m_fScreenPanY = 0;
    int m_bScreenZoom = 0;

    // width / height of the client area.
    double Aspect() const { return m_dViewportWidth / m_dViewportHeight; }
    // Whether the client area is at least a pixel each way (a pick or a conversion needs it).
    bool HasArea() const { return m_dViewportWidth >= 1 && m_dViewportHeight >= 1; }

    // The target the camera looks at.
    void LookAt(const double target[3]) {
        for (int i = 0; i < 3; ++i)
            m_dTarget[i] = target[i];
    }
    // The screen zoom window given up: the picture is the camera's own again.
    void DropScreenZoom() {
        m_bScreenZoom = 0;
        m_fScreenZoom = 1.0f;
    }
    // The screen zoom folded into the distance, then dropped (the same size on the screen).
    void FoldScreenZoom() {
        m_dDistance = m_dDistance / m_fScreenZoom;
        DropScreenZoom();
    }
    // A zoom window of factor z about the screen offset (sx, sy), on top of the one shown.
    void ZoomScreenWindow(float z, float sx, float sy) {
        if (m_bScreenZoom == 1) {
            m_fScreenPanX = z * m_fScreenPanX + sx;
            m_fScreenPanY = z * m_fScreenPanY + sy;
            m_fScreenZoom = z * m_fScreenZoom;
        } else {
            m_fScreenZoom = z;
            m_fScreenPanX = sx;
            m_fScreenPanY = sy;
        }
        m_bScreenZoom = 1;
    }
    // The window point (y from the top) the pick matrix is centred on, and the pick pass that
    // loads it with the picture's projection until it ends.
    void AimPick(int x, int y) {
        m_nPickX = x;
        m_nPickY = y;
    }
    void BeginPickPass(int x, int y) {
        AimPick(x, y);
        m_bPickPass = 1;
    }
    void EndPickPass() { m_bPickPass = 0; }
    bool InPickPass() const { return m_bPickPass == 1; }
};

// The scene's box as the projections read it: `empty` when the scene graph reported an empty
// scene (no box was read; the diagonal is then 0 and the centre the origin).
struct SceneBox {
    bool empty = true;
    float minPoint[3] = {0, 0, 0};
    float maxPoint[3] = {0, 0, 0};

    double Diagonal() const;
    void Centre(double out[3]) const;
};

// The lights of a lit view. Shape lighting puts a key light above and left of the view
// direction and a weaker fill below and right, over an ambient share of the part's colour. A face
// seen head-on takes the ambient share and each light's share times its cosine to the view
// direction, and these sum to one: the face shows the very colour its part was given. The two
// lights' pulls off the view direction cancel, so no face is lit more than that one, and the mesh
// adds no specular part: no face whites out. Faces turned differently differ in every view, the
// axis views included. Single lighting is one full light along the view direction over the
// default ambient.
struct SceneLights {
    float keyPosition[4] = {0, 0, 0, 0}; // light 0, directional (w 0)
    float keyDiffuse = 1;
    float fillPosition[4] = {0, 0, 0, 0}; // light 1, directional; off when fillDiffuse is 0
    float fillDiffuse = 0;
    float ambient = 0.2f; // the light model's ambient grey
};

// Shape lighting's shares of the part's colour: with the key at 0.788 and the fill at 0.640 of
// their strength on a face seen head-on, 0.35 + 0.5 x 0.788 + 0.4 x 0.640 = 1.000.
constexpr float kAmbientShare = 0.35f;
constexpr float kKeyShare = 0.5f;
constexpr float kFillShare = 0.4f;

// What one projection call leaves behind: the projection matrix and the lighting calls it makes.
struct ProjectionState;

struct ProjectionSetup {
    bool valid = false;       // false for a view type outside 0 to 8: nothing is done
    double matrix[16];        // the projection matrix (column-major)
    bool smoothShade = false; // glShadeModel(GL_SMOOTH)
    bool twoSided = false;    // glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.5)
    bool light = false;       // the lights below are set
    SceneLights lights;
    bool frontFaceCcw = false; // glFrontFace(GL_CCW)
};

// The lights of a view looking along -toEye with `up` pointing up on the screen (both unit and
// at right angles), shaped when `shaped`, else the single light along the view.
SceneLights ViewLights(const double toEye[3], const double up[3], bool shaped);

// The unit eye direction of the angles (degrees): from the target towards the eye.
void EyeDirection(double azimuth, double elevation, double v[3]);
// target + distance x eye direction.
void EyePoint(const ViewCamera& camera, double eye[3]);

// The projection of `viewType` with the given target, angles and distance (the axis views read
// the target's coordinates on their own axes), `full` 1 for the picture and 0 for the corner
// triad; `viewport` is the current GL viewport (the pick matrix reads it). The cross-section
// reads the process-wide section plane.
ProjectionSetup ComputeProjection(const ViewCamera& camera, int viewType, const double target[3],
                                  double azimuth, double elevation, double distance, int full,
                                  const SceneBox& box, const int viewport[4]);
// The picture's projection of the camera's own view type (what SetProjection(1, 1) loads).
ProjectionSetup PictureProjection(const ViewCamera& camera, const SceneBox& box);
// The projection of that picture as a point projection takes it (the model view the identity,
// the viewport the camera's size), without the pick pass; false when the camera gives none.
bool PictureProjectionState(const ViewCamera& camera, const SceneBox& box, ProjectionState* state);

// The eye the frame hands to the scene graph: false in the cross-section view (none is sent).
bool SceneGraphEye(const ViewCamera& camera, double eye[3]);
// The screen zoom factor handed to the scene graph: the pane's zoom in perspective and iso,
// 1 in the axis views.
float SceneGraphZoomFactor(const ViewCamera& camera);

// The line through p with direction d against the plane a x + b y + c z + d = 0: 1 and the
// point in out; 0 (out untouched) when the line runs within 0.00001 of parallel.
int IntersectLinePlane(const double P[3], const double D[3], double a, double b, double c, double d,
                       double* ox, double* oy, double* oz);

// The up vector of the cross-section view for the normal n.
void CrossSectionUp(const double n[3], double up[3]);

// Window point (x, y from the top) to model point, as the pane's three conversions do: the cursor
// ray at the camera distance from the eye (perspective), on the plane through the target facing
// the eye (iso), on the shifted section plane (cross-section). 0 and out untouched when the ray
// misses the plane or the matrices cannot be inverted.
int ScreenToWorldPerspective(const ViewCamera& camera, const SceneBox& box, int x, int y,
                             double* ox, double* oy, double* oz);
int ScreenToWorldIso(const ViewCamera& camera, const SceneBox& box, int x, int y, double* ox,
                     double* oy, double* oz);
int ScreenToWorldCrossSection(const ViewCamera& camera, const SceneBox& box, int x, int y,
                              double* ox, double* oy, double* oz);

// The smallest distance zoom-to-fit gives: a box of no size (one vertex, a scene of notes only)
// would otherwise put the eye on the target.
constexpr double kMinimumFitDistance = 1.0;

// Zoom-to-fit of `fit` in the camera's view (its target already the box's centre): the distance
// at which the whole box shows, floored at kMinimumFitDistance. `scene` is node 0's box, which
// the perspective's near and far planes read.
double ZoomFitDistance(const ViewCamera& camera, const SceneBox& fit, const SceneBox& scene);
