// Binary ACIS into SAT text: the header, then each tagged value written as the text form
// writes it, records ended by "#" and a line end.
#include "cadkit/sat/SabReader.h"

#include "cadkit/sat/SatReader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace cadkit {

namespace {

constexpr std::string_view kAcisMagic = "ACIS BinaryFile";
constexpr std::string_view kAsmMagic = "ASM BinaryFile4";

enum Tag : unsigned char {
    kChar = 0x02,
    kShort = 0x03,
    kInt = 0x04,
    kFloat = 0x05,
    kDouble = 0x06,
    kString8 = 0x07,
    kString16 = 0x08,
    kString32 = 0x09,
    kTrue = 0x0A,
    kFalse = 0x0B,
    kPointer = 0x0C,
    kName = 0x0D,
    kNamePart = 0x0E,
    kOpen = 0x0F,
    kClose = 0x10,
    kRecordEnd = 0x11,
    kLiteral = 0x12,
    kPosition = 0x13,
    kVector = 0x14,
    kEnum = 0x15,
    kVector2 = 0x16,
};

class SabError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The spline forms and closures of exact spline data, by their enumeration values.
constexpr std::string_view kSplineForms[] = {"nullbs", "nurbs", "nubs"};
constexpr std::string_view kClosures[] = {"open", "closed", "periodic"};

class SabToText {
public:
    SabToText(std::string_view data, std::string& out) : data_(data), out_(out) {}

    void run() {
        at_ = kAcisMagic.size(); // both magics have the same length
        std::int32_t head[4];
        for (std::int32_t& v : head) {
            v = int32();
        }
        number(head[0]);
        for (int i = 1; i < 4; ++i) {
            out_ += ' ';
            number(head[i]);
        }
        out_ += '\n';
        // Product, modeller and date, each as "length text" on the second line.
        while (at_ < data_.size() && isStringTag(byteAt(at_))) {
            const std::string_view s = string(byte());
            number(static_cast<long>(s.size()));
            out_ += ' ';
            out_ += s;
            out_ += ' ';
        }
        out_ += '\n';
        // Units in millimetres and the tolerances on the third.
        bool any = false;
        while (at_ < data_.size() && byteAt(at_) == kDouble) {
            ++at_;
            if (any) {
                out_ += ' ';
            }
            real(float64());
            any = true;
        }
        if (!any) {
            out_ += '1';
        }
        out_ += '\n';
        records();
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw SabError("binary ACIS data: " + what + " at byte " + std::to_string(at_));
    }

    unsigned char byteAt(std::size_t i) const { return static_cast<unsigned char>(data_[i]); }

    void need(std::size_t n) const {
        if (n > data_.size() - at_) {
            fail("the data is cut short");
        }
    }

    unsigned char byte() {
        need(1);
        return byteAt(at_++);
    }

    std::uint32_t uint(std::size_t bytes) {
        need(bytes);
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            v |= static_cast<std::uint32_t>(byteAt(at_ + i)) << (8 * i);
        }
        at_ += bytes;
        return v;
    }

    std::int32_t int32() { return static_cast<std::int32_t>(uint(4)); }

    double float64() {
        need(8);
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            bits |= static_cast<std::uint64_t>(byteAt(at_ + i)) << (8 * i);
        }
        at_ += 8;
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    static bool isStringTag(unsigned char t) {
        return t == kString8 || t == kString16 || t == kString32;
    }

    std::string_view string(unsigned char tag) {
        const std::size_t length = tag == kString8 ? uint(1) : tag == kString16 ? uint(2) : uint(4);
        need(length);
        const std::string_view s = data_.substr(at_, length);
        at_ += length;
        return s;
    }

    void number(long v) {
        char buffer[24];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, r.ptr);
    }

    // The shortest text that reads back as the same double.
    void real(double v) {
        char buffer[40];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, r.ptr);
    }

    void separate() {
        if (!out_.empty() && out_.back() != '\n' && out_.back() != ' ') {
            out_ += ' ';
        }
    }

    void word(std::string_view w) {
        separate();
        out_ += w;
    }

    void flushName() {
        if (!nameParts_.empty()) {
            word(nameParts_);
            nameParts_.clear();
        }
    }

    void enumeration(std::int32_t v) {
        // The first enumeration after exactcur/exactsur is the spline's form, the next one
        // (curve) or two (surface) its closures.
        if (exactEnums_ == 0) {
            exactEnums_ = 1;
            if (v >= 0 && v < 3) {
                word(kSplineForms[v]);
                return;
            }
        } else if (exactEnums_ > 0 && exactEnums_ <= closuresLeft_) {
            ++exactEnums_;
            if (v >= 0 && v < 3) {
                word(kClosures[v]);
                return;
            }
        }
        separate();
        number(v);
    }

    void records() {
        while (at_ < data_.size()) {
            const unsigned char tag = byte();
            if (tag != kName && tag != kNamePart) {
                flushName();
            }
            switch (tag) {
            case kChar:
                separate();
                number(static_cast<signed char>(byte()));
                break;
            case kShort:
                separate();
                number(static_cast<std::int16_t>(uint(2)));
                break;
            case kInt:
                separate();
                number(int32());
                break;
            case kFloat: {
                const std::uint32_t bits = uint(4);
                float f = 0;
                std::memcpy(&f, &bits, sizeof f);
                separate();
                real(f);
                break;
            }
            case kDouble:
                separate();
                real(float64());
                break;
            case kString8:
            case kString16:
            case kString32: {
                const std::string_view s = string(tag);
                separate();
                out_ += '@';
                number(static_cast<long>(s.size()));
                out_ += ' ';
                out_ += s;
                break;
            }
            case kTrue:
                word("true");
                break;
            case kFalse:
                word("false");
                break;
            case kPointer:
                separate();
                out_ += '$';
                number(int32());
                break;
            case kNamePart:
            case kName: {
                const std::string_view s = string(kString8);
                if (!nameParts_.empty()) {
                    nameParts_ += '-';
                }
                nameParts_ += s;
                if (tag == kName) {
                    const std::string name = nameParts_;
                    flushName();
                    if (name == "exactcur" || name == "exactsur") {
                        exactEnums_ = 0;
                        closuresLeft_ = name == "exactcur" ? 1 : 2;
                    }
                    if (name == "End-of-ACIS-data" || name == "End-of-ASM-data") {
                        out_ += '\n';
                        return; // what follows (history) the parser would not read
                    }
                }
                break;
            }
            case kOpen:
                word("{");
                break;
            case kClose:
                word("}");
                exactEnums_ = -1;
                break;
            case kRecordEnd:
                word("#");
                out_ += '\n';
                exactEnums_ = -1;
                break;
            case kLiteral: {
                const std::string_view s = string(kString32);
                separate();
                out_ += s;
                break;
            }
            case kPosition:
            case kVector:
            case kVector2: {
                const int n = tag == kVector2 ? 2 : 3;
                for (int i = 0; i < n; ++i) {
                    separate();
                    real(float64());
                }
                break;
            }
            case kEnum:
                enumeration(int32());
                break;
            default:
                --at_;
                fail("unknown tag " + std::to_string(tag));
            }
        }
        flushName();
        out_ += '\n';
    }

    std::string_view data_;
    std::string& out_;
    std::size_t at_ = 0;
    std::string nameParts_;
    int exactEnums_ = -1; // -1: not in exact spline data
    int closuresLeft_ = 0;
};

} // namespace

bool SabReader::isSab(std::string_view data) {
    return data.substr(0, kAcisMagic.size()) == kAcisMagic ||
           data.substr(0, kAsmMagic.size()) == kAsmMagic;
}

ReadResult SabReader::toSatText(std::string_view data, std::string& text) {
    text.clear();
    ReadResult result;
    if (!isSab(data)) {
        result.error = "not binary ACIS data";
        return result;
    }
    if (data.size() > kMaxDataSize) {
        result.error = "the binary ACIS data is too large to be read here";
        return result;
    }
    try {
        // Text runs about twice the bytes; a rough reserve spares most of the growing.
        text.reserve(data.size() * 2);
        SabToText(data, text).run();
        result.ok = true;
    } catch (const SabError& e) {
        text.clear();
        result.error = e.what();
    } catch (const std::bad_alloc&) {
        text.clear();
        result.error = "the data is too large to hold";
    }
    return result;
}

ReadResult SabReader::read(std::string_view data, SatModel& model) {
    model = SatModel{};
    std::string text;
    ReadResult result = toSatText(data, text);
    if (!result) {
        return result;
    }
    return SatReader::read(text, model);
}

} // namespace cadkit
