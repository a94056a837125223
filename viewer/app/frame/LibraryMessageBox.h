// Library messages shown as the program's own boxes: no owner, the caption given, the text
// plain (a library message quotes file names and drawing texts). Installed as the hook of
// platform/ui; answers the platform's IDOK, IDYES and the like.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

int ShowLibraryMessageBox(const std::string& text, const std::string& caption, UINT type);
