// Message boxes raised by library code. The program installs a hook that shows a real dialog;
// without one the text goes to standard error and the first button's answer is returned.
// Tests install their own hook to see every message.
#pragma once

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>

namespace kx {

// Buttons (the low bits of the Windows type flags) and answers, with the Windows values.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Text and caption are UTF-8.
using MessageBoxHook =
    std::function<int(const std::string& text, const std::string& caption, UINT type)>;

// Installs `hook` (an empty function restores the default) and returns the one it replaced.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
int MessageBox(const std::string& text, const std::string& caption, UINT type = MB_OK);

} // namespace kx
