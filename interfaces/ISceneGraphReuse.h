// ISceneGraphReuse: the scene graph made ready for an unrelated scene in the same process, asked
// of the scene graph object with QueryInterface. A process that converts drawing after drawing
// uses it so each drawing's saved bytes are those a fresh process writes; a caller that gets
// E_NOINTERFACE starts a fresh process instead.
#pragma once

#include "platform/com/Unknown.h"

constexpr IID IID_ISceneGraphReuse = {
    0xCD276BE7, 0xF183, 0x4B7C, {0xB2, 0xE3, 0xA0, 0x93, 0x4F, 0xF5, 0xA2, 0xCB}};

struct ISceneGraphReuse : IUnknown {
    // Everything a scene leaves behind goes back to what the library has when it is loaded: the
    // tree and the notes emptied, the id counter at zero (the next node is 1 again), the pending
    // nodes and the user-name walk dropped, and the process-wide point tolerance and threshold
    // angle at their first values. How the viewer asked the scene to be drawn (line weights,
    // edge colours, pixels per millimetre, motion drawing) stays: that is the viewer's, not the
    // scene's. The memory the scene held stays with the process's heap for the next scene.
    virtual HRESULT StartAfresh() = 0;

protected:
    ~ISceneGraphReuse() = default;
};
