// printf formatting in the C locale, whatever locale the process runs in: every number the
// viewer shows or writes reads with a decimal point.
#pragma once

#include <cstdint>
#include <string>

std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "%B %d, %Y - %H:%M:%S" of a time (seconds since 1970 UTC) in local time, English month names.
std::string FormatCreationTime(int64_t seconds);
