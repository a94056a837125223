// A path cut into its parts: the folder before the last '/', the file name after it, and the
// name cut at its last '.' into stem and extension. File names are bytes: nothing is decoded,
// case is kept, and a dot in a folder name never starts an extension. Unlike
// std::filesystem::path::extension, a name that starts with its only dot (".dxf") has that
// extension and an empty stem, as the translators' registry keys expect.
#pragma once

#include <string>

namespace kx {

// The part after the last '/'; the whole path when there is none, empty when it ends in '/'.
std::string FileNameOf(const std::string& path);
// The folder the file name lies in: "/" for a name directly under the root, empty for a bare
// name.
std::string FolderOf(const std::string& path);
// The file name's extension with its dot (".dwg"); empty when the name holds no dot.
std::string ExtensionOf(const std::string& path);
// The file name without that extension.
std::string StemOf(const std::string& path);

} // namespace kx
