// For the fuzz targets: message boxes answer OK at once instead of going to standard error, as
// the compression messages would on every damaged block.
#pragma once

#include "platform/ui/MessageBox.h"

#include <string>

inline void QuietMessageBoxes() {
    static const bool quiet = [] {
        kx::SetMessageBoxHook(
            [](const std::string&, const std::string&, UINT) { return kx::IDOK; });
        return true;
    }();
    (void)quiet;
}
