// Expected archive bytes written out by hand: little-endian scalars and the short string record.
// A test derives its own builder from it to add the records it pins, chaining as it goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

template <class Self> struct ByteBuilder {
    std::vector<uint8_t> b;

    Self& u8(uint8_t v) {
        b.push_back(v);
        return self();
    }
    Self& u16(uint16_t v) {
        u8(static_cast<uint8_t>(v & 0xFF));
        return u8(static_cast<uint8_t>(v >> 8));
    }
    Self& i32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        u16(static_cast<uint16_t>(u & 0xFFFF));
        return u16(static_cast<uint16_t>(u >> 16));
    }
    Self& f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return i32(static_cast<int32_t>(u));
    }
    Self& f64(double d) {
        const auto* p = reinterpret_cast<const uint8_t*>(&d);
        b.insert(b.end(), p, p + 8);
        return self();
    }
    // Strings shorter than 255 bytes: the length byte, then the characters.
    Self& str(const std::string& s) {
        u8(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return self();
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

// The node record of the scene tree written out by hand: two identity transforms, the name, the
// flags (drawing enabled, nothing else set), "Unset" as user name, the time, an empty reserved
// text, the property string and the parent (0: none, else the reference word).
struct NodeBytes : ByteBuilder<NodeBytes> {
    NodeBytes& identity() {
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 16; ++i) {
                f64(i % 5 == 0 ? 1.0 : 0.0);
            }
        }
        return *this;
    }
    NodeBytes& node(const std::string& name, int32_t hasParent, int32_t time, int parentRef,
                    const std::string& property = "prop") {
        identity().identity().str(name).i32(hasParent).i32(0).i32(1).i32(0).i32(0).str("Unset");
        i32(time).str("").str(property);
        if (parentRef == 0) {
            return i32(0);
        }
        return i32(1).u16(static_cast<uint16_t>(parentRef));
    }
    // A new class record: the new-class tag, schema 0 and the name.
    NodeBytes& newClass(const std::string& name) {
        u16(0xFFFF).u16(0).u16(static_cast<uint16_t>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        return *this;
    }
};
