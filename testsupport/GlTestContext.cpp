/*
 * Builds an offscreen desktop OpenGL context for tests through EGL. OpenDisplay initialises a
 * display, preferring Mesa's surfaceless platform when the client extension list offers it and
 * falling back to the default display. Make then chooses a pbuffer configuration, creates a
 * surface of the requested size and a compatibility-profile context (optionally sharing with
 * another), and makes it current. The first display opened is only terminated at process exit
 * through TerminateAtExit, while each object's destructor releases just its own context and
 * surface. ReadPixels and Pixel read back the colour buffer of whatever context is current on the
 * calling thread, after glFinish.
 */
#include "testsupport/GlTestContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <link.h>

namespace kxtest {

namespace {

// Formats the failing call with this thread's EGL error code; snprintf cuts an overly long name at
// the 96-byte buffer instead of overrunning it.
std::string EglError(const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

bool HasExtension(const char* list, const char* name) {
    // A null list, as eglQueryString returns when it fails, holds no extensions.
    if (list == nullptr) {
        return false;
    }
    const size_t n = std::strlen(name);
    // A bare strstr hit could be a prefix or suffix of a longer name, so a hit only counts when
    // the list's start or a space precedes it and its end or a space follows it. For "EGL_foo" in
    // "EGL_foo_bar EGL_foo", the first hit fails endOk on '_', the search resumes 7 characters on,
    // and it matches at offset 12.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) {
            return true;
        }
    }
    return false;
}

// Keeps a loaded driver module (a "*_dri.so") mapped for the rest of the process.
int KeepDriverLoaded(dl_phdr_info* info, size_t, void*) {
    // RTLD_NOLOAD only adds a reference to a module already loaded, and RTLD_NODELETE keeps it
    // mapped even after its count falls to zero, so termination can't unmap the driver.
    if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // Returning 0 lets dl_iterate_phdr visit every loaded module.
    return 0;
}

// The driver's threads must be gone before the process ends: the leak checker of the sanitizer
// build stops every thread at exit, and a driver thread starting or ending under it has
// crashed it. Terminating the display (after the last context) joins them. The driver's
// module stays mapped, so what the driver keeps after that is still reachable from its own
// data and is no leak.
void TerminateAtExit(EGLDisplay display) {
    // Only the first display is registered: later calls return at once, so atexit holds a single
    // handler however many contexts are made.
    static EGLDisplay terminated = EGL_NO_DISPLAY;
    if (terminated != EGL_NO_DISPLAY) {
        return;
    }
    terminated = display;
    // atexit takes a plain function pointer, so the lambda captures nothing and reaches the
    // display through the static.
    std::atexit([] {
        dl_iterate_phdr(KeepDriverLoaded, nullptr);
        // The thread's current context is released first so eglTerminate can free everything;
        // eglReleaseThread then drops the thread's own EGL state.
        eglMakeCurrent(terminated, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(terminated);
        eglReleaseThread();
    });
}

// Mesa's surfaceless platform needs neither a window system nor a GPU (llvmpipe renders).
EGLDisplay OpenDisplay(std::string& why) {
    // Querying EGL_NO_DISPLAY returns the client extensions, which name the platforms available
    // before any display exists.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // eglGetPlatformDisplayEXT is an extension entry and can only be reached through
    // eglGetProcAddress.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr &&
        HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) {
            TerminateAtExit(d);
            return d;
        }
        // The reason ends in "; " so the fallback's own failure can be appended to it.
        why = EglError("the surfaceless platform display") + "; ";
    } else {
        why = "no EGL_MESA_platform_surfaceless; ";
    }
    // Fallback: whatever platform EGL picks by default.
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) {
        TerminateAtExit(d);
        return d;
    }
    why += EglError("the default display");
    return EGL_NO_DISPLAY;
}

} // namespace

std::unique_ptr<GlTestContext> GlTestContext::Create(int width, int height, std::string* error) {
    return Make(width, height, nullptr, error);
}

std::unique_ptr<GlTestContext> GlTestContext::CreateSharing(const GlTestContext& other,
                                                            std::string* error) {
    return Make(other.m_width, other.m_height, &other, error);
}

// fail writes the reason into *error when one is given and returns null. On each failing return,
// ctx's unique_ptr runs the destructor, which releases whatever was created so far.
std::unique_ptr<GlTestContext> GlTestContext::Make(int width, int height,
                                                   const GlTestContext* share, std::string* error) {
    std::string why;
    auto fail = [&](const std::string& reason) {
        if (error != nullptr) {
            *error = "no OpenGL test context (needs Mesa's EGL and its software renderer: "
                     "libegl-mesa0, libgl1-mesa-dri): " +
                     reason;
        }
        return nullptr;
    };
    // Both sides must be positive; for example 0 x 480 is rejected as "size 0 x 480".
    if (width <= 0 || height <= 0) {
        return fail("size " + std::to_string(width) + " x " + std::to_string(height));
    }
    EGLDisplay display = OpenDisplay(why);
    if (display == EGL_NO_DISPLAY) {
        return fail(why);
    }
    // The display is stored before anything else is created, so the destructor can release partial
    // work.
    std::unique_ptr<GlTestContext> ctx(new GlTestContext);
    ctx->m_display = display;
    ctx->m_width = width;
    ctx->m_height = height;

    // The bound API is per thread and selects desktop OpenGL rather than OpenGL ES for the context
    // below.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        return fail(EglError("eglBindAPI(EGL_OPENGL_API)"));
    }
    // clang-format off
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8,
                                       EGL_GREEN_SIZE, 8,
                                       EGL_BLUE_SIZE, 8,
                                       EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24,
                                       EGL_STENCIL_SIZE, 8,
                                       EGL_NONE};
    // clang-format on
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // Only one configuration is requested. A successful call with configCount 0 means nothing
    // matched, which gets its own message instead of an EGL error.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        return fail(configCount < 1
                        ? std::string("no RGBA8 / depth-24 / stencil-8 pbuffer configuration")
                        : EglError("eglChooseConfig"));
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    ctx->m_surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (ctx->m_surface == EGL_NO_SURFACE) {
        // Normalised to the null that the destructor tests.
        ctx->m_surface = nullptr;
        return fail(EglError("eglCreatePbufferSurface"));
    }
    // The compatibility profile keeps glBegin/glEnd, the fixed pipeline and the matrix stacks.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    ctx->m_context = eglCreateContext(
        display, config, share != nullptr ? share->m_context : EGL_NO_CONTEXT, contextAttributes);
    if (ctx->m_context == EGL_NO_CONTEXT) {
        ctx->m_context = nullptr;
        return fail(EglError("eglCreateContext (compatibility profile)"));
    }
    // MakeCurrent binds the surface and context just stored.
    if (!ctx->MakeCurrent()) {
        return fail(EglError("eglMakeCurrent"));
    }
    // A context that is current but answers no version is treated as unusable.
    if (glGetString(GL_VERSION) == nullptr) {
        return fail("the context answers no GL_VERSION");
    }
    glViewport(0, 0, width, height);
    return ctx;
}

// Unbinding first matters: EGL defers deleting a context or surface while it is still current.
GlTestContext::~GlTestContext() {
    if (m_display != nullptr) {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != nullptr) {
            eglDestroyContext(m_display, m_context);
        }
        if (m_surface != nullptr) {
            eglDestroySurface(m_display, m_surface);
        }
        // The display stays initialised until the process ends (TerminateAtExit): every
        // context of the platform shares it.
    }
}

// Static: it unbinds whatever display is current on the thread, whichever object made it current.
void GlTestContext::DoneCurrent() {
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

bool GlTestContext::MakeCurrent() {
    return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

std::vector<uint8_t> GlTestContext::ReadPixels() const {
    // The product is taken in size_t so large sizes can't overflow int; 640 x 480 gives 1,228,800
    // bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * m_height * 4);
    // glFinish completes pending drawing before the read.
    glFinish();
    // Pack alignment 1 makes each row exactly width * 4 bytes with no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::array<uint8_t, 4> GlTestContext::Pixel(int x, int y) const {
    std::array<uint8_t, 4> rgba{};
    // Coordinates outside the surface return zeros without touching GL.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return rgba;
    }
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

} // namespace kxtest
