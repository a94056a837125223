// Loading a shared library only after checking that the file holds what its ELF headers
// promise: the system loader maps a damaged or truncated file as it stands and dies of SIGBUS
// when it touches a page past the end, so such a file must be refused before dlopen.
#pragma once

#include <string>

// Why `path` cannot be a shared library that the loader maps safely, or empty when it looks
// whole: a regular file; an ELF header of this machine's class and byte order for a shared
// object; a program header table, and every segment it describes, inside the file.
std::string CheckLibraryFile(const std::string& path);

// CheckLibraryFile, then dlopen with RTLD_NOW | RTLD_LOCAL. Null with `why` set (the check's
// finding or the loader's message) when either fails. A bare name (no '/') is left to the
// loader's own search, unchecked.
void* LoadLibraryFile(const std::string& path, std::string* why);
