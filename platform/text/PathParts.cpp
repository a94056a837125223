#include "platform/text/PathParts.h"

#include <filesystem>

namespace kx {

namespace {

// Where the extension starts in the file name; npos when the name holds no dot.
size_t ExtensionStart(const std::string& name) {
    return name.rfind('.');
}

} // namespace

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().native();
}

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().native();
}

std::string ExtensionOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    const size_t dot = ExtensionStart(name);
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string StemOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    return name.substr(0, ExtensionStart(name));
}

} // namespace kx
