// The instance's part of the two scene files: its part's elements, placed by the instance.
#include "scenegraph/nodes/ZelPartInstance.h"

#include "scenegraph/nodes/ZelPart.h"

void ZelPartInstance::WriteVRML(std::FILE* out, const ZelTransform& t, int parity) {
    if (m_part == nullptr || drawingEnabled == 0) {
        return;
    }
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    m_part->WriteVRML(out, w, (parity != 0) != (mirrored != 0) ? 1 : 0);
}

void ZelPartInstance::WritePoVRay(const ZelTransform& t, std::FILE* out) {
    if (m_part == nullptr || drawingEnabled == 0) {
        return;
    }
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    m_part->WritePoVRay(w, out);
}
