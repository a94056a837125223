// IKalvexReadAhead: a translator that can start reading a file before it is asked to import it,
// asked of the translator object with QueryInterface. The viewer starts the read when it knows
// the file to open, then builds its window while the reader works; the Import that follows
// takes what was read. A translator without it reads at Import, so callers treat E_NOINTERFACE
// as "nothing to start".
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/com/Unknown.h"

constexpr IID IID_IKalvexReadAhead = {
    0x7B2E91C4, 0x3A6D, 0x4F18, {0xB5, 0x27, 0x9C, 0x40, 0xE3, 0x1A, 0x6F, 0x82}};

struct IKalvexReadAhead : IUnknown {
    // Starts reading `path` now. An Import of the same file by an object of the same translator
    // in this process, while this object lives, takes what was read; when this object goes
    // without such an Import, the read is stopped. S_OK when a read was started.
    virtual HRESULT ReadAhead(BSTR path) = 0;

protected:
    ~IKalvexReadAhead() = default;
};
