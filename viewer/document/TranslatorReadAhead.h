// Starting the read of the file the viewer opens at start while it builds its window: the
// translator registered for the file's extension is asked to read ahead (IKalvexReadAhead), and
// the reference returned keeps it alive until the import has taken the read. A translator that
// cannot read ahead, or an extension not registered yet, gives null: the import reads as before.
#pragma once

#include "platform/com/Unknown.h"

#include <string>

// The caller owns the reference: kept until the file's import has returned; released earlier,
// it stops the read.
IUnknown* StartReadingAhead(const std::string& path);
