// The translator module: its lock count (every live object and class-object reference holds
// one) and the class id under which it registers for .DWG, .DXF and .SAT.
#pragma once

#include "platform/base/WinTypes.h"

ULONG DraftonLock();
ULONG DraftonUnlock();
LONG DraftonLockCount();
