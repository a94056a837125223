// The pane's kept picture.
#include "viewer/view/panebase/KeptPicture.h"

#include "viewer/core/ViewCamera.h"
#include "viewer/core/ViewerState.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

// Keeps one framebuffer-object copy of a pane's colour, depth and stencil, so the pane can restore
// its last full picture and draw only feedback over it. KeyOf gathers the camera and view settings
// into a vector. Keep blits the pane's framebuffer into the private object and stores that key,
// Holds compares a later key with it, and Restore blits the picture back. A failed copy sets a
// flag that stays set, so every later Keep returns false and the pane draws in full.
KeptPicture::KeptPicture() = default;
KeptPicture::~KeptPicture() = default;

// Holds compares keys element by element with exact equality: a viewport that grows from 800 to
// 801 pixels, or any toggled setting, makes the kept picture stale.
std::vector<double> KeptPicture::KeyOf(const ViewCamera& c, int dragging) {
    std::vector<double> key = {
        c.m_dTarget[0], c.m_dTarget[1], c.m_dTarget[2], c.m_dAzimuth, c.m_dElevation, c.m_dDistance,
        c.m_dUp[0], c.m_dUp[1], c.m_dUp[2], c.m_dViewportWidth, c.m_dViewportHeight,
        static_cast<double>(c.m_nViewType), c.m_fScreenZoom, c.m_fScreenPanX, c.m_fScreenPanY,
        static_cast<double>(c.m_bScreenZoom), static_cast<double>(dragging), g_BackgroundColor[0],
        g_BackgroundColor[1], g_BackgroundColor[2], static_cast<double>(g_bAxisVisible),
        static_cast<double>(g_bGridVisible), g_fGridStep, static_cast<double>(g_nUnitOfMeasure),
        static_cast<double>(g_nNumberOfDigits), static_cast<double>(g_bDynamicShading),
        static_cast<double>(g_bCrossSection), g_dXSectNormal[0], g_dXSectNormal[1],
        g_dXSectNormal[2], g_dXSectPoint[0], g_dXSectPoint[1], g_dXSectPoint[2], g_dXSectSlider,
        g_dXSectDirection, static_cast<double>(g_bTransparentXSection),
        static_cast<double>(g_bXSectReferenceFrame),
        // the scene draws its vertices while they are picked
        static_cast<double>(g_bPickingActive == 1 && g_bVerticesVisibleOnPicking == 1),
        static_cast<double>(g_bDimensionsVisible), static_cast<double>(g_bMarkupsVisible)};
    return key;
}

// Both rectangles take m_fbo's size, so m_fbo must exist and match the pane's size; the scissor
// test stays off afterwards.
void KeptPicture::Copy(QOpenGLContext* context, GLuint from, GLuint to, GLbitfield buffers) {
    QOpenGLExtraFunctions* f = context->extraFunctions();
    const QSize size = m_fbo->size();
    // A copy obeys the scissor box, which the label painter may leave on.
    f->glDisable(GL_SCISSOR_TEST);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    f->glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(), size.height(),
                         buffers, GL_NEAREST);
}

bool KeptPicture::Keep(QOpenGLContext* context, GLuint frameBuffer, int width, int height,
                       const std::vector<double>& key) {
    // Cleared first so that any failure below leaves no picture kept.
    m_bKept = false;
    if (m_bCannotCopy || width <= 0 || height <= 0)
        return false;
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferBlit()) {
        m_bCannotCopy = true;
        return false;
    }
    // Rebuilt only when the size changes, for example 800x600 to 801x600; a same-sized object is
    // reused.
    if (!m_fbo || m_fbo->size() != QSize(width, height)) {
        m_fbo.reset();
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(
            width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
        if (!m_fbo->isValid()) {
            m_fbo.reset();
            m_bCannotCopy = true;
            return false;
        }
    }
    QOpenGLExtraFunctions* f = context->extraFunctions();
    // Drains older errors so the check after the blit sees only errors raised by this copy.
    while (f->glGetError() != GL_NO_ERROR) {
    }
    Copy(context, frameBuffer, m_fbo->handle(),
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Copy left the read and draw bindings split; this rebinds the pane's framebuffer to both
    // before drawing goes on.
    f->glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    // Buffers the copy cannot match (another depth format) make it fail: draw in full instead.
    if (f->glGetError() != GL_NO_ERROR) {
        m_bCannotCopy = true;
        return false;
    }
    m_key = key;
    m_bKept = true;
    return true;
}

// Needs m_fbo from a successful Keep. With withDepth false only colour is copied, and depth and
// stencil keep whatever the framebuffer holds.
void KeptPicture::Restore(QOpenGLContext* context, GLuint frameBuffer, bool withDepth) {
    Copy(context, m_fbo->handle(), frameBuffer,
         withDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                   : GL_COLOR_BUFFER_BIT);
    context->extraFunctions()->glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
}
