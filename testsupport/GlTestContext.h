// A real OpenGL context for tests, without a window or an X server: a pbuffer on Mesa's
// surfaceless EGL platform, desktop OpenGL in the compatibility profile so immediate-mode
// drawing runs as it does in the viewer, RGBA 8 bits per channel with a 24-bit depth buffer and
// an 8-bit stencil buffer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

class GlTestContext {
public:
    // A context of the given size, current on the calling thread with the viewport covering
    // it; null when none can be made, with the reason in *error.
    static std::unique_ptr<GlTestContext> Create(int width, int height, std::string* error);
    // The same, sharing its objects (buffers, textures, display lists) with `other`'s.
    static std::unique_ptr<GlTestContext> CreateSharing(const GlTestContext& other,
                                                        std::string* error);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    // Makes the context current on the calling thread again; false when EGL refuses.
    bool MakeCurrent();
    // Leaves the calling thread without a current context.
    static void DoneCurrent();
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The colour buffer as RGBA bytes, Width() * 4 per row, the bottom row first (GL order).
    std::vector<uint8_t> ReadPixels() const;
    // One pixel in window coordinates: x to the right, y up from the bottom row.
    std::array<uint8_t, 4> Pixel(int x, int y) const;

private:
    GlTestContext() = default;
    static std::unique_ptr<GlTestContext> Make(int width, int height, const GlTestContext* share,
                                               std::string* error);

    void* m_display = nullptr;
    void* m_surface = nullptr;
    void* m_context = nullptr;
    int m_width = 0;
    int m_height = 0;
};

} // namespace kxtest
