// printf formatting in the C locale, whatever locale the process runs in: every number the
// viewer shows or writes reads with a decimal point.
#pragma once

#include <string>

std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
