// The names a folder holds. std::filesystem's directory iterators allocate inside functions
// that cannot throw, so running out of memory there ends the program; here it is a
// std::bad_alloc the caller can report.
#pragma once

#include <string>
#include <vector>

namespace kx {

// Appends the names in `folder` ("." and ".." left out) in the order the system lists them.
// False when the folder cannot be opened or read to its end.
bool ReadFolderNames(const std::string& folder, std::vector<std::string>* names);

} // namespace kx
