// The picture a file manager's preview and an embedded object show, fitted and drawn off screen
// by the picture pane: a note label at the model's edge lies whole inside it, and a dimension's
// label keeps the screen's pale box and black text after a note's coloured icons.
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/view/output/OffscreenRenderer.h"
#include "viewer/view/output/PicturePane.h"

namespace {

constexpr int kSide = 256;
const float kGrey[3] = {0.22f, 0.23f, 0.25f};
const QColor kNotePaper(255, 255, 221), kDimensionBox(250, 250, 240), kInk(0, 0, 0);

// The smallest rectangle holding every pixel of exactly this colour.
QRect BoxOf(const QImage& picture, const QColor& colour) {
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

class PreviewPictureTest : public ViewWindowTest {
protected:
    // A note whose text point is the cube's corner at the right of the top view, with a note
    // text (its red icon) and a message far wider than the cube's margin (but narrower than the
    // picture at a new note's readable size).
    void AddNoteAtTheRightEdge() {
        float arrow[3] = {1, 0, 1}, text[3] = {1, 0, 1};
        BSTR message = SysAllocString(u"a label past the model");
        BSTR note = SysAllocString(u"see the drawing");
        BSTR empty = SysAllocString(u"");
        LONG noteID = 0;
        ASSERT_EQ(sg_->AddNote(arrow, text, message, note, empty, empty, &noteID), S_OK);
        for (BSTR s : {message, note, empty})
            SysFreeString(s);
    }
    QImage Preview(int viewType) {
        PicturePane pane(doc_.get());
        pane.Camera().m_nViewType = viewType;
        EXPECT_TRUE(pane.FitToScene(kSide, kSide));
        OffscreenScope offscreen(kSide, kSide, g_bRenderingOffscreen);
        QString error;
        QImage picture = pane.Render(nullptr, kSide, kSide, kGrey, &error);
        EXPECT_FALSE(picture.isNull()) << error.toStdString();
        return picture;
    }
};

TEST_F(PreviewPictureTest, LabelsLieWholeInsideInTheScreensColours) {
    AddCube(0.5f, 0.5f, 0.5f);
    AddNoteAtTheRightEdge();
    auto* dimension = new FKalvexDistanceDim;
    dimension->SetGeometry(-1, -1, 1, 1, -1, 1, 0, -1.5f, 1);
    doc_->m_graphObjList.AddTail(dimension);
    for (int viewType : {kViewTop, kViewIso}) {
        SCOPED_TRACE(viewType);
        const QImage picture = Preview(viewType);
        if (picture.isNull())
            continue;
        // The note's box (with its icons' box) is whole: its black rim shows inside the
        // picture on every side.
        const QRect paper = BoxOf(picture, kNotePaper);
        ASSERT_FALSE(paper.isEmpty());
        EXPECT_TRUE(QRect(1, 1, kSide - 2, kSide - 2).contains(paper))
            << paper.x() << "," << paper.y() << " " << paper.width() << " x " << paper.height();
        if (paper.right() + 1 < kSide) {
            EXPECT_EQ(picture.pixelColor(paper.right() + 1, paper.bottom() - 2), kInk);
        }
        // The dimension's label: the pale box, with black text in it, as on the screen.
        const QRect pale = BoxOf(picture, kDimensionBox);
        ASSERT_FALSE(pale.isEmpty()) << "no pale dimension box";
        int ink = 0;
        for (int y = pale.top(); y <= pale.bottom(); ++y)
            for (int x = pale.left(); x <= pale.right(); ++x)
                ink += picture.pixelColor(x, y) == kInk;
        EXPECT_GT(ink, 10) << "the label's text";
        EXPECT_EQ(BoxOf(picture, QColor(255, 0, 0)).intersected(pale), QRect())
            << "red inside the dimension's box";
    }
    doc_->m_graphObjList.DeleteAll();
}

} // namespace
