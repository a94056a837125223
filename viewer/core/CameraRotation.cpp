// Spherical helpers and the eye's turns.
#include "viewer/core/CameraRotation.h"

#include "viewer/core/Geometry.h"

#include <cmath>
#include <numbers>

double AzimuthOfVector(double x, double y, double) {
    if (x == 0.0 && y == 0.0)
        return 370.0;
    return std::atan2(y, x) * 180 / std::numbers::pi;
}

double ElevationOfVector(double x, double y, double z) {
    return std::atan2(z, std::sqrt(x * x + y * y)) * 180 / std::numbers::pi;
}

// Whole turns off a value beyond 360 either way; 360 itself stays.
static double ReduceTurns(double value) {
    if (std::fabs(value) > 360)
        value -= 360 * std::trunc(value / 360);
    return value;
}

void AddDegrees(double* angle, double*, double delta) {
    *angle = ReduceTurns(*angle + ReduceTurns(delta));
}

void RotateDirectionAboutX(double* az, double* el, double delta) {
    const double theta = ReduceTurns(delta) * std::numbers::pi / 180;
    double v[3];
    EyeDirection(*az, *el, v);
    const double w[3] = {v[0], std::cos(theta) * v[1] + std::sin(theta) * v[2],
                         std::cos(theta) * v[2] - std::sin(theta) * v[1]};
    *az = AzimuthOfVector(w[0], w[1], w[2]);
    *el = ElevationOfVector(w[0], w[1], w[2]);
}

void RotateDirectionAboutY(double* az, double* el, double delta) {
    const double phi = -ReduceTurns(delta) * std::numbers::pi / 180;
    double v[3];
    EyeDirection(*az, *el, v);
    const double w[3] = {std::cos(phi) * v[0] + std::sin(phi) * v[2], v[1],
                         std::cos(phi) * v[2] - std::sin(phi) * v[0]};
    *az = AzimuthOfVector(w[0], w[1], w[2]);
    *el = ElevationOfVector(w[0], w[1], w[2]);
}

// The five steps that turn the eye direction about `axis`: the axis turned into the XZ plane
// and onto X, the turn about X, and back.
static void RotateAbout(ViewCamera& camera, const double axis[3], double degrees) {
    double uAz = AzimuthOfVector(axis[0], axis[1], axis[2]);
    const double uEl = ElevationOfVector(axis[0], axis[1], axis[2]);
    const double m = std::atan2(-axis[1], axis[0]) * 180 / std::numbers::pi;
    double unused = 0;
    AddDegrees(&uAz, &unused, m);
    const double B = std::atan2(-std::sin(uEl * std::numbers::pi / 180),
                                std::cos(uAz * std::numbers::pi / 180) *
                                    std::cos(uEl * std::numbers::pi / 180)) *
                     180 / std::numbers::pi;
    AddDegrees(&camera.m_dAzimuth, &camera.m_dElevation, m);
    RotateDirectionAboutY(&camera.m_dAzimuth, &camera.m_dElevation, B);
    RotateDirectionAboutX(&camera.m_dAzimuth, &camera.m_dElevation, degrees);
    RotateDirectionAboutY(&camera.m_dAzimuth, &camera.m_dElevation, -B);
    AddDegrees(&camera.m_dAzimuth, &camera.m_dElevation, -m);
}

void RotateAboutUp(ViewCamera& camera, double degrees) {
    const double up[3] = {camera.m_dUp[0], camera.m_dUp[1], camera.m_dUp[2]};
    RotateAbout(camera, up, degrees);
}

void RotateAboutViewHorizontal(ViewCamera& camera, double degrees) {
    double v[3], h[3];
    EyeDirection(camera.m_dAzimuth, camera.m_dElevation, v);
    CrossProduct(camera.m_dUp, v, &h[0], &h[1], &h[2]);
    RotateAbout(camera, h, degrees);
    EyeDirection(camera.m_dAzimuth, camera.m_dElevation, v);
    CrossProduct(v, h, &camera.m_dUp[0], &camera.m_dUp[1], &camera.m_dUp[2]);
}

void OrthonormalizeUp(ViewCamera& camera) {
    double v[3], h[3];
    EyeDirection(camera.m_dAzimuth, camera.m_dElevation, v);
    CrossProduct(camera.m_dUp, v, &h[0], &h[1], &h[2]);
    NormalizeVector(&h[0], &h[1], &h[2]);
    CrossProduct(v, h, &camera.m_dUp[0], &camera.m_dUp[1], &camera.m_dUp[2]);
    NormalizeVector(&camera.m_dUp[0], &camera.m_dUp[1], &camera.m_dUp[2]);
}
