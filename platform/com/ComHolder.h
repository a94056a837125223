// An owning holder for one COM interface pointer, so that every way out of a scope releases it.
#pragma once

namespace kx {

// Owns one reference to an interface (any type with Release) and releases it at scope end.
template <class T> class ComHolder {
public:
    ComHolder() = default;
    // Takes over the reference p carries (no AddRef).
    explicit ComHolder(T* p) : p_(p) {}
    ComHolder(const ComHolder&) = delete;
    ComHolder& operator=(const ComHolder&) = delete;
    ~ComHolder() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases what is held and hands out the slot.
    T** out() {
        reset();
        return &p_;
    }
    // The slot as the void** of QueryInterface and CoCreateInstance.
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    // Gives the reference up to the caller.
    T* release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    // Releases the reference now.
    void reset() {
        if (p_ != nullptr)
            p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

} // namespace kx
