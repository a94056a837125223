// Recording, replaying and storing a journal of registry calls.
#include "platform/registry/RegJournal.h"

#include "platform/base/HexDigit.h"
#include "platform/registry/HiveFile.h"

#include <algorithm>
#include <sstream>

namespace {

// Numbers 0 and 1 always name the two predefined roots. Replay never clears them when they are
// closed, and Parse starts its handle count after them.
constexpr int kPredefinedHandles = 2; // HKEY_CLASSES_ROOT, HKEY_CURRENT_USER
// A journal longer than this is taken for damage: registrations make a few hundred calls.
constexpr size_t kMaxCalls = 1u << 20;

std::string Hex(const void* bytes, size_t size) {
    // Empty bytes are written as "-" so that every field stays one whitespace-separated token. The
    // name and data fields are also written in hex, so a name containing spaces cannot split a
    // line.
    if (size == 0)
        return "-";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i)
        kx::AppendHexByte(&text, static_cast<const BYTE*>(bytes)[i]);
    return text;
}

bool FromHex(const std::string& text, std::vector<BYTE>* bytes) {
    bytes->clear();
    if (text == "-")
        return true;
    // Text never writes an empty field, so an empty field or an odd count of digits, such as
    // "abc", is refused.
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = kx::HexDigitValue(text[i]), lo = kx::HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes->push_back(static_cast<BYTE>(hi << 4 | lo));
    }
    return true;
}

// The replay of one call: makes it and compares its answer with the recorded one; a key it
// opens joins `handles`.
bool ReplayCall(const RegJournalCall& c, std::vector<HKEY>* handles) {
    // The key number must lie within the handles opened so far and must not have been closed. A
    // call on a closed handle makes the replay differ.
    if (c.key < 0 || static_cast<size_t>(c.key) >= handles->size() || !(*handles)[c.key])
        return false;
    HKEY key = (*handles)[c.key];
    // A call recorded without a name gets a null pointer, not an empty string, as it did when
    // recorded.
    const char* name = c.named ? c.name.c_str() : nullptr;
    switch (c.op) {
    case RegJournalCall::kCreateKey:
    case RegJournalCall::kOpenKey: {
        HKEY opened = nullptr;
        const LONG rc = c.op == RegJournalCall::kCreateKey ? RegCreateKeyEx(key, name, &opened)
                                                           : RegOpenKeyEx(key, name, &opened);
        // A handle joins the list only on success, so the numbering matches the one Parse counts.
        // A mismatched answer ends the replay anyway.
        if (rc == ERROR_SUCCESS)
            handles->push_back(opened);
        return rc == c.rc;
    }
    case RegJournalCall::kCloseKey: {
        const LONG rc = RegCloseKey(key);
        // Only opened keys lose their slot on close; a later call on that number fails the check
        // above.
        if (c.key >= kPredefinedHandles)
            (*handles)[c.key] = nullptr;
        return rc == c.rc;
    }
    case RegJournalCall::kSetValue:
        return RegSetValueEx(key, name, c.type, c.data.data(), static_cast<DWORD>(c.data.size())) ==
               c.rc;
    case RegJournalCall::kQueryValue: {
        const bool wantsData = c.outputs & RegJournalCall::kWantsData;
        // size is in and out, so it starts as the recorded buffer size.
        DWORD type = 0, size = c.number;
        // Never more room than a value can take, and never a null buffer where one was given.
        std::vector<BYTE> data(
            wantsData ? std::max<size_t>(1, std::min<size_t>(c.number, kx::reg::kMaxValueSize))
                      : 0);
        const LONG rc =
            RegQueryValueEx(key, name, c.outputs & RegJournalCall::kWantsType ? &type : nullptr,
                            wantsData ? data.data() : nullptr,
                            c.outputs & RegJournalCall::kWantsSize ? &size : nullptr);
        if (rc != c.rc)
            return false;
        // For a failure other than ERROR_MORE_DATA, no output is compared.
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            return true;
        // Only the answered bytes take part on success; for example, with a 16-byte buffer and an
        // answered size of 6, the first 6 bytes are compared. On ERROR_MORE_DATA no bytes are
        // kept, so the recorded data must be empty.
        data.resize(rc == ERROR_SUCCESS && wantsData ? std::min<size_t>(size, data.size()) : 0);
        // type and size are compared whether or not they were asked for. An unasked type stays 0,
        // and an unasked size stays the buffer size given.
        return type == c.type && size == c.size && data == c.data;
    }
    case RegJournalCall::kDeleteValue:
        return RegDeleteValue(key, name) == c.rc;
    case RegJournalCall::kDeleteKey:
        return RegDeleteKey(key, name) == c.rc;
    case RegJournalCall::kDeleteTree:
        return RegDeleteTree(key, name) == c.rc;
    case RegJournalCall::kEnumKey: {
        std::string found;
        const LONG rc = RegEnumKeyEx(key, c.number, &found);
        // A name is compared only when the enumeration succeeded.
        return rc == c.rc && (rc != ERROR_SUCCESS || RegJournalBytes(found) == c.data);
    }
    case RegJournalCall::kEnumValue: {
        std::string found;
        DWORD type = 0;
        const LONG rc = RegEnumValue(key, c.number, &found, &type);
        return rc == c.rc &&
               (rc != ERROR_SUCCESS || (RegJournalBytes(found) == c.data && type == c.type));
    }
    case RegJournalCall::kGetString: {
        std::string found;
        const LONG rc = RegGetString(key, name, &found);
        return rc == c.rc && (rc != ERROR_SUCCESS || RegJournalBytes(found) == c.data);
    }
    case RegJournalCall::kOpCount:
        break;
    }
    return false;
}

} // namespace

void RegJournal::Record() {
    // The order of these handles fixes numbers 0 and 1, the same order that Replay and Parse
    // assume.
    Start({HKEY_CLASSES_ROOT, HKEY_CURRENT_USER});
}

bool RegJournal::Replay() const {
    // A foreign journal makes no call at all.
    if (foreign_)
        return false;
    std::vector<HKEY> handles = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER};
    bool same = true;
    for (const RegJournalCall& call : calls_) {
        // Calls after the first mismatch are not made.
        if (!ReplayCall(call, &handles)) {
            same = false;
            break;
        }
    }
    // Keys the replay opened and no replayed close released are closed here. The predefined roots
    // are never closed.
    for (size_t i = kPredefinedHandles; i < handles.size(); ++i) {
        if (handles[i])
            RegCloseKey(handles[i]);
    }
    return same;
}

std::string RegJournal::Text() const {
    std::string text = "kxjournal 1\n";
    for (const RegJournalCall& c : calls_) {
        // Each line holds op, key, named, name, type, data, number, size, outputs and rc in that
        // order; for example, "1 0 1 4142 0 - 0 0 0 0".
        text += std::to_string(c.op) + ' ' + std::to_string(c.key) + ' ' + (c.named ? '1' : '0') +
                ' ' + Hex(c.name.data(), c.name.size()) + ' ' + std::to_string(c.type) + ' ' +
                Hex(c.data.data(), c.data.size()) + ' ' + std::to_string(c.number) + ' ' +
                std::to_string(c.size) + ' ' + std::to_string(c.outputs) + ' ' +
                std::to_string(c.rc) + '\n';
    }
    return text;
}

bool RegJournal::Parse(const std::string& text) {
    // Resetting first means a refusal leaves the journal empty and not foreign.
    calls_.clear();
    foreign_ = false;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "kxjournal 1")
        return false;
    // Numbers of the handles the calls so far may use.
    size_t handles = kPredefinedHandles;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned op = 0, named = 0, outputs = 0;
        long long key = 0, type = 0, number = 0, size = 0, rc = 0;
        std::string name, data, rest;
        RegJournalCall c;
        std::vector<BYTE> nameBytes;
        // A trailing extra field, an empty line or a value out of range refuses the whole text.
        // The ranges are DWORD limits for type, number and size, 7 for all three output bits, and
        // the 32-bit range for rc.
        if (!(fields >> op >> key >> named >> name >> type >> data >> number >> size >> outputs >>
              rc) ||
            (fields >> rest) || op >= RegJournalCall::kOpCount || key < 0 ||
            static_cast<unsigned long long>(key) >= handles || named > 1 || type < 0 ||
            type > 0xffffffffLL || number < 0 || number > 0xffffffffLL || size < 0 ||
            size > 0xffffffffLL || outputs > 7 || rc < INT32_MIN || rc > INT32_MAX ||
            !FromHex(name, &nameBytes) || !FromHex(data, &c.data) || calls_.size() >= kMaxCalls) {
            calls_.clear();
            return false;
        }
        c.op = static_cast<RegJournalCall::Op>(op);
        c.key = static_cast<int>(key);
        c.named = named == 1;
        c.name.assign(nameBytes.begin(), nameBytes.end());
        c.type = static_cast<DWORD>(type);
        c.number = static_cast<DWORD>(number);
        c.size = static_cast<DWORD>(size);
        c.outputs = static_cast<uint8_t>(outputs);
        c.rc = static_cast<LONG>(rc);
        // This mirrors Replay: only a successful open or create gives out the next handle number.
        if ((c.op == RegJournalCall::kCreateKey || c.op == RegJournalCall::kOpenKey) &&
            c.rc == ERROR_SUCCESS)
            ++handles;
        calls_.push_back(std::move(c));
    }
    return true;
}
