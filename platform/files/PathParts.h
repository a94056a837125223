// A path cut into its parts: the folder before the last '/', the file name after it, and the
// name cut at its last '.' into stem and extension. File names are bytes: nothing is decoded,
// case is kept, and a dot in a folder name never starts an extension. Unlike
// std::filesystem::path::extension, a name that starts with its only dot (".dxf") has that
// extension and an empty stem, as the translators' registry keys expect. Header only, so a kit
// that does not link the platform can use it.
#pragma once

#include <filesystem>
#include <string>

namespace kx {

// The part after the last '/'; the whole path when there is none, empty when it ends in '/'.
inline std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().native();
}

// The folder the file name lies in: "/" for a name directly under the root, empty for a bare
// name.
inline std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().native();
}

// The folder to open for what lies in it: FolderOf, or "." for a bare name.
inline std::string FolderToOpen(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder.empty() ? std::string(".") : folder;
}

// The file name's extension with its dot (".dwg"); empty when the name holds no dot.
inline std::string ExtensionOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The file name without that extension.
inline std::string StemOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    return name.substr(0, name.rfind('.'));
}

} // namespace kx
