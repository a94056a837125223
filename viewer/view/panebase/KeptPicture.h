// A pane's last scene picture, colour and depth, kept in a framebuffer object of its own so that
// feedback can be drawn over it again and again without drawing the model. The pane copies its
// frame here after a full picture and back before it draws the feedback. What the picture
// depends on (the camera, the size, the view settings) is recorded with it: a picture taken
// under other values is stale. A change of the scene is not seen here; whoever changes the scene
// redraws the panes, which takes a new picture.
#pragma once

#include <QtGui/qopengl.h>

#include <memory>
#include <vector>

class QOpenGLContext;
class QOpenGLFramebufferObject;
struct ViewCamera;

class KeptPicture {
public:
    KeptPicture();
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    // The values a picture of `camera` depends on now: the camera, the client size, the view
    // type, the screen zoom, the drag flags and the view settings the frame reads.
    static std::vector<double> KeyOf(const ViewCamera& camera, int dragging);

    // Whether a picture taken under `key` is kept.
    bool Holds(const std::vector<double>& key) const { return m_bKept && key == m_key; }
    void Forget() { m_bKept = false; }
    // Copies the frame of `frameBuffer` (width x height device pixels, the context current)
    // and records it under `key`. False, and nothing kept, where the context cannot copy
    // framebuffers; the pane then draws every picture in full.
    bool Keep(QOpenGLContext* context, GLuint frameBuffer, int width, int height,
              const std::vector<double>& key);
    // Copies the kept picture back into `frameBuffer`: its colour, and its depth when what is
    // drawn over it tests depth (half the copying otherwise).
    void Restore(QOpenGLContext* context, GLuint frameBuffer, bool withDepth);

private:
    void Copy(QOpenGLContext* context, GLuint from, GLuint to, GLbitfield buffers);

    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    std::vector<double> m_key;
    bool m_bKept = false;
    bool m_bCannotCopy = false;
};
