// The ACDSDATA section of newer files: records that keep each solid's model as binary ACIS,
// named by the handle of the solid's entity. A record holds, among its groups, 320 (the
// entity's handle, after "AcDbDs::ID"), then 2 "ASM_Data", 94 (the data's size in bytes) and
// the data in 310 chunks (hex text in ASCII files, bytes in binary ones). Data whose chunks do
// not add up to the size given is dropped, so a damaged record leaves its solid without model
// data (and the solid says so when drawn) instead of failing the drawing.
#include "cadkit/dxf/DxfParser.h"

#include <algorithm>
#include <charconv>

namespace cadkit {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Appends the bytes of hex text to out; false when it is not an even run of hex digits.
bool appendHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

} // namespace

std::uint64_t DxfParser::parseHandle(std::string_view hex) {
    hex = DxfTokenizer::trimmed(hex);
    std::uint64_t v = 0;
    const auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    return ec == std::errc() && p == hex.data() + hex.size() ? v : 0;
}

void DxfParser::readAcdsData() {
    while (true) {
        if (!next()) {
            endsInside("ACDSDATA");
        }
        if (tag_.code != 0 || tag_.numeric) {
            continue;
        }
        const std::string_view record = name();
        if (record == "ENDSEC") {
            return;
        }
        db_.countObject();
        if (record == "ACDSRECORD") {
            readAcdsRecord();
        }
    }
}

void DxfParser::readAcdsRecord() {
    std::uint64_t handle = 0;
    bool modelData = false;
    bool sized = false;
    bool bad = false;
    std::int64_t size = 0;
    std::string data;
    while (nextInRecord()) {
        const int code = tag_.code;
        if (code == 320) {
            handle = parseHandle(tokens_.text(tag_));
        } else if (code == 2) {
            modelData = DxfTokenizer::trimmed(tokens_.text(tag_)) == "ASM_Data";
        } else if (code == 94 && modelData) {
            size = tokens_.integer(tag_);
            sized = true;
            // Never more room than the rest of the file could fill.
            if (size < 0 || static_cast<std::size_t>(size) > tokens_.remaining()) {
                bad = true;
            } else {
                data.reserve(static_cast<std::size_t>(size));
            }
        } else if (code == 310 && modelData && sized && !bad) {
            const std::string_view chunk = tokens_.text(tag_);
            if (tokens_.isBinary()) {
                data.append(chunk);
            } else {
                bad = !appendHex(DxfTokenizer::trimmed(chunk), data);
            }
            bad = bad || data.size() > static_cast<std::size_t>(size);
        }
    }
    if (handle != 0 && sized && !bad && data.size() == static_cast<std::size_t>(size)) {
        acisData_[handle] = std::move(data);
    }
}

void DxfParser::attachAcisData() {
    if (acisData_.empty()) {
        return;
    }
    for (auto& record : db_.blockRecords()) {
        for (Entity& e : record.entities) {
            if (e.kind != EntityKind::AcisSolid || !e.extra || !e.extra->satText.empty() ||
                e.extra->handle == 0) {
                continue;
            }
            const auto found = acisData_.find(e.extra->handle);
            if (found != acisData_.end()) {
                e.extra->satText = found->second;
                e.extra->satBinary = true;
            }
        }
    }
    acisData_.clear();
}

} // namespace cadkit
