// The in-memory form of one hive and its text form (the .reg export format in UTF-8).
// Internal to the registry layer.
#pragma once

#include "../com/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace kx::reg {

struct HiveValue {
    std::string name; // "" is the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

// A key with its values and subkeys, both in the order they were first written.
struct HiveKey {
    std::string name;
    std::vector<HiveValue> values;
    std::vector<std::unique_ptr<HiveKey>> children;

    HiveKey* FindChild(const std::string& childName) const;
    HiveKey* AddChild(const std::string& childName);
    // False when there was no such child.
    bool RemoveChild(const std::string& childName);
    HiveValue* FindValue(const std::string& valueName);
    bool RemoveValue(const std::string& valueName);
};

// ASCII case folding; other bytes compare as they are.
bool NamesEqual(const std::string& a, const std::string& b);

// Splits a '\'-separated path. False on an empty level ("a\\b", "\a"); one trailing '\' is
// allowed. An empty path gives no levels.
bool SplitKeyPath(const std::string& path, std::vector<std::string>* levels);

struct ParseError {
    int line = 0; // 1-based line of the first fault
    std::string cause;
};

// Reads a hive's text. `hiveName` ("HKEY_CLASSES_ROOT") is the only root accepted on key
// lines. Zero bytes read as an empty hive.
bool ParseHive(const std::string& text, const std::string& hiveName, HiveKey* root,
               ParseError* error);

// The hive's text: header, blank line, then every key (the root only when it has values)
// depth first, parents before children, each followed by its values and a blank line.
std::string FormatHive(const HiveKey& root, const std::string& hiveName);

} // namespace kx::reg
