// The server module: its lock count and the one class object that holds the scene graph.
#pragma once

#include "platform/base/WinTypes.h"

ULONG NodaraLock();
ULONG NodaraUnlock();
LONG NodaraLockCount();
