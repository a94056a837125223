// The group-code stream of a DXF file, ASCII or binary, as a sequence of tags (code, value).
//
// ASCII: a code line and a value line per tag, LF or CRLF; blanks around a code or a number are
// ignored, a text value keeps everything but its line end. A UTF-8 byte-order mark is skipped.
// Binary: the 22-byte sentinel "AutoCAD Binary DXF\r\n\x1a\0", then per tag the code (one byte,
// 255 announcing a 2-byte code, in R12 files; two bytes little-endian in later ones: told apart
// by the first code after the sentinel) and the value in the width its code's type has.
//
// The tokenizer never reads past the buffer: a value cut short, a code that is not a number, or
// a value that does not fit its code's type raises DxfError with the line (ASCII) or byte
// offset (binary) where it was found.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cadkit {

class DxfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Value type of a group code, by the code ranges of the file format.
enum class DxfValueType : std::uint8_t { Text, Real, Int16, Int32, Int64, Bool, Binary };
DxfValueType dxfValueType(int code);

struct DxfTag {
    int code = 0;
    // ASCII: the value line. Binary: the text of a Text value (without its NUL), the bytes of a
    // Binary one; empty for numbers.
    std::string_view text;
    // Binary numbers, already decoded.
    double real = 0.0;
    std::int64_t integer = 0;
    bool numeric = false; // the value is in real and integer, not in text
};

class DxfTokenizer {
public:
    static constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

    // The buffer must outlive the tokenizer and every tag it hands out.
    explicit DxfTokenizer(std::string_view data);

    bool isBinary() const { return binary_; }
    // Reads the next tag; false at the end of the data (never inside a tag: that throws).
    bool next(DxfTag& tag);

    // Value conversions; a value of the wrong type throws DxfError naming the tag's place.
    double real(const DxfTag& tag) const;
    std::int64_t integer(const DxfTag& tag) const;
    // A text value; for an ASCII line with blanks around it, use trimmed().
    std::string_view text(const DxfTag& tag) const;
    static std::string_view trimmed(std::string_view s);

    // "line 12" or "byte 345": where the last tag began, for messages.
    std::string where() const;
    std::size_t offset() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }

private:
    bool nextAscii(DxfTag& tag);
    bool nextBinary(DxfTag& tag);
    std::string_view line();
    [[noreturn]] void fail(const std::string& what) const;

    std::string_view data_;
    std::size_t pos_ = 0;
    std::size_t tagStart_ = 0;
    std::size_t line_ = 0;    // ASCII: lines consumed
    std::size_t tagLine_ = 0; // ASCII: line of the last tag's code
    bool binary_ = false;
    bool wideCodes_ = false; // binary with 2-byte codes
};

} // namespace cadkit
