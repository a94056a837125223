// Contrast of line colours against the background.
#include "scenegraph/geometry/ZelReadableColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

float ZelLuminance(const float rgb[3]) {
    return readable::Luminance(rgb);
}

float ZelContrast(const float a[3], const float b[3]) {
    return readable::Contrast(a, b);
}

void ZelReadableColor(const float color[3], const float background[3], float out[3],
                      float minimum) {
    readable::ReadableColor(color, background, out, minimum);
}

namespace {

// A colour's components as bytes, clamped to 0..1 first, three to a number.
std::uint64_t BytesOf(const float c[3], float scale = 1.0f) {
    std::uint64_t bytes = 0;
    for (int i = 0; i < 3; ++i)
        bytes = bytes << 8 | static_cast<std::uint64_t>(
                                 std::lround(std::clamp(c[i] * scale, 0.0f, 1.0f) * 255.0f));
    return bytes;
}

// Answers remembered per thread, one slot per hash of the question's bytes (a colour and a
// background, and a light): a drawing holds few colours, and a frame asks for each many times.
// Plain data only, so the thread holds no destructor of this library: one registered for a
// thread's objects keeps the library mapped after its last object is released.
class ColorMemo {
public:
    // The colour remembered for the question, else what `work` gives, remembered.
    template <class Work>
    void Answer(std::uint64_t colors, std::uint64_t light, const float color[3], float out[3],
                Work work) {
        const std::uint64_t hash = (colors ^ light * 0xC2B2AE3D27D4EB4Full) * 0x9E3779B97F4A7C15ull;
        Slot& slot = m_slots[hash >> (64 - kSlotBits)];
        if (!slot.used || slot.colors != colors || slot.light != light) {
            work(slot.rgb);
            slot.keep =
                slot.rgb[0] == color[0] && slot.rgb[1] == color[1] && slot.rgb[2] == color[2];
            slot.colors = colors;
            slot.light = light;
            slot.used = true;
        }
        for (int c = 0; c < 3; ++c)
            out[c] = slot.keep ? color[c] : slot.rgb[c];
    }

private:
    static constexpr int kSlotBits = 9;
    struct Slot {
        std::uint64_t colors;
        std::uint64_t light;
        bool used;
        bool keep;
        float rgb[3];
    };
    Slot m_slots[std::size_t{1} << kSlotBits];
};
static_assert(std::is_trivially_destructible_v<ColorMemo>);

} // namespace

void ZelReadableLineColor(const float color[3], const float background[3], float out[3]) {
    static thread_local ColorMemo memo;
    memo.Answer(BytesOf(color) << 24 | BytesOf(background), 0, color, out,
                [&](float rgb[3]) { ZelReadableColor(color, background, rgb); });
}

// What a lit surface of material colour `m` shows: m times the light's share, at most 1.
static void Shown(const float m[3], const float lit[3], float out[3]) {
    for (int c = 0; c < 3; ++c)
        out[c] = std::clamp(m[c] * lit[c], 0.0f, 1.0f);
}

// As ZelReadableColor, the mix taken in the material's colour and its contrast judged on what
// the light makes of it, so a dim light moves the material further.
static void ReadableUnderLight(const float color[3], const float lit[3], const float background[3],
                               float out[3]) {
    readable::LeastMixAway(
        color, background, kZelMinLineContrast,
        [lit](const float m[3], float seen[3]) { Shown(m, lit, seen); }, out);
}

// Remembered per colour, light and background, as the lines'; lights may add up past 1, so
// the light's share is taken halved.
void ZelReadableLitColor(const float color[3], const float lit[3], const float background[3],
                         float out[3]) {
    static thread_local ColorMemo memo;
    memo.Answer(BytesOf(color) << 24 | BytesOf(background), BytesOf(lit, 0.5f), color, out,
                [&](float rgb[3]) { ReadableUnderLight(color, lit, background, rgb); });
}
