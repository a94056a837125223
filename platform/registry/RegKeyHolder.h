// An owning holder for one registry key handle, so that every way out of a scope closes it.
#pragma once

#include "platform/registry/Registry.h"

namespace kx {

// Owns one open HKEY and closes it with RegCloseKey at scope end.
class RegKeyHolder {
public:
    RegKeyHolder() = default;
    explicit RegKeyHolder(HKEY key) : key_(key) {}
    RegKeyHolder(const RegKeyHolder&) = delete;
    RegKeyHolder& operator=(const RegKeyHolder&) = delete;
    ~RegKeyHolder() { reset(); }

    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }
    // For out-parameters (RegOpenKeyEx, RegCreateKeyEx): closes what is held and hands out the
    // slot.
    HKEY* out() {
        reset();
        return &key_;
    }
    // Closes the key now.
    void reset() {
        if (key_ != nullptr)
            RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

} // namespace kx
