// The viewer's error message: its text in a box captioned "Kalvex" with the error icon and OK,
// through the message hook, so a test or the batch sees it as the window's user would.
#pragma once

#include "platform/ui/MessageBox.h"

#include <string>

inline void ErrorBox(const std::string& text) {
    kx::MessageBox(text, "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
}
