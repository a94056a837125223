// The hive's key tree: lookups by folded name, ordered lists, teardown without recursion.
#include "platform/registry/HiveKey.h"

#include <cstdint>

namespace kx::reg {

namespace {

// Up to this many names a scan is cheaper than hashing.
constexpr size_t kScanLimit = 8;
constexpr size_t kNotFound = static_cast<size_t>(-1);

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

size_t HiveKey::FoldedHash::operator()(std::string_view s) const {
    // FNV-1a over the folded bytes.
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(FoldAscii(c));
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

HiveKey::HiveKey(std::string name) : name_(std::move(name)) {}

HiveKey::~HiveKey() {
    std::vector<std::unique_ptr<HiveKey>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<HiveKey> key = std::move(pending.back());
        pending.pop_back();
        for (auto& child : key->children_)
            pending.push_back(std::move(child));
        key->children_.clear();
    }
}

template <class List, class NameOf>
size_t HiveKey::Position(const List& list, NameIndex& index, std::string_view name, NameOf nameOf) {
    if (list.size() <= kScanLimit) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (NamesEqual(nameOf(list[i]), name))
                return i;
        }
        return kNotFound;
    }
    if (index.empty()) {
        index.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            index.emplace(nameOf(list[i]), i);
    }
    auto it = index.find(name);
    return it == index.end() ? kNotFound : it->second;
}

namespace {

const std::string& ChildName(const std::unique_ptr<HiveKey>& key) {
    return key->Name();
}

const std::string& ValueName(const HiveValue& value) {
    return value.name;
}

} // namespace

HiveKey* HiveKey::FindChild(std::string_view childName) const {
    size_t pos = Position(children_, childIndex_, childName, ChildName);
    return pos == kNotFound ? nullptr : children_[pos].get();
}

HiveKey* HiveKey::AddChild(std::string_view childName) {
    children_.push_back(std::make_unique<HiveKey>(std::string(childName)));
    if (!childIndex_.empty())
        childIndex_.emplace(childName, children_.size() - 1);
    return children_.back().get();
}

bool HiveKey::RemoveChild(std::string_view childName) {
    size_t pos = Position(children_, childIndex_, childName, ChildName);
    if (pos == kNotFound)
        return false;
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(pos));
    childIndex_.clear();
    return true;
}

const HiveValue* HiveKey::FindValue(std::string_view valueName) const {
    size_t pos = Position(values_, valueIndex_, valueName, ValueName);
    return pos == kNotFound ? nullptr : &values_[pos];
}

bool HiveKey::SetValue(std::string_view valueName, DWORD type, std::vector<BYTE> data) {
    size_t pos = Position(values_, valueIndex_, valueName, ValueName);
    if (pos != kNotFound) {
        HiveValue& v = values_[pos];
        if (v.type == type && v.data == data)
            return false;
        v.type = type;
        v.data = std::move(data);
        return true;
    }
    values_.push_back(HiveValue{std::string(valueName), type, std::move(data)});
    if (!valueIndex_.empty())
        valueIndex_.emplace(valueName, values_.size() - 1);
    return true;
}

bool HiveKey::RemoveValue(std::string_view valueName) {
    size_t pos = Position(values_, valueIndex_, valueName, ValueName);
    if (pos == kNotFound)
        return false;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(pos));
    valueIndex_.clear();
    return true;
}

void HiveKey::Clear() {
    HiveKey dropped;
    dropped.children_ = std::move(children_);
    children_.clear();
    values_.clear();
    childIndex_.clear();
    valueIndex_.clear();
}

} // namespace kx::reg
