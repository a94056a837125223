// The pane as a window under an X server, drawing the real scene graph (registered in the test's
// own registry and created by class id): what shows in each view type, the active-pane frame,
// the corner label, note labels, the overlay list, printing to a PDF file and the grid rule.
#include "viewer/tests/ViewerTestSupport.h"
#include "viewer/view/tests/RecordingSceneGraph.h"
#include "viewer/view/tests/ViewWindowFixture.h"

#include "interfaces/ReadableColor.h"

#include "viewer/core/Settings.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewCamera.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComRuntime.h"
#include "platform/ui/MessageBox.h"
#include "testsupport/ProgramRun.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/output/OffscreenRenderer.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QPrinter>
#include <QTest>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// For each view type 0 to 8, the cube's projected box must show the cube at its centre and the
// background just right of it.
TEST_F(ViewWindowTest, TheCubeShowsWhereTheCameraPutsItInEveryViewType) {
    AddCube(1, 0, 0);
    // Turns the section on with the plane z = 0 through the origin, so the cross-section type has
    // something to cut.
    g_bCrossSection = 1;
    CMyKalvexView* view = MakeView();
    double normal[3] = {0, 0, 1}, point[3] = {0, 0, 0};
    ApplyCrossSectionPlane(normal, point);
    for (int type = 0; type <= 8; ++type) {
        // Each type starts from the same target, azimuth and elevation; perspective stands at 12
        // rather than 6.
        view->Camera().m_dTarget[0] = view->Camera().m_dTarget[1] = view->Camera().m_dTarget[2] = 0;
        view->Camera().m_dAzimuth = 30;
        view->Camera().m_dElevation = 20;
        view->Camera().m_dDistance = type == kViewPerspective ? 12 : 6;
        view->SetViewType(type);
        const QImage picture = view->GrabPicture();
        ASSERT_EQ(picture.width(), kWidth);
        // The cube's corners in the window: inside their box the centre shows the cube (in the
        // cross-section view its outline crosses the centre row), well outside it the background.
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        // Projects the cube's corners with the same projection the picture uses. The model matrix
        // is the identity because the cube is built at the origin.
        const ProjectionSetup s = PictureProjection(view->Camera(), view->ReadSceneBox());
        double identity[16];
        GlIdentity(identity);
        const int viewport[4] = {0, 0, kWidth, kHeight};
        for (int corner = 0; corner < 8; ++corner) {
            double w[3];
            ASSERT_TRUE(GlProject(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1,
                                  identity, s.matrix, viewport, &w[0], &w[1], &w[2]));
            for (int i = 0; i < 2; ++i) {
                lo[i] = std::min(lo[i], w[i]);
                hi[i] = std::max(hi[i], w[i]);
            }
        }
        const int cx = static_cast<int>((lo[0] + hi[0]) / 2);
        // GL window y counts from the bottom and image rows from the top, so the row is kHeight -
        // 1 - y.
        const int cy = kHeight - 1 - static_cast<int>((lo[1] + hi[1]) / 2);
        // A section through the cube's middle may be an outline only, so any non-background pixel
        // across the box's row (2 pixels either side) counts.
        if (type == kViewCrossSection) {
            bool outline = false;
            for (int x = static_cast<int>(lo[0]) - 2; x <= static_cast<int>(hi[0]) + 2; ++x)
                outline = outline || !Near(At(picture, x, cy), Background(), 10);
            EXPECT_TRUE(outline) << "view type " << type;
        } else {
            EXPECT_FALSE(Near(At(picture, cx, cy), Background(), 10)) << "view type " << type;
        }
        // 12 pixels right of the box must be background at the default tolerance of 3. The assert
        // keeps that column inside the pane.
        const int outsideX = static_cast<int>(hi[0]) + 12;
        ASSERT_LT(outsideX, kWidth - 2) << type;
        EXPECT_TRUE(Near(At(picture, outsideX, cy), Background())) << "view type " << type;
    }
}

// The second pane copies the first one's target, angles and distance, but starts in perspective
// rather than top.
TEST_F(ViewWindowTest, ANewPaneStartsFromTheCameraDrawnLastInPerspective) {
    CMyKalvexView* first = MakeView();
    first->Camera().m_dTarget[0] = 4;
    first->Camera().m_dAzimuth = 10;
    first->Camera().m_dElevation = -20;
    first->Camera().m_dDistance = 77;
    first->SetViewType(kViewTop);
    CMyKalvexView* second = MakeView();
    EXPECT_EQ(second->Camera().m_dTarget[0], 4);
    EXPECT_EQ(second->Camera().m_dAzimuth, 10);
    EXPECT_EQ(second->Camera().m_dElevation, -20);
    EXPECT_EQ(second->Camera().m_dDistance, 77);
    EXPECT_EQ(second->Camera().m_nViewType, kViewPerspective);
}

// With nothing in the scene, asking for the cross-section view leaves the camera in perspective.
TEST_F(ViewWindowTest, AnEmptySceneInTheCrossSectionViewPaintsAsPerspective) {
    CMyKalvexView* view = MakeView();
    view->SetViewType(kViewCrossSection);
    EXPECT_EQ(view->Camera().m_nViewType, kViewPerspective);
}

TEST_F(ViewWindowTest, TheActivePaneHasARedFrameAndTheOtherAWhiteOne) {
    CMyKalvexView* a = MakeView();
    CMyKalvexView* b = MakeView();
    CMyKalvexView::SetActiveView(a);
    for (const auto& [view, colour] :
         {std::pair{a, QColor(255, 0, 0)}, std::pair{b, QColor(255, 255, 255)}}) {
        const QImage picture = view->GrabPicture();
        // One point on each edge: left, right, top and bottom.
        for (const auto& [x, y] : {std::pair{0, kHeight / 2}, std::pair{kWidth - 1, kHeight / 3},
                                   std::pair{kWidth / 2, 0}, std::pair{kWidth / 3, kHeight - 1}})
            EXPECT_EQ(At(picture, x, y), colour) << x << "," << y;
    }
    // Activating b moves the red frame to it and turns a's frame white.
    CMyKalvexView::SetActiveView(b);
    EXPECT_EQ(At(a->GrabPicture(), 0, kHeight / 2), QColor(255, 255, 255));
    EXPECT_EQ(At(b->GrabPicture(), 0, kHeight / 2), QColor(255, 0, 0));
}

// Two backgrounds that differ only in red pick the two label colours: 0.6/0.5/0.5 gives olive,
// grey 0.5 gives yellow.
TEST_F(ViewWindowTest, TheCornerLabelIsOliveOnALightBackgroundAndYellowOnADarkOne) {
    struct Case {
        float background[3];
        QColor label;
    } cases[] = {
        {{0.6f, 0.5f, 0.5f}, QColor::fromRgbF(0.6f, 0.6f, 0.2f)},
        {{0.5f, 0.5f, 0.5f}, QColor(255, 255, 0)},
    };
    CMyKalvexView* view = MakeView();
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i)
            g_BackgroundColor[i] = c.background[i];
        view->OnDraw();
        const QImage picture = view->GrabPicture();
        int labelPixels = 0;
        // Counts the pixels within 2 of the label colour in the top-left corner; more than 10
        // means the label was drawn in that colour.
        for (int y = 1; y < 16; ++y)
            for (int x = 1; x < 50; ++x)
                labelPixels += Near(At(picture, x, y), c.label, 2);
        EXPECT_GT(labelPixels, 10) << c.background[0];
    }
}

TEST_F(ViewWindowTest, ANoteLabelIsAPaleBoxAtItsTextPoint) {
    AddCube(0.2f, 0.2f, 0.8f);
    // Fixes the text size at 40 × 12, so the box is exactly 48 × 18 whatever fonts the system has.
    SetNoteTextMeasure([](const QFont&, const QString&, int* w, int* h) {
        *w = 40;
        *h = 12;
    });
    float arrow[3] = {1, 1, 1}, text[3] = {0, 0, 0};
    BSTR message = SysAllocString(u"hello");
    BSTR empty = SysAllocString(u"");
    LONG noteID = 0;
    ASSERT_EQ(sg_->AddNote(arrow, text, message, empty, empty, empty, &noteID), S_OK);
    SysFreeString(message);
    SysFreeString(empty);
    CMyKalvexView* view = MakeView();
    view->SetViewType(kViewTop); // the text point (the origin) at the pane's centre
    const QImage picture = view->GrabPicture();
    // Puts the normal measurement back once the picture is taken, so later tests measure real
    // text.
    SetNoteTextMeasure({});
    // The box runs from 3 right and 10 above the point, 40 + 8 by 12 + 6 pixels.
    const int left = kWidth / 2 + 3, top = kHeight / 2 - 10;
    // (The text point may project a hair left of the centre, which truncation makes a pixel.)
    const QColor paper(255, 255, 221), ink(0, 0, 0);
    // Searches up to 2 pixels either side for the box's black left border on row top + 8, then for
    // its top border in column l + 10.
    int l = left - 2;
    while (l <= left + 2 && At(picture, l, top + 8) != ink)
        ++l;
    int t = top - 2;
    while (t <= top + 2 && At(picture, l + 10, t) != ink)
        ++t;
    EXPECT_LE(std::abs(l - left), 1);
    EXPECT_LE(std::abs(t - top), 1);
    EXPECT_EQ(At(picture, l + 2, t + 2), paper);
    EXPECT_EQ(At(picture, l + 47, t + 8), ink);  // 48 wide
    EXPECT_EQ(At(picture, l + 10, t + 17), ink); // 18 high
    EXPECT_EQ(At(picture, l + 46, t + 16), paper);
    // One past the right and bottom borders is no longer paper.
    EXPECT_NE(At(picture, l + 48, t + 8), paper);
    EXPECT_NE(At(picture, l + 10, t + 18), paper);
}

// A note's text keeps its colour on the label's pale paper where it shows there, and is
// darkened as the model's lines are where it would not (a pale yellow, contrast 1.1).
TEST_F(ViewWindowTest, ANoteLabelsTextShowsOnItsPaper) {
    AddCube(0.2f, 0.2f, 0.8f);
    float arrow[3] = {1, 1, 1}, text[3] = {0, 0, 0};
    BSTR message = SysAllocString(u"HHHH");
    BSTR empty = SysAllocString(u"");
    LONG noteID = 0, err = 0;
    ASSERT_EQ(sg_->AddNote(arrow, text, message, empty, empty, empty, &noteID), S_OK);
    SysFreeString(message);
    SysFreeString(empty);
    CMyKalvexView* view = MakeView();
    view->SetViewType(kViewTop); // the text point (the origin) at the pane's centre
    const QColor paper(255, 255, 221);
    const float paperRgb[3] = {1, 1, 221 / 255.0f};
    const struct {
        const char* name;
        ULONG colorRef; // 0x00BBGGRR
        bool kept;
    } cases[] = {{"blue", 0x00FF0000, true}, {"pale yellow", 0x0080FFFF, false}};
    // Blue must keep its own colour; pale yellow must be replaced by a darker colour. Either way,
    // the best contrast against the paper must reach the line minimum, less 0.05 tolerance.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sg_->SetNoteTextColor(noteID, c.colorRef, &err);
        view->OnDraw();
        const QImage picture = view->GrabPicture();
        // Unpacks the red, green and blue bytes in the 0x00BBGGRR order.
        const QColor own(static_cast<int>(c.colorRef & 0xFF),
                         static_cast<int>((c.colorRef >> 8) & 0xFF),
                         static_cast<int>((c.colorRef >> 16) & 0xFF));
        // Inside the box (3 right of and 10 above the point, the text 4 and 2 in from that).
        float best = 1;
        bool ownColour = false;
        // Scans a region inside the box, keeping the highest contrast any pixel has with the paper
        // and whether any pixel is within 8 of the note's own colour.
        for (int y = kHeight / 2 - 8; y < kHeight / 2 + 8; ++y)
            for (int x = kWidth / 2 + 7; x < kWidth / 2 + 40; ++x) {
                const QColor p = At(picture, x, y);
                const float rgb[3] = {p.redF(), p.greenF(), p.blueF()};
                best = std::max(best, readable::Contrast(rgb, paperRgb));
                ownColour = ownColour || Near(p, own, 8);
            }
        EXPECT_GE(best, readable::kMinLineContrast - 0.05f);
        EXPECT_EQ(ownColour, c.kept);
    }
}

TEST_F(ViewWindowTest, AnOverlayItemShowsUntilRedrawNow) {
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6;
    view->SetViewType(kViewTop);
    OverlayItem line;
    line.kind = OverlayItem::kLine;
    line.points = {-1, 0.5, 0, 1, 0.5, 0};
    line.color = QColor(0, 255, 255);
    line.width = 3;
    view->Overlays().Add(line);
    // Paints the overlay list onto the current picture without a full redraw.
    view->ShowOverlays();
    // y = 0.5 lies 1/12 of the visible height (distance 6) above the centre.
    const int y = kHeight / 2 - kHeight / 12;
    EXPECT_EQ(At(view->GrabPicture(), kWidth / 2, y), QColor(0, 255, 255));
    // Toggling an item already in the list removes it; toggling again puts it back.
    view->Overlays().Toggle(line);
    EXPECT_TRUE(view->Overlays().Empty()); // drawn twice "XOR", it is gone
    view->Overlays().Toggle(line);
    // A full redraw empties the list, and the line is gone from the picture.
    view->OnDraw();
    EXPECT_TRUE(view->Overlays().Empty());
    EXPECT_NE(At(view->GrabPicture(), kWidth / 2, y), QColor(0, 255, 255));
}

TEST_F(ViewWindowTest, PrintingToAPdfFileGivesOnePageWithThePicture) {
    AddCube(1, 0.5f, 0);
    CMyKalvexView* view = MakeView();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string path = root_ + "/print.pdf";
    printer.setOutputFileName(QString::fromStdString(path));
    // Prepares the printer for a PDF file in the test's directory.
    ASSERT_TRUE(view->OnPreparePrinting(&printer, true));
    view->OnDraw(&printer);
    // Printing renders offscreen; afterwards the offscreen flag and width are back at 0.
    EXPECT_EQ(g_bRenderingOffscreen, 0);
    EXPECT_EQ(g_nOffscreenWidth, 0);
    const std::string pdf = ReadFile(path);
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    // Counts "/Type /Page" entries but skips "/Type /Pages", which compares equal over the first
    // 11 characters.
    size_t pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 1u);
    // The picture goes into the file as an image at twice the pane's size.
    EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos);
    // The picture is drawn at twice the pane's size.
    EXPECT_NE(pdf.find("/Width " + std::to_string(2 * kWidth)), std::string::npos);
    EXPECT_NE(pdf.find("/Height " + std::to_string(2 * kHeight)), std::string::npos);
    // Printing raised no message box.
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ViewWindowTest, TheTopViewShowsItsGridWithLabelsAlongTheTop) {
    g_bGridVisible = 1;
    g_bQuietGrid = 0; // the classic grid, in its full colours
    g_fGridStep = 10;
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 100; // every line major and labelled: 10 mm apart, 18 pixels
    view->SetViewType(kViewTop);
    const QImage picture = view->GrabPicture();
    const QColor major = QColor::fromRgbF(0.95f, 0.95f, 0.95f);
    int dashes = 0; // the line x = 0, stippled, in the column at the centre or beside it
    // Takes the best of the five columns around the centre. Over rows 30 to 109 (80 rows), more
    // than 20 pixels but fewer than 80 in the line colour means a dashed line, not a solid one.
    for (int x = kWidth / 2 - 2; x <= kWidth / 2 + 2; ++x) {
        int here = 0;
        for (int y = 30; y < kHeight - 70; ++y)
            here += Near(At(picture, x, y), major, 2);
        dashes = std::max(dashes, here);
    }
    EXPECT_GT(dashes, 20);
    EXPECT_LT(dashes, kHeight - 100);
    int labelPixels = 0; // numbers right of the corner label, near the top edge
    for (int y = 2; y < 20; ++y)
        for (int x = 70; x < kWidth - 2; ++x)
            labelPixels += Near(At(picture, x, y), major, 2);
    EXPECT_GT(labelPixels, 20);
    // The perspective view does not show the grid at this spot.
    view->SetViewType(kViewPerspective);
    EXPECT_FALSE(Near(At(view->GrabPicture(), kWidth / 2, 40), major, 2));
}

TEST_F(ViewWindowTest, EachPaneContextHoldsTheGlyphLists) {
    CMyKalvexView* view = MakeView();
    // glIsList asks the current context, so the pane's own context is made current for the checks.
    view->makeCurrent();
    // Lists from 1000, indexed by character code ('A' among them), run up to 1254; 1255 is not a
    // list.
    EXPECT_TRUE(glIsList(1000));
    EXPECT_TRUE(glIsList(1000 + 'A'));
    EXPECT_TRUE(glIsList(1254));
    EXPECT_FALSE(glIsList(1255));
    view->doneCurrent();
}

TEST_F(ViewWindowTest, TheSelectionHighlightShowsUntilRedrawNow) {
    AddCube(0, 0, 1);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6;
    view->SetViewType(kViewTop);
    // Counts the near-red pixels in the middle half of the picture, where the blue cube shows.
    auto redPixels = [&] {
        const QImage picture = view->GrabPicture();
        int count = 0;
        for (int y = kHeight / 4; y < 3 * kHeight / 4; ++y)
            for (int x = kWidth / 4; x < 3 * kWidth / 4; ++x)
                count += Near(At(picture, x, y), QColor(255, 0, 0), 30);
        return count;
    };
    const int before = redPixels();
    LONG child = 0, err = 0;
    // The cube's instance is the first child of node 0, to which AddCube parented it.
    sg_->GetFirstChild(0, &child, &err);
    sg_->SetSelected(child, 1, &err);
    // Draws the highlight over the current picture; the following full redraw brings the count
    // back exactly to its earlier value.
    view->DrawSelectionHighlight();
    EXPECT_GT(redPixels(), before + 20);
    view->OnDraw();
    EXPECT_EQ(redPixels(), before);
}

TEST_F(ViewWindowTest, ANewSectionPlaneGoesToTheSceneAndEveryPaneRedraws) {
    RecordingSceneGraph recorder;
    // Swaps in a recording scene graph so the calls can be checked in order; the real one is
    // restored at the end, before TearDown.
    doc_->m_pSceneGraph = &recorder;
    g_bCrossSection = 1;
    MakeView();
    MakeView();
    // Forgets the calls the panes made while being created.
    recorder.calls.clear();
    double normal[3] = {0, 3, 4}, point[3] = {1, 2, 3};
    ApplyCrossSectionPlane(normal, point);
    // The normal (0, 3, 4) has length 5, so its y component becomes 0.6.
    EXPECT_DOUBLE_EQ(g_dXSectNormal[1], 0.6);
    ASSERT_GE(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0], "SetCrossSectionPlane");
    EXPECT_EQ(recorder.calls[1], "EnableCrossSection(1)");
    // The plane is set and enabled first; then each of the two panes draws once with mode 4.
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "Draw(4)"), 2);
    doc_->m_pSceneGraph = sg_;
}

TEST_F(ViewWindowTest, TheSectionsReferenceFrameIsAWhiteSquareOnThePlane) {
    // Seen from the top, the plane z = 0's square of side 4 x 0.03 x 100 mm: 21.6 pixels.
    g_bCrossSection = 1;
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 100;
    auto whitePixels = [&] {
        view->SetViewType(kViewTop);
        const QImage picture = view->GrabPicture();
        int count = 0;
        for (int y = kHeight / 2 - 15; y < kHeight / 2 + 15; ++y)
            for (int x = kWidth / 2 - 15; x < kWidth / 2 + 15; ++x)
                count += At(picture, x, y) == QColor(255, 255, 255);
        return count;
    };
    // With the frame switch off there is no white at all around the centre.
    EXPECT_EQ(whitePixels(), 0);
    g_bXSectReferenceFrame = 1;
    // A square outline 21.6 pixels a side has about 86 pixels. The range 60 to 120 allows for
    // rounding, and a filled square (about 466) would fail it.
    EXPECT_GT(whitePixels(), 60);
    EXPECT_LT(whitePixels(), 120);
}

TEST_F(ViewWindowTest, AFailingFrameEndsInTheWarningAndTheNextOnePaints) {
    struct Throwing : RecordingSceneGraph {
        bool fail = true;
        // Throws from inside the frame's drawing while fail is set.
        HRESULT Draw(LONG node, LONG mode, LONG* errCode) override {
            if (fail)
                throw std::runtime_error("damaged scene");
            return RecordingSceneGraph::Draw(node, mode, errCode);
        }
    } broken;
    doc_->m_pSceneGraph = &broken;
    CMyKalvexView* view = MakeView();
    view->OnDraw();
    // Processes pending events before checking, so a warning queued for later is counted too.
    QApplication::processEvents();
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_[0],
              "Unexpected error updating the display.\nIt is likely the case that "
              "the graphic database is corrupted.\nPlease exit Kalvex and try again.");
    // The failed frame still leaves the offscreen flag off.
    EXPECT_EQ(g_bRenderingOffscreen, 0);
    broken.fail = false;
    messages_.clear();
    broken.calls.clear();
    view->OnDraw();
    QApplication::processEvents();
    EXPECT_TRUE(messages_.empty());
    // Once drawing stops throwing, the next frame runs through to Draw(0) with no warning.
    EXPECT_EQ(broken.calls.back(), "Draw(0)");
    doc_->m_pSceneGraph = sg_;
}

TEST_F(ViewWindowTest, AGridTooFineIsSwitchedOffOnceWithoutWritingTheSetting) {
    AddCube(1, 0, 0);
    g_bGridVisible = 1;
    g_fGridStep = 10;
    CMyKalvexView* view = MakeView();
    // 2000/200 = 10 is not above 10, so the grid stays on and nothing is said.
    view->Camera().m_dDistance = 2000; // the rule is strict: 2000 / 200 is not above 10
    view->SetViewType(kViewTop);
    QApplication::processEvents();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(g_bGridVisible, 1);
    view->Camera().m_dDistance = 3000;
    // 3000/200 = 15 is above 10. Two frames still give one warning, because the first one switches
    // the grid off.
    view->OnDraw();
    view->OnDraw();
    QApplication::processEvents();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Warning. Grid has been switched off because the grid\nstep it was "
                            "too small for the current view settings.");
    EXPECT_EQ(g_bGridVisible, 0);
    // The change is not saved: reading the setting still returns the default passed in.
    EXPECT_EQ(ReadEnvironmentString("GridVisible", "unwritten"), "unwritten");
}

// Run on its own with the X platform's OpenGL switched off (QT_XCB_GL_INTEGRATION=none), where
// no context can be made.
TEST_F(ViewWindowTest, APaneWithoutAContextSaysSoOnceAndPaintsNothing) {
    // Skipped unless the environment variable switches OpenGL off for the X platform.
    if (qgetenv("QT_XCB_GL_INTEGRATION") != "none")
        GTEST_SKIP() << "runs where OpenGL is switched off";
    // Built by hand rather than with MakeView, because MakeView expects the window to be exposed.
    views_.push_back(std::make_unique<CMyKalvexView>(doc_.get()));
    CMyKalvexView* view = views_.back().get();
    view->resize(kWidth, kHeight);
    view->show();
    view->OnDraw();
    // A second pane that also fails must not add a second message.
    views_.push_back(std::make_unique<CMyKalvexView>(doc_.get()));
    views_.back()->show();
    views_.back()->OnDraw();
    QApplication::processEvents();
    // The failing pane has no context and hides itself, and the class reports that no context can
    // be made.
    EXPECT_FALSE(view->HasContext());
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(CMyKalvexView::CanMakeContext());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("Error! ", 0), 0u);
}

TEST_F(ViewWindowTest, TheOffscreenRendererLetsGoOfItsContextWhenDrawingFails) {
    CMyKalvexView* view = MakeView();
    QOpenGLContext* before = QOpenGLContext::currentContext();
    QString error;
    // A drawing step that throws: Render passes the exception on, and the previously current
    // context is current again afterwards.
    auto fails = [] { throw std::runtime_error("drawing failed"); };
    EXPECT_THROW(OffscreenRenderer::Instance().Render(
                     view->context(), 40, 30, fails, [](QImage&) {}, &error),
                 std::runtime_error);
    EXPECT_EQ(QOpenGLContext::currentContext(), before);
    // A drawing step that clears to green yields a 40 × 30 image that is green at its centre, and
    // the current context is left as it was.
    const QImage picture = OffscreenRenderer::Instance().Render(
        view->context(), 40, 30,
        [] {
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        },
        [](QImage&) {}, &error);
    ASSERT_EQ(picture.size(), QSize(40, 30));
    EXPECT_EQ(picture.pixelColor(20, 15), QColor(0, 255, 0));
    EXPECT_EQ(QOpenGLContext::currentContext(), before);
}

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before any test creates a widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
