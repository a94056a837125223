// The shared geometry definition that part instances place in the scene. A part lives while a
// part instance holds it; the holder that brings the use count to 0 deletes it.
#pragma once

#include "platform/archive/Archive.h"

class ZelPart : public CObject {
    DECLARE_SERIAL(ZelPart)
public:
    ZelPart() = default;
    ~ZelPart() override = default;
    ZelPart(const ZelPart&) = delete;
    ZelPart& operator=(const ZelPart&) = delete;

    void Serialize(CArchive& ar) override;

    int32_t partId = 0;
    int32_t useCount = 0;
    int32_t visitedMark = 0; // set by the geometry walks so a shared part is handled once
};
