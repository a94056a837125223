// The in-memory tree of one hive: keys with their values and subkeys. Internal to the registry
// layer. A key owns its subkeys; names are matched with ASCII case folding and kept as first
// written.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kx::reg {

struct HiveValue {
    std::string name; // "" is the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

// ASCII case folding; other bytes compare as they are.
bool NamesEqual(std::string_view a, std::string_view b);

// A key with its values and subkeys, both in the order they were first written. A name is
// found by a scan while a key holds few of them and through a hash index past that, so that
// building, searching or changing a key of many subkeys or values stays linear overall.
class HiveKey {
public:
    explicit HiveKey(std::string name = std::string());
    // Takes the subtree down one key at a time: a deep tree must not recurse per level.
    ~HiveKey();
    HiveKey(const HiveKey&) = delete;
    HiveKey& operator=(const HiveKey&) = delete;

    const std::string& Name() const { return name_; }
    // Subkeys and values in the order they were first written.
    const std::vector<std::unique_ptr<HiveKey>>& Children() const { return children_; }
    const std::vector<HiveValue>& Values() const { return values_; }

    HiveKey* FindChild(std::string_view childName) const;
    // The caller makes sure no child of that name exists yet.
    HiveKey* AddChild(std::string_view childName);
    // False when there was no such child.
    bool RemoveChild(std::string_view childName);

    const HiveValue* FindValue(std::string_view valueName) const;
    // Adds the value, or replaces the type and data of the one of that name in its place.
    // False when the value was there already with the same type and data.
    bool SetValue(std::string_view valueName, DWORD type, std::vector<BYTE> data);
    bool RemoveValue(std::string_view valueName);

    // Drops every value and subkey.
    void Clear();

private:
    // Hash and equality over ASCII-folded names; transparent, so a string_view looks up
    // without a copy.
    struct FoldedHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return NamesEqual(a, b); }
    };
    // Name to subkey, and name to position in values_; each built on the first lookup past
    // the scan limit and kept up to date from then on.
    template <class Target>
    using NameIndex = std::unordered_map<std::string, Target, FoldedHash, FoldedEqual>;

    // Position of the value named `valueName` in values_, or values_.size().
    size_t ValuePosition(std::string_view valueName) const;

    std::string name_;
    std::vector<std::unique_ptr<HiveKey>> children_;
    std::vector<HiveValue> values_;
    mutable NameIndex<HiveKey*> childIndex_;
    mutable NameIndex<size_t> valueIndex_;
};

} // namespace kx::reg
