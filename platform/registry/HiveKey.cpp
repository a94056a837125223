// The hive's key tree: lookups by folded name, ordered lists, teardown without recursion.
#include "platform/registry/HiveKey.h"

#include "platform/text/AsciiCase.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace kx::reg {

namespace {

// Up to this many names a scan is cheaper than hashing.
constexpr size_t kScanLimit = 8;

} // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    return kx::EqualsIgnoringAsciiCase(a, b);
}

// The bytes are folded exactly as FoldedEqual folds them, so names that are equal ignoring ASCII
// case, such as "Foo" and "FOO", hash alike, as the unordered_map requires.
size_t HiveKey::FoldedHash::operator()(std::string_view s) const {
    // FNV-1a over the folded bytes.
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(kx::AsciiLower(c));
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

HiveKey::HiveKey(std::string name) : name_(std::move(name)) {}

// Each key taken off the work list hands its children to the list before it is destroyed. Its own
// destructor then finds children_ empty, and the depth of the tree costs no stack.
HiveKey::~HiveKey() {
    std::vector<std::unique_ptr<HiveKey>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<HiveKey> key = std::move(pending.back());
        pending.pop_back();
        const size_t needed = pending.size() + key->children_.size();
        // Room is reserved before the pushes, so they cannot throw inside a destructor, where an
        // exception would end the program.
        if (needed > pending.capacity()) {
            try {
                // Doubling keeps the total cost of reserving linear in the number of keys.
                pending.reserve(std::max(needed, 2 * pending.capacity()));
            } catch (const std::bad_alloc&) {
                // Out of memory the key's own destructor frees its children, one level deeper;
                // keys are never deeper than kMaxKeyDepth.
                continue;
            }
        }
        for (auto& child : key->children_)
            pending.push_back(std::move(child));
        key->children_.clear();
    }
}

HiveKey* HiveKey::FindChild(std::string_view childName) const {
    // At most kScanLimit children are found by a scan. After that the index is built once, on the
    // first lookup, and AddChild and RemoveChild keep it current from then on.
    if (children_.size() <= kScanLimit) {
        for (const auto& child : children_) {
            if (NamesEqual(child->name_, childName))
                return child.get();
        }
        return nullptr;
    }
    // An empty index means one has not been built; it is mutable so that a const lookup can build
    // it.
    if (childIndex_.empty()) {
        childIndex_.reserve(children_.size());
        for (const auto& child : children_)
            childIndex_.emplace(child->name_, child.get());
    }
    auto it = childIndex_.find(childName);
    return it == childIndex_.end() ? nullptr : it->second;
}

HiveKey* HiveKey::AddChild(std::string_view childName) {
    children_.push_back(std::make_unique<HiveKey>(std::string(childName)));
    HiveKey* child = children_.back().get();
    // Once the index exists, a new child is entered at once; otherwise the index would miss it.
    if (!childIndex_.empty())
        childIndex_.emplace(child->name_, child);
    return child;
}

bool HiveKey::RemoveChild(std::string_view childName) {
    HiveKey* child = FindChild(childName);
    if (!child)
        return false;
    if (!childIndex_.empty())
        childIndex_.erase(childIndex_.find(child->name_));
    // A linear erase keeps the order of the remaining children, which FormatHive writes.
    children_.erase(std::find_if(children_.begin(), children_.end(),
                                 [&](const auto& c) { return c.get() == child; }));
    return true;
}

// The same scan-or-index scheme as FindChild, with the index mapping names to positions in
// values_.
size_t HiveKey::ValuePosition(std::string_view valueName) const {
    if (values_.size() <= kScanLimit) {
        for (size_t i = 0; i < values_.size(); ++i) {
            if (NamesEqual(values_[i].name, valueName))
                return i;
        }
        return values_.size();
    }
    if (valueIndex_.empty()) {
        valueIndex_.reserve(values_.size());
        for (size_t i = 0; i < values_.size(); ++i)
            valueIndex_.emplace(values_[i].name, i);
    }
    auto it = valueIndex_.find(valueName);
    return it == valueIndex_.end() ? values_.size() : it->second;
}

const HiveValue* HiveKey::FindValue(std::string_view valueName) const {
    size_t pos = ValuePosition(valueName);
    return pos == values_.size() ? nullptr : &values_[pos];
}

bool HiveKey::SetValue(std::string_view valueName, DWORD type, std::vector<BYTE> data) {
    size_t pos = ValuePosition(valueName);
    if (pos != values_.size()) {
        HiveValue& v = values_[pos];
        // Returning false for an identical value lets a caller tell a change from a no-op.
        if (v.type == type && v.data == data)
            return false;
        v.type = type;
        v.data = std::move(data);
        return true;
    }
    // A new value goes at the end, so its position is the last index.
    values_.push_back(HiveValue{std::string(valueName), type, std::move(data)});
    if (!valueIndex_.empty())
        valueIndex_.emplace(valueName, values_.size() - 1);
    return true;
}

bool HiveKey::RemoveValue(std::string_view valueName) {
    size_t pos = ValuePosition(valueName);
    if (pos == values_.size())
        return false;
    if (!valueIndex_.empty()) {
        valueIndex_.erase(valueIndex_.find(values_[pos].name));
        // Every position after the removed value shifts down by one; this pass is linear in the
        // number of values.
        for (auto& entry : valueIndex_) {
            if (entry.second > pos)
                --entry.second;
        }
    }
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

void HiveKey::Clear() {
    // The children move into a temporary key whose destructor tears them down without recursion.
    // This key's own name is kept.
    HiveKey dropped;
    dropped.children_ = std::move(children_);
    // A moved-from vector is only valid, not necessarily empty, so it is cleared explicitly.
    children_.clear();
    values_.clear();
    childIndex_.clear();
    valueIndex_.clear();
}

} // namespace kx::reg
