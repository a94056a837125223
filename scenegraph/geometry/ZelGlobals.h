// The two process-wide values that point comparisons and mesh operations read. Operations that
// need their own element's values install them for the length of a call (ZelScopedTolerances).
#pragma once

extern float zelPointTolerance; // same-point tolerance per axis, 0.0001 at load
extern float zelThresholdAngle; // feature-edge threshold in degrees, 40.0 at load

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
