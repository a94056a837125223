// The SAT text into records: the header lines, the tokens, the records cut at their "#" with
// every pointer checked, each record sorted by its base kind.
#include "cadkit/sat/SatParser.h"

#include <charconv>
#include <cmath>
#include <string>

namespace cadkit {

namespace {

using Base = SatParser::Base;

constexpr std::string_view kTerminators[] = {"End-of-ACIS-data", "End-of-ASM-data"};
constexpr std::string_view kHistoryBegin = "Begin-of-ACIS-History-Data";
constexpr std::string_view kHistoryEnd = "End-of-ACIS-History-Section";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

Base baseOf(std::string_view type) {
    std::size_t dash = type.rfind('-');
    std::string_view last = dash == std::string_view::npos ? type : type.substr(dash + 1);
    struct Name {
        std::string_view name;
        Base base;
    };
    static constexpr Name kBases[] = {
        {"body", Base::Body},         {"lump", Base::Lump},           {"shell", Base::Shell},
        {"subshell", Base::Subshell}, {"wire", Base::Wire},           {"face", Base::Face},
        {"loop", Base::Loop},         {"coedge", Base::Coedge},       {"edge", Base::Edge},
        {"vertex", Base::Vertex},     {"point", Base::Point},         {"curve", Base::Curve},
        {"surface", Base::Surface},   {"transform", Base::Transform},
    };
    for (const Name& n : kBases) {
        if (n.name == last) {
            return n.base;
        }
    }
    return Base::Skipped;
}

template <class T> int push(std::vector<T>& v) {
    v.emplace_back();
    return static_cast<int>(v.size());
}

} // namespace

bool SatParser::parseLong(std::string_view s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool SatParser::parseDouble(std::string_view s, double& out) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool SatParser::isKnownVersion(long version) {
    return (version >= 106 && version <= kLastVersion) ||
           (version >= kFirstAsmVersion && version <= kLastAsmVersion);
}

std::string_view SatParser::nextLine() {
    if (pos_ >= text_.size()) {
        return {};
    }
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) {
        end = text_.size();
    }
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end < text_.size() ? end + 1 : end;
    return line;
}

std::string_view SatParser::firstWord(std::string_view line, std::size_t& at) {
    while (at < line.size() && isSpace(line[at])) {
        ++at;
    }
    std::size_t start = at;
    while (at < line.size() && !isSpace(line[at])) {
        ++at;
    }
    return line.substr(start, at - start);
}

void SatParser::readHeader() {
    std::string_view line = nextLine();
    std::size_t at = 0;
    long numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        std::string_view word = firstWord(line, at);
        if (word.empty() && i > 0) {
            break;
        }
        if (!parseLong(word, numbers[i])) {
            throw SatError("not SAT text: the first line is not \"version records bodies "
                           "flags\"");
        }
    }
    if (numbers[0] <= 0 || numbers[0] > 1000000 || numbers[1] < 0 || numbers[2] < 0) {
        throw SatError("not SAT text: version " + std::to_string(numbers[0]));
    }
    if (!isKnownVersion(numbers[0])) {
        throw SatError("SAT version " + std::to_string(numbers[0]) +
                       " is not one this reader knows (106 to " + std::to_string(kLastVersion) +
                       ", " + std::to_string(kFirstAsmVersion) + " to " +
                       std::to_string(kLastAsmVersion) + ")");
    }
    SatHeader& h = model_.header;
    h.version = static_cast<int>(numbers[0]);
    h.recordCount = numbers[1] > 100000000 ? 100000000 : static_cast<int>(numbers[1]);
    h.bodyCount = static_cast<int>(numbers[2] > 1000000 ? 1000000 : numbers[2]);
    h.flags = static_cast<int>(numbers[3] & 0xffff);

    // Version 106 writes no product and units lines: records follow at once.
    std::size_t before = pos_;
    std::string_view product = nextLine();
    std::size_t p = 0;
    std::string_view word = firstWord(product, p);
    if (h.version < 200 && !word.empty() && isLetter(word.front())) {
        pos_ = before;
        return;
    }
    if (pos_ >= text_.size()) {
        throw SatError("the header is cut short");
    }
    while (!product.empty() && isSpace(product.back())) {
        product.remove_suffix(1);
    }
    h.product = std::string(product);
    std::string_view units = nextLine();
    p = 0;
    double scale = 1.0;
    const std::string_view unitsWord = firstWord(units, p);
    if (!parseDouble(unitsWord, scale)) {
        throw SatError("the header's units line \"" + std::string(unitsWord.substr(0, 40)) +
                       "\" is not a finite number");
    }
    h.unitsInMm = scale;
}

void SatParser::cutShort() const {
    throw SatError("the data is cut short inside a record (no \"#\" before the end)");
}

void SatParser::tokenize() {
    const std::size_t n = text_.size();
    std::size_t i = pos_;
    while (true) {
        while (i < n && isSpace(text_[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        const char c = text_[i];
        Token t;
        if (c == '#') {
            t.kind = Tok::End;
            t.text = text_.substr(i, 1);
            ++i;
        } else if (c == '{' || c == '}') {
            t.kind = c == '{' ? Tok::Open : Tok::Close;
            t.text = text_.substr(i, 1);
            ++i;
        } else if (c == '@' && i + 1 < n && text_[i + 1] >= '0' && text_[i + 1] <= '9') {
            std::size_t j = i + 1;
            while (j < n && text_[j] >= '0' && text_[j] <= '9') {
                ++j;
            }
            long length = 0;
            if (!parseLong(text_.substr(i + 1, j - i - 1), length) || j >= n) {
                cutShort();
            }
            ++j; // the one blank after the length
            if (length < 0 || static_cast<std::size_t>(length) > n - j) {
                throw SatError("a string runs past the end of the data");
            }
            t.kind = Tok::String;
            t.text = text_.substr(j, static_cast<std::size_t>(length));
            i = j + static_cast<std::size_t>(length);
        } else {
            std::size_t j = i;
            while (j < n && !isSpace(text_[j])) {
                ++j;
            }
            t.text = text_.substr(i, j - i);
            if (c == '$' && j > i + 1) {
                if (!parseLong(t.text.substr(1), t.value)) {
                    throw SatError("\"" + std::string(t.text) + "\" is not a pointer");
                }
                t.kind = Tok::Pointer;
            } else {
                t.kind = Tok::Word;
            }
            i = j;
        }
        tokens_.push_back(t);
    }
}

bool SatParser::isIndexWord(std::string_view w) {
    long v = 0;
    return w.size() >= 2 && w.front() == '-' && parseLong(w, v);
}

void SatParser::collectRecords() {
    std::size_t i = 0;
    const std::size_t n = tokens_.size();
    bool terminated = false;
    while (i < n) {
        // Version 700 writers may number their records: "-12 face ...".
        if (tokens_[i].kind == Tok::Word && isIndexWord(tokens_[i].text) && i + 1 < n &&
            tokens_[i + 1].kind == Tok::Word && isLetter(tokens_[i + 1].text.front())) {
            ++i;
        }
        const Token& name = tokens_[i];
        if (name.kind != Tok::Word || !isLetter(name.text.front())) {
            throw SatError("record " + std::to_string(records_.size()) +
                           " does not start with a type name");
        }
        bool isEnd = false;
        for (std::string_view t : kTerminators) {
            isEnd = isEnd || name.text == t;
        }
        if (isEnd) {
            terminated = true;
            break;
        }
        if (name.text == kHistoryBegin) {
            while (i < n && !(tokens_[i].kind == Tok::Word && tokens_[i].text == kHistoryEnd)) {
                ++i;
            }
            ++i;
            continue;
        }
        Record r;
        r.type = name.text;
        r.first = ++i;
        while (i < n && tokens_[i].kind != Tok::End) {
            ++i;
        }
        if (i >= n) {
            cutShort();
        }
        r.end = i++;
        records_.push_back(r);
    }
    // The terminator ends the data; without it only the full announced count does (a
    // count that differs despite the terminator may include records kept elsewhere, such
    // as history, and is not held against the text).
    const int announced = model_.header.recordCount;
    if (terminated || (announced > 0 && static_cast<std::size_t>(announced) == records_.size())) {
        return;
    }
    std::string why = "the data has no \"End-of-ACIS-data\" terminator";
    if (announced > 0) {
        why += " and " + std::to_string(records_.size()) + " of the " + std::to_string(announced) +
               " records the header announces";
    }
    throw SatError(why + ": it is cut short");
}

void SatParser::checkPointers() const {
    const long count = static_cast<long>(records_.size());
    for (std::size_t r = 0; r < records_.size(); ++r) {
        for (std::size_t i = records_[r].first; i < records_[r].end; ++i) {
            const Token& t = tokens_[i];
            if (t.kind == Tok::Pointer && (t.value < -1 || t.value >= count)) {
                throw SatError("record " + std::to_string(r) + " (" +
                               std::string(records_[r].type) + "): pointer $" +
                               std::to_string(t.value) + " is outside the " +
                               std::to_string(count) + " records");
            }
        }
    }
}

void SatParser::sortRecords() {
    for (Record& r : records_) {
        r.base = baseOf(r.type);
        int size = 0;
        switch (r.base) {
        case Base::Body:
            size = push(model_.bodies);
            break;
        case Base::Lump:
            size = push(model_.lumps);
            break;
        case Base::Shell:
            size = push(model_.shells);
            break;
        case Base::Subshell:
            size = push(subshells_);
            break;
        case Base::Wire:
            size = push(model_.wires);
            break;
        case Base::Face:
            size = push(model_.faces);
            break;
        case Base::Loop:
            size = push(model_.loops);
            break;
        case Base::Coedge:
            size = push(model_.coedges);
            break;
        case Base::Edge:
            size = push(model_.edges);
            break;
        case Base::Vertex:
            size = push(model_.vertices);
            break;
        case Base::Point:
            size = push(model_.points);
            break;
        case Base::Curve:
            size = push(model_.curves);
            break;
        case Base::Surface:
            size = push(model_.surfaces);
            break;
        case Base::Transform:
            size = push(model_.transforms);
            break;
        case Base::Skipped:
            break;
        }
        r.index = size - 1;
    }
}

} // namespace cadkit
