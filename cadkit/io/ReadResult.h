// What every reader of the kit returns: whether the file was read, and if not, why.
#pragma once

#include <string>

namespace cadkit {

struct ReadResult {
    bool ok = false;
    std::string error; // empty when ok
    explicit operator bool() const { return ok; }
};

} // namespace cadkit
