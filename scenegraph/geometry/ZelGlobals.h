// The two process-wide values that point comparisons and mesh operations read. Operations that
// need their own element's values install them for the length of a call (ZelScopedTolerances).
#pragma once

constexpr float kZelLoadPointTolerance = 0.0001f;
constexpr float kZelLoadThresholdAngle = 40.0f;

extern float zelPointTolerance; // same-point tolerance per axis, kZelLoadPointTolerance at load
extern float zelThresholdAngle; // feature-edge threshold in degrees, kZelLoadThresholdAngle at load

// Both values back to what they are when the library is loaded.
void ZelResetGlobals();

// Installs a point tolerance and threshold angle for the life of the object and puts the
// previous values back when it ends, whatever way the scope is left.
class ZelScopedTolerances {
public:
    ZelScopedTolerances(float pointTolerance, float thresholdAngle)
        : m_savedTolerance(zelPointTolerance), m_savedAngle(zelThresholdAngle) {
        zelPointTolerance = pointTolerance;
        zelThresholdAngle = thresholdAngle;
    }
    ~ZelScopedTolerances() {
        zelPointTolerance = m_savedTolerance;
        zelThresholdAngle = m_savedAngle;
    }
    ZelScopedTolerances(const ZelScopedTolerances&) = delete;
    ZelScopedTolerances& operator=(const ZelScopedTolerances&) = delete;

private:
    float m_savedTolerance;
    float m_savedAngle;
};
