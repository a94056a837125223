/*
 * Lists a folder's entries with opendir and readdir; the owning pointer closes the stream on every
 * return, including the failing ones.
 */
#include "platform/files/FolderEntries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>

namespace kx {

bool ReadFolderNames(const std::string& folder, std::vector<std::string>* names) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return false;
    for (;;) {
        // readdir returns null both at the end and on error, so only errno tells the two apart.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry)
            return errno == 0;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
    }
}

} // namespace kx
