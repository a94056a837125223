// Triangle soup that the benchmarks build from: quads and closed cylinders.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using Soup = std::vector<std::array<float, 9>>;

// The quad a, b, c, d as the triangles a b c and a c d.
inline void Quad(Soup& soup, const float a[3], const float b[3], const float c[3],
                 const float d[3]) {
    soup.push_back({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]});
    soup.push_back({a[0], a[1], a[2], c[0], c[1], c[2], d[0], d[1], d[2]});
}

// A tube of the given radius and height around the vertical line through (x, y), from height z,
// `sides` around and `rings` along, closed by a fan at each end (both ends wound alike, so the
// mesh's orientation step has work): 2 sides (rings + 1) triangles.
inline Soup ClosedCylinder(float x, float y, float z, double radius, double height, int sides,
                           int rings) {
    auto point = [&](int ring, int side, float out[3]) {
        const double a = 2 * std::numbers::pi * side / sides;
        out[0] = x + static_cast<float>(radius * std::cos(a));
        out[1] = y + static_cast<float>(radius * std::sin(a));
        out[2] = z + static_cast<float>(height * ring / rings);
    };
    Soup soup;
    soup.reserve(static_cast<size_t>(2 * sides * rings + 2 * sides));
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            float a[3], b[3], c[3], d[3];
            point(r, s, a);
            point(r, s + 1, b);
            point(r + 1, s + 1, c);
            point(r + 1, s, d);
            Quad(soup, a, b, c, d);
        }
    }
    for (const int r : {0, rings}) {
        const float centre[3] = {x, y, z + static_cast<float>(height * r / rings)};
        for (int s = 0; s < sides; ++s) {
            float a[3], b[3];
            point(r, s, a);
            point(r, s + 1, b);
            soup.push_back({centre[0], centre[1], centre[2], a[0], a[1], a[2], b[0], b[1], b[2]});
        }
    }
    return soup;
}

// A sphere of the given radius around (x, y, z), `rings` from pole to pole and `segments`
// around, wound outwards: 2 rings segments triangles, less the 2 segments whose corners meet at
// the poles (which a mesh drops).
inline Soup Sphere(float x, float y, float z, double radius, int rings, int segments) {
    auto point = [&](int ring, int segment, float out[3]) {
        const double polar = std::numbers::pi * ring / rings,
                     around = 2 * std::numbers::pi * segment / segments;
        out[0] = x + static_cast<float>(radius * std::sin(polar) * std::cos(around));
        out[1] = y + static_cast<float>(radius * std::sin(polar) * std::sin(around));
        out[2] = z + static_cast<float>(radius * std::cos(polar));
    };
    Soup soup;
    soup.reserve(static_cast<size_t>(2 * rings * segments));
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            float a[3], b[3], c[3], d[3];
            point(r, s, a);
            point(r + 1, s, b);
            point(r + 1, s + 1, c);
            point(r, s + 1, d);
            if (r != 0) {
                soup.push_back({a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]});
            }
            if (r != rings - 1) {
                soup.push_back({b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]});
            }
        }
    }
    return soup;
}
