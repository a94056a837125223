// ASCII and binary tag reading with every length checked against the buffer.
#include "cadkit/dxf/DxfTokenizer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace cadkit {

DxfValueType dxfValueType(int code) {
    if (code >= 0 && code <= 9) {
        return DxfValueType::Text;
    }
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
        (code >= 210 && code <= 239) || (code >= 460 && code <= 469) ||
        (code >= 1010 && code <= 1059)) {
        return DxfValueType::Real;
    }
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) ||
        (code >= 270 && code <= 289) || (code >= 370 && code <= 389) ||
        (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070)) {
        return DxfValueType::Int16;
    }
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) ||
        (code >= 440 && code <= 459) || code == 1071) {
        return DxfValueType::Int32;
    }
    if (code >= 160 && code <= 169) {
        return DxfValueType::Int64;
    }
    if (code >= 290 && code <= 299) {
        return DxfValueType::Bool;
    }
    if ((code >= 310 && code <= 319) || code == 1004) {
        return DxfValueType::Binary;
    }
    return DxfValueType::Text;
}

DxfTokenizer::DxfTokenizer(std::string_view data) : data_(data) {
    if (data_.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
        binary_ = true;
        pos_ = kBinarySentinel.size();
        // The first tag is (0, "SECTION"): a zero byte followed by another zero means 2-byte codes.
        wideCodes_ = data_.size() >= pos_ + 2 && data_[pos_] == '\0' && data_[pos_ + 1] == '\0';
    } else if (data_.substr(0, 3) == "\xEF\xBB\xBF") {
        pos_ = 3;
    }
}

std::string DxfTokenizer::where() const {
    return binary_ ? "byte " + std::to_string(tagStart_) : "line " + std::to_string(tagLine_);
}

void DxfTokenizer::fail(const std::string& what) const {
    throw DxfError(what + " at " + where());
}

std::string_view DxfTokenizer::trimmed(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) {
        ++b;
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) {
        --e;
    }
    return s.substr(b, e - b);
}

std::string_view DxfTokenizer::line() {
    const char* begin = data_.data() + pos_;
    const void* nl = std::memchr(begin, '\n', data_.size() - pos_);
    std::size_t len = nl ? static_cast<const char*>(nl) - begin : data_.size() - pos_;
    pos_ += nl ? len + 1 : len;
    ++line_;
    if (len > 0 && begin[len - 1] == '\r') {
        --len;
    }
    return {begin, len};
}

bool DxfTokenizer::next(DxfTag& tag) {
    return binary_ ? nextBinary(tag) : nextAscii(tag);
}

bool DxfTokenizer::nextAscii(DxfTag& tag) {
    // Blank lines between tags (some writers end the file with one) are not tags.
    while (pos_ < data_.size()) {
        tagStart_ = pos_;
        tagLine_ = line_ + 1;
        std::string_view codeText = trimmed(line());
        if (codeText.empty()) {
            continue;
        }
        int code = 0;
        auto [end, ec] = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
        if (ec != std::errc() || end != codeText.data() + codeText.size()) {
            fail("group code \"" + std::string(codeText.substr(0, 40)) + "\" is not a number");
        }
        if (pos_ >= data_.size()) {
            fail("the file ends after group code " + std::to_string(code));
        }
        tag.code = code;
        tag.text = line();
        tag.numeric = false;
        return true;
    }
    return false;
}

bool DxfTokenizer::nextBinary(DxfTag& tag) {
    if (pos_ >= data_.size()) {
        return false;
    }
    tagStart_ = pos_;
    auto need = [&](std::size_t n) {
        if (data_.size() - pos_ < n) {
            fail("the file ends inside a tag");
        }
    };
    auto u8 = [&]() { return static_cast<unsigned char>(data_[pos_++]); };
    auto le = [&](std::size_t n) {
        need(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
        }
        pos_ += n;
        return v;
    };
    int code;
    if (wideCodes_) {
        code = static_cast<std::int16_t>(le(2));
    } else {
        code = u8();
        if (code == 255) {
            code = static_cast<std::int16_t>(le(2));
        }
    }
    tag.code = code;
    tag.text = {};
    tag.numeric = true;
    switch (dxfValueType(code)) {
    case DxfValueType::Text: {
        const char* begin = data_.data() + pos_;
        const void* nul = std::memchr(begin, '\0', data_.size() - pos_);
        if (!nul) {
            fail("the file ends inside a text value");
        }
        std::size_t len = static_cast<const char*>(nul) - begin;
        tag.text = {begin, len};
        tag.numeric = false;
        pos_ += len + 1;
        break;
    }
    case DxfValueType::Binary: {
        need(1);
        std::size_t len = u8();
        need(len);
        tag.text = data_.substr(pos_, len);
        tag.numeric = false;
        pos_ += len;
        break;
    }
    case DxfValueType::Real: {
        std::uint64_t bits = le(8);
        std::memcpy(&tag.real, &bits, sizeof bits);
        if (!std::isfinite(tag.real)) {
            fail("group " + std::to_string(code) + " holds a value that is not a finite number");
        }
        tag.integer = 0;
        break;
    }
    case DxfValueType::Int16:
        tag.integer = static_cast<std::int16_t>(le(2));
        tag.real = static_cast<double>(tag.integer);
        break;
    case DxfValueType::Int32:
        tag.integer = static_cast<std::int32_t>(le(4));
        tag.real = static_cast<double>(tag.integer);
        break;
    case DxfValueType::Int64:
        tag.integer = static_cast<std::int64_t>(le(8));
        tag.real = static_cast<double>(tag.integer);
        break;
    case DxfValueType::Bool:
        need(1);
        tag.integer = u8();
        tag.real = static_cast<double>(tag.integer);
        break;
    }
    return true;
}

double DxfTokenizer::real(const DxfTag& tag) const {
    if (tag.numeric) {
        return tag.real;
    }
    std::string_view s = trimmed(tag.text);
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
    }
    double v = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(v)) {
        fail("group " + std::to_string(tag.code) + " holds \"" + std::string(s.substr(0, 40)) +
             "\", not a number");
    }
    return v;
}

std::int64_t DxfTokenizer::integer(const DxfTag& tag) const {
    if (tag.numeric) {
        return tag.integer;
    }
    std::string_view s = trimmed(tag.text);
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
    }
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) {
        return v;
    }
    // Some writers put integers as "1.0": a whole number in range is taken as it is.
    double d = real(tag);
    if (d != std::trunc(d) || std::fabs(d) > 9.0e15) {
        fail("group " + std::to_string(tag.code) + " holds \"" + std::string(s.substr(0, 40)) +
             "\", not an integer");
    }
    return static_cast<std::int64_t>(d);
}

std::string_view DxfTokenizer::text(const DxfTag& tag) const {
    if (tag.numeric) {
        fail("group " + std::to_string(tag.code) + " holds a number where text is expected");
    }
    return tag.text;
}

} // namespace cadkit
