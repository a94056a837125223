// The assembly's part of the two scene files: the POV-Ray header that the root writes, and the
// walk that hands every enabled part instance the accumulated transform and mirrored flag.
#include "scenegraph/nodes/ZelAssembly.h"

namespace {
template <class F> void EachChild(const CObList& children, F f) {
    for (POSITION pos = children.GetHeadPosition(); pos != nullptr;) {
        f(static_cast<ZelAssemblyEntity*>(children.GetNext(pos)));
    }
}
} // namespace

void ZelAssembly::WritePoVRayHeader(std::FILE* out) {
    std::fputs("#global_settings { assumed_gamma 2.2 }\n", out);
    std::fputs("#include \"colors.inc\"\n", out);
    std::fputs("#include \"shapes.inc\"\n\n", out);
    std::fprintf(out, "camera {\n location <%.3f, %.3f, %.3f>\n look_at <%.3f, %.3f, %.3f> }\n\n",
                 cameraEye.x, cameraEye.y, cameraEye.z, cameraTarget.x, cameraTarget.y,
                 cameraTarget.z);
    std::fprintf(out, "light_source { <%.3f, %.3f, %.3f> color White }\n\n", cameraEye.x,
                 cameraEye.y, cameraEye.z);
    std::fprintf(out, "background { color rgb <%.3f %.3f %.3f> }\n\n", background[0], background[1],
                 background[2]);
    // The floor lies one unit below the whole scene.
    const ZelBoundBox box = GetBoundBox(ZelTransform());
    std::fprintf(out, "plane { z, %.3f \ntexture {pigment {color rgb <0.2 0.2 0.5>}}\n }\n\n",
                 box.zmin - 1.0);
}

void ZelAssembly::WriteVRML(std::FILE* out, const ZelTransform& t, int parity) {
    if (drawingEnabled == 0) {
        return;
    }
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    const int childParity = (parity != 0) != (mirrored != 0) ? 1 : 0;
    EachChild(Children(), [&](ZelAssemblyEntity* c) { c->WriteVRML(out, w, childParity); });
}

void ZelAssembly::WritePoVRay(const ZelTransform& t, std::FILE* out) {
    if (drawingEnabled == 0) {
        return;
    }
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    EachChild(Children(), [&](ZelAssemblyEntity* c) { c->WritePoVRay(w, out); });
}
