// Notices: what the viewer tells the user without asking anything (a grid switched off, what a
// translator left out of a drawing). The program installs a sink that puts them in the status
// bar and the message list; without one (the batch conversion, headless tests) a notice goes
// through the message hook as a plain OK message, so the batch log keeps it as before.
#pragma once

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>

// `text` is UTF-8 and may hold line ends.
using NoticeSink = std::function<void(const std::string& text)>;

// Installs `sink` (an empty function restores the message hook) and returns the one it replaced.
NoticeSink SetNoticeSink(NoticeSink sink);
// Hands `text` to the sink; without one, a message box of `type` (its icon; the buttons are OK)
// captioned `caption`.
void PostNotice(const std::string& text, UINT type, const std::string& caption = "Kalvex");
