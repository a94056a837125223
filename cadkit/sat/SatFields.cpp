// The field readers every record kind shares: pointers checked against the kind their place
// needs, numbers, points, senses, and the prefix each record starts with.
#include "cadkit/sat/SatParser.h"

#include <cmath>

#include <charconv>

#include <string>

namespace cadkit {

namespace {

using Base = SatParser::Base;

// Gives the word used for a base kind in pointerTo's message; Skipped, and any value the switch
// does not list, read as "record".
const char* baseName(Base b) {
    switch (b) {
    case Base::Body:
        return "body";
    case Base::Lump:
        return "lump";
    case Base::Shell:
        return "shell";
    case Base::Subshell:
        return "subshell";
    case Base::Wire:
        return "wire";
    case Base::Face:
        return "face";
    case Base::Loop:
        return "loop";
    case Base::Coedge:
        return "coedge";
    case Base::Edge:
        return "edge";
    case Base::Vertex:
        return "vertex";
    case Base::Point:
        return "point";
    case Base::Curve:
        return "curve";
    case Base::Surface:
        return "surface";
    case Base::Transform:
        return "transform";
    case Base::Skipped:
        break;
    }
    return "record";
}

} // namespace

// Every field reader reports through here, so current_ must be the record whose tokens at_ is
// walking, or the message names the wrong record.
void SatParser::fail(const std::string& what) const {
    const Record& r = records_[current_];
    throw SatError("record " + std::to_string(current_) + " (" + std::string(r.type) +
                   "): " + what);
}

// Reading at or past end_ (the record's "#") fails with "fields missing" instead of running on
// into the next record's tokens.
const SatParser::Token& SatParser::peek() const {
    if (at_ >= end_) {
        fail("fields missing");
    }
    return tokens_[at_];
}

const SatParser::Token& SatParser::take() {
    const Token& t = peek();
    ++at_;
    return t;
}

// The result is the target's position in its own kind's vector, not its record number: $12 that is
// the third face read gives 2. $-1 gives -1 with no kind check.
int SatParser::pointerTo(Base want) {
    const Token& t = take();
    if (t.kind != Tok::Pointer) {
        fail("\"" + std::string(t.text) + "\" where a pointer belongs");
    }
    if (t.value < 0) {
        return -1;
    }
    const Record& target = records_[static_cast<std::size_t>(t.value)];
    if (want != Base::Skipped && target.base != want) {
        fail("$" + std::to_string(t.value) + " is a " + std::string(target.type) + " where a " +
             baseName(want) + " belongs");
    }
    return target.index;
}

// Looks at the next token without taking it, so a reader can choose between record kinds; a
// non-pointer or $-1 gives Skipped.
SatParser::Base SatParser::pointerBase() const {
    const Token& t = peek();
    return t.kind == Tok::Pointer && t.value >= 0 ? records_[static_cast<std::size_t>(t.value)].base
                                                  : Base::Skipped;
}

// Used for optional trailing fields: true only for a word parseDouble accepts in full, false at
// the record's end.
bool SatParser::nextIsNumber() const {
    double v = 0;
    return more() && tokens_[at_].kind == Tok::Word && parseDouble(tokens_[at_].text, v);
}

double SatParser::real() {
    const Token& t = take();
    double v = 0;
    if (t.kind != Tok::Word || !parseDouble(t.text, v)) {
        double any = 0;
        const auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), any);
        // from_chars reading the whole word while parseDouble refused it means a number that is
        // not finite, such as "inf"; any other refusal gets the general message.
        if (t.kind == Tok::Word && ec == std::errc() && p == t.text.data() + t.text.size()) {
            fail("\"" + std::string(t.text.substr(0, 40)) + "\" is not a finite number");
        }
        fail("\"" + std::string(t.text.substr(0, 40)) + "\" where a number belongs");
    }
    // The bound is inclusive: -1e100 passes, 1e101 fails.
    if (std::fabs(v) > kLargestValue) {
        fail("the value " + std::string(t.text.substr(0, 40)) +
             " is larger than a solid may be (at most 1e100)");
    }
    return v;
}

long SatParser::integer() {
    const Token& t = take();
    long v = 0;
    if (t.kind != Tok::Word || !parseLong(t.text, v)) {
        fail("\"" + std::string(t.text) + "\" where a whole number belongs");
    }
    return v;
}

Point3 SatParser::point() {
    Point3 p;
    p.x = real();
    p.y = real();
    p.z = real();
    return p;
}

// Each value has three spellings: the field's word, a digit, or the "true"/"false" that binary
// data is turned into.
bool SatParser::sense() {
    const Token& t = take();
    if (t.text == "forward" || t.text == "0" || t.text == "false") {
        return false;
    }
    if (t.text == "reversed" || t.text == "1" || t.text == "true") {
        return true;
    }
    fail("\"" + std::string(t.text) + "\" where forward or reversed belongs");
}

bool SatParser::nextIs(std::string_view word) const {
    return more() && tokens_[at_].kind == Tok::Word && tokens_[at_].text == word;
}

// Any other token is left for the next field, which is how versions that write no interval ends
// are read.
void SatParser::skipIntervalEnd() {
    if (nextIs("I") || nextIs("false")) {
        ++at_;
    } else if (nextIs("F") || nextIs("true")) {
        ++at_;
        real();
    }
}

// Before 700 only the attribute pointer. From 700 one more token is taken unchecked for other
// records, while topology and geometry records lose every whole-number word and then a pointer;
// "$-1 -1 -1 $-1" is consumed whole.
void SatParser::skipPrefix(bool topologyOrGeometry) {
    skipPointer();
    if (model_.header.version < 700) {
        return;
    }
    if (!topologyOrGeometry) {
        take();
        return;
    }
    long v = 0;
    while (more() && tokens_[at_].kind == Tok::Word && parseLong(tokens_[at_].text, v)) {
        ++at_;
    }
    skipPointer();
}

} // namespace cadkit
