// The text form of one hive (the .reg export format in UTF-8): reading it into the key tree
// and writing the tree back. Internal to the registry layer.
//
// Both directions take time linear in the text and never recurse per key level. A text beyond
// the limits below is damaged like any other; the registry refuses a change that would take a
// hive beyond them, so what it writes it can always read back.
#pragma once

#include "platform/registry/HiveKey.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kx::reg {

// Levels of a key below its hive.
constexpr size_t kMaxKeyDepth = 512;
// Bytes in the name of one key level or of one value.
constexpr size_t kMaxNameLength = 16383;
// Bytes of one value's data.
constexpr size_t kMaxValueSize = size_t{16} << 20;
// Bytes in one line of the text; a value's continuation lines count together as one. Every
// value within the limits above is written in less.
constexpr size_t kMaxLineLength = size_t{64} << 20;

// Splits a '\'-separated path. False on an empty level ("a\\b", "\a"); one trailing '\' is
// allowed. An empty path gives no levels.
bool SplitKeyPath(const std::string& path, std::vector<std::string>* levels);

struct ParseError {
    size_t line = 0; // 1-based line of the first fault
    std::string cause;
};

// Reads a hive's text into `root` (emptied first). `hiveName` ("HKEY_CLASSES_ROOT") is the
// only root accepted on key lines. Zero bytes read as an empty hive.
bool ParseHive(std::string_view text, const std::string& hiveName, HiveKey* root,
               ParseError* error);

// The hive's text: header, blank line, then every key (the root only when it has values)
// depth first, parents before children, each followed by its values and a blank line.
std::string FormatHive(const HiveKey& root, const std::string& hiveName);

} // namespace kx::reg
