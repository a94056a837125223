// The program folder from the real executable path.
#include "viewer/core/ProgramFolder.h"

#include <filesystem>

std::string g_szExeDir;

std::string ProgramFolderOf(const std::string& exeLink) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical(exeLink, ec);
    if (ec)
        return std::string();
    return exe.parent_path().string();
}
