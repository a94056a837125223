// A note: a leader from an arrow point on the model to a text position, with the texts, colour
// and font of the label the viewer draws there. The scene graph draws the leader and its arrow
// head, hides the note behind the cross-section plane and tests it for picks; the label's size
// in pixels comes back from the viewer for those picks.
#pragma once

#include "interfaces/ISceneGraph.h"

#include "scenegraph/geometry/ZelCartesianTriplette.h"
#include "scenegraph/geometry/ZelTransform.h"

#include <cstdio>
#include <string>

class ZelCallOutGO : public CObject {
    DECLARE_SERIAL(ZelCallOutGO)
public:
    ZelCallOutGO();
    ~ZelCallOutGO() override = default;
    ZelCallOutGO(const ZelCallOutGO&) = delete;
    ZelCallOutGO& operator=(const ZelCallOutGO&) = delete;

    void Serialize(CArchive& ar) override;
    virtual void WriteVRML(std::FILE* out);

    void SetMessage(const std::string& s) { message = s; }
    void SetText(const std::string& s) { text = s; }
    void SetURL(const std::string& s) { url = s; }
    void SetUserName(const std::string& s) { userName = s; }
    void SetArrowPosition(float x, float y, float z) { arrow.Set(x, y, z); }
    void SetTextPosition(float x, float y, float z) { textPosition.Set(x, y, z); }
    void SetFont(const tagZELLOGFONT& f) { font = f; }
    void GetFont(tagZELLOGFONT& f) const { f = font; }
    void SetLastModifiedToNow();
    // The last-modified time in local time, "%B %d, %Y - %H:%M:%S" with English month names.
    std::string GetDateText() const;
    // Copies the plane as given (the caller has already scaled the normal to length 1).
    void SetPlane(const ZelPoint& point, const ZelUnitVector& normal);

    // 1 when the section flag is set and the arrow point or the text position is not strictly
    // on the kept side of the plane.
    int IsClipped() const;
    // Leader, text-position point and arrow head in green, on top of the model; green moved
    // as the scene's lines are where it would not show on `background`.
    void Draw(float size, const float background[3]);
    void DrawArrowHead(float size);
    // Hit code 0 arrow point, 1 text icon, 2 URL icon, 3 label; -1 when nothing is hit. The
    // label's place comes from the current OpenGL matrices and viewport.
    int Pick(const ZelTransform& worldToScreen, float xScreen, float yScreen, float diagonal,
             int32_t resY, int32_t intXScreen, int32_t intYScreen) const;

    std::string message;
    std::string text;
    std::string url;
    ZelPoint arrow;
    ZelPoint textPosition;
    COLORREF textColor = 0;
    tagZELLOGFONT font;
    int32_t labelWidth = 0;
    int32_t labelHeight = 0;
    int32_t noteId = 0;
    std::string userName;
    int64_t lastModified = 0;
    ZelPoint planePoint;
    ZelUnitVector planeNormal; // (0, 0, 0) until a plane is handed over
    int32_t visibility = 1;
    int32_t sectionFlag = 0;
};
