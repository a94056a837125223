#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace kx {

namespace {

std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

MessageBoxHook& CurrentHook() {
    static MessageBoxHook hook;
    return hook;
}

// Without a host nobody can answer, so the box reports itself and takes its first button.
int DefaultMessageBox(const std::string& text, const std::string& caption, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> guard(HookLock());
    MessageBoxHook previous = std::move(CurrentHook());
    CurrentHook() = std::move(hook);
    return previous;
}

int MessageBox(const std::string& text, const std::string& caption, UINT type) {
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(HookLock());
        hook = CurrentHook();
    }
    // Called outside the lock: a hook may show a modal dialog or raise a message of its own.
    if (hook)
        return hook(text, caption, type);
    return DefaultMessageBox(text, caption, type);
}

} // namespace kx
