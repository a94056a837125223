// Which side of a limit in degrees the angle between two unit vectors lies on, decided from
// their dot product where it is clear of the limit's cosine, so that most pairs need no arc
// cosine: the margin is far wider than the rounding of the arc cosine and the product, so the
// answer is that of comparing ZelTriangle::AngleBetween. Near the cosine, outside [-1, 1] (an
// undefined angle) and for limits outside (0, 180) the angle itself is compared.
#pragma once

#include "scenegraph/elements/ZelTriangle.h"

#include <cmath>

class ZelAngleLimit {
public:
    explicit ZelAngleLimit(float degrees) : m_degrees(degrees) {
        m_fast = degrees > 0.0f && degrees < 180.0f;
        m_cosine =
            m_fast ? std::cos(static_cast<double>(degrees) / ZelTriangle::kDegreesPerRadian) : 0.0;
    }
    float Degrees() const { return m_degrees; }
    // AngleBetween(a, b) >= the limit, or > it when `strict`; a and b are anything with x, y
    // and z (triplettes, triangle normals).
    template <class A, class B> bool Reached(const A& a, const B& b, bool strict) const {
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
        const double d = dot;
        if (m_fast && d >= -1.0 && d <= 1.0) {
            if (d > m_cosine + kMargin) {
                return false;
            }
            if (d < m_cosine - kMargin) {
                return true;
            }
        }
        // AngleBetween's own sum, so the angle is the one it gives.
        const double angle = std::acos(d) * ZelTriangle::kDegreesPerRadian;
        return strict ? angle > m_degrees : angle >= m_degrees;
    }

private:
    static constexpr double kMargin = 1e-7;
    float m_degrees;
    bool m_fast;
    double m_cosine;
};
