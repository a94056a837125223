// The embedding protocol's frames and their checks.
#include "viewer/embedding/EmbedProtocol.h"

#include <algorithm>
#include <cstring>

namespace embed {

namespace {

struct KindRule {
    EmbedKind kind;
    Direction to;
    uint32_t minLength;
    uint32_t maxLength;
    const char* name;
};

constexpr KindRule kRules[] = {
    {EmbedKind::kLoad, Direction::kToServer, 0, kMaxDocumentBytes, "Load"},
    {EmbedKind::kSave, Direction::kToServer, 0, 0, "Save"},
    {EmbedKind::kGetExtent, Direction::kToServer, 0, 0, "GetExtent"},
    {EmbedKind::kGetPicture, Direction::kToServer, 8, 8, "GetPicture"},
    {EmbedKind::kActivate, Direction::kToServer, 8, 8, "Activate"},
    {EmbedKind::kDeactivate, Direction::kToServer, 0, 0, "Deactivate"},
    {EmbedKind::kIsModified, Direction::kToServer, 0, 0, "IsModified"},
    {EmbedKind::kClose, Direction::kToServer, 0, 0, "Close"},
    {EmbedKind::kDone, Direction::kToContainer, 0, 0, "Done"},
    {EmbedKind::kDocument, Direction::kToContainer, 0, kMaxDocumentBytes, "Document"},
    {EmbedKind::kExtent, Direction::kToContainer, 8, 8, "Extent"},
    {EmbedKind::kPicture, Direction::kToContainer, 1, kMaxPictureBytes, "Picture"},
    {EmbedKind::kModified, Direction::kToContainer, 1, 1, "Modified"},
    {EmbedKind::kFailed, Direction::kToContainer, 0, kMaxReasonBytes, "Failed"},
    {EmbedKind::kChanged, Direction::kToContainer, 0, 0, "Changed"},
    {EmbedKind::kRequestDeactivate, Direction::kToContainer, 0, 0, "RequestDeactivate"},
};

const KindRule* RuleOf(uint16_t kind) {
    for (const KindRule& rule : kRules)
        if (static_cast<uint16_t>(rule.kind) == kind)
            return &rule;
    return nullptr;
}

uint32_t ReadLe(const unsigned char* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

void AppendLe(std::string* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

} // namespace

const char* KindName(EmbedKind kind) {
    const KindRule* rule = RuleOf(static_cast<uint16_t>(kind));
    return rule ? rule->name : "?";
}

bool IsNotice(EmbedKind kind) {
    return kind == EmbedKind::kChanged || kind == EmbedKind::kRequestDeactivate;
}

std::string EncodeFrame(EmbedKind kind, std::string_view payload) {
    std::string frame;
    frame.reserve(kHeaderSize + payload.size());
    AppendLe(&frame, payload.size(), 4);
    AppendLe(&frame, kEmbedProtocolVersion, 2);
    AppendLe(&frame, static_cast<uint16_t>(kind), 2);
    frame.append(payload);
    return frame;
}

bool FrameReader::CheckHeader() {
    const uint32_t length = ReadLe(m_header, 4);
    const uint32_t version = ReadLe(m_header + 4, 2);
    const uint32_t kind = ReadLe(m_header + 6, 2);
    if (version != kEmbedProtocolVersion) {
        m_error = "protocol version " + std::to_string(version) + " is not " +
                  std::to_string(kEmbedProtocolVersion);
        return false;
    }
    const KindRule* rule = RuleOf(static_cast<uint16_t>(kind));
    if (!rule || rule->to != m_incoming) {
        m_error = "message kind " + std::to_string(kind) + " is not one this side takes";
        return false;
    }
    if (length < rule->minLength || length > rule->maxLength) {
        m_error = std::string(rule->name) + " message of " + std::to_string(length) +
                  " bytes is outside its limits (" + std::to_string(rule->minLength) + " to " +
                  std::to_string(rule->maxLength) + ")";
        return false;
    }
    m_kind = rule->kind;
    m_length = length;
    // The payload grows with the bytes that arrive, not with what the header claims.
    m_payload.clear();
    return true;
}

bool FrameReader::Feed(const char* data, size_t size) {
    if (Spoilt())
        return false;
    while (size > 0) {
        if (m_headerFill < kHeaderSize) {
            const size_t take = std::min(size, kHeaderSize - m_headerFill);
            std::memcpy(m_header + m_headerFill, data, take);
            m_headerFill += take;
            data += take;
            size -= take;
            if (m_headerFill < kHeaderSize)
                return true;
            if (!CheckHeader())
                return false;
        }
        const size_t take = std::min<size_t>(size, m_length - m_payload.size());
        m_payload.append(data, take);
        data += take;
        size -= take;
        if (m_payload.size() == m_length) {
            m_ready.push_back(Frame{m_kind, std::move(m_payload)});
            m_payload = std::string();
            m_headerFill = 0;
        }
    }
    return true;
}

bool FrameReader::Next(Frame* frame) {
    if (m_ready.empty())
        return false;
    *frame = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

std::string PackInt32Pair(int32_t a, int32_t b) {
    std::string out;
    AppendLe(&out, static_cast<uint32_t>(a), 4);
    AppendLe(&out, static_cast<uint32_t>(b), 4);
    return out;
}

bool UnpackInt32Pair(std::string_view payload, int32_t* a, int32_t* b) {
    if (payload.size() != 8)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
    *a = static_cast<int32_t>(ReadLe(p, 4));
    *b = static_cast<int32_t>(ReadLe(p + 4, 4));
    return true;
}

std::string PackUint64(uint64_t value) {
    std::string out;
    AppendLe(&out, value, 8);
    return out;
}

bool UnpackUint64(std::string_view payload, uint64_t* value) {
    if (payload.size() != 8)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
    *value = static_cast<uint64_t>(ReadLe(p + 4, 4)) << 32 | ReadLe(p, 4);
    return true;
}

} // namespace embed
