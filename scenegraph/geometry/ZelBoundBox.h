// Axis-aligned box with a valid flag; the empty box keeps its tiny bounds so that saved files
// carry them unchanged.
#pragma once

#include "platform/archive/Archive.h"

class ZelBoundBox : public CObject {
    DECLARE_SERIAL(ZelBoundBox)
public:
    ZelBoundBox();
    ZelBoundBox(const ZelBoundBox& o);
    ZelBoundBox& operator=(const ZelBoundBox& o) {
        Copy(o);
        return *this;
    }

    void Serialize(CArchive& ar) override;
    int IsEmpty() const { return valid == 0 ? 1 : 0; }
    void Copy(const ZelBoundBox& o);
    // Widens by o when o is valid; this box's own flag is not consulted.
    void Merge(const ZelBoundBox& o);
    float Diagonal() const;
    void DrawWire() const;

    float xmin, xmax, ymin, ymax, zmin, zmax;
    int32_t valid;
};
