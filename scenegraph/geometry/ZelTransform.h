// 4x4 placement with its inverse kept in step. Points are row vectors: x' = x*m0 + y*m4 + z*m8
// + m12; the sixteen numbers as floats are what glMultMatrixf takes.
#pragma once

#include "platform/archive/Archive.h"

class ZelTransform : public CObject {
    DECLARE_SERIAL(ZelTransform)
public:
    ZelTransform();
    ZelTransform(const ZelTransform& o);
    ZelTransform& operator=(const ZelTransform& o);

    void Serialize(CArchive& ar) override;
    void Reset();
    void RotateX(double a);
    void RotateY(double a);
    void RotateZ(double a);
    void Scale(double sx, double sy, double sz);
    void Translate(double tx, double ty, double tz);
    void MirrorXY();
    void MirrorXZ();
    void MirrorYZ();
    // matrix <- matrix x o.matrix, inverse <- o.inverse x inverse: o acts after this.
    void Multiply(const ZelTransform& o);
    // Replaces the matrix only; the inverse keeps its contents (projections are never inverted).
    void SetMatrix(const double m[16]);
    // The matrix as floats m0..m15, and transposed (element 4r+c to 4c+r).
    void ToFloats(float out[16]) const;
    void ToFloatsTransposed(float out[16]) const;

    double matrix[16];
    double inverse[16];

private:
    void Compose(const double e[16], const double eInv[16]);
};
