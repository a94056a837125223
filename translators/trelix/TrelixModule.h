// The translator module: its lock count (every live object and class-object reference holds
// one), its own path (the reader program lies beside its folder), and the class id under which
// it registers for the exchange formats' extensions.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

ULONG TrelixLock();
ULONG TrelixUnlock();
LONG TrelixLockCount();
std::string TrelixModulePath();
