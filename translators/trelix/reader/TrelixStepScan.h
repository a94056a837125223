// A look over a STEP file's text before Open CASCADE parses it: the parser's time grows with the
// square of one entity's parameters (a list of 200,000 numbers takes it half a minute, one of
// ten million hours), so an entity with more parameters than any real model's is refused here,
// in one linear pass, instead.
//
// An entity runs from the end of the one before to its ';'. Its parameters are its values and
// lists, counted as one for each '(' and one for each ',': "#2=A('',(1.,2.),#1);" holds five.
// Text in quotes ('' inside being a quote) and comments (/* */) count nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace trelix {

// Beyond the largest entity of the real models tried (4,102) by a wide margin; the parser
// takes some seconds on an entity of this size.
constexpr uint64_t kMostStepParameters = 100000;

class StepScanner {
public:
    explicit StepScanner(uint64_t most = kMostStepParameters) : m_most(most) {}

    // Reads the next piece of the text; false once an entity has gone past the limit (the
    // pieces after that are not read).
    bool Feed(const char* text, size_t size);

    bool Over() const { return m_over; }
    // The name of the entity that went past ("#12" or the start of its text), when Over().
    const std::string& Entity() const { return m_entity; }

private:
    enum class State { code, quoted, slash, comment, commentStar };

    uint64_t m_most;
    State m_state = State::code;
    uint64_t m_parameters = 0;
    bool m_over = false;
    std::string m_entity;
    bool m_naming = true; // still reading the entity's name, before its '=' or '('
};

// Reads the file at `path` through the scanner. False when the file holds an entity past the
// limit, with `entity` naming it; a file that cannot be read passes (the parser says why).
bool StepEntitiesWithinLimit(const std::string& path, std::string& entity,
                             uint64_t most = kMostStepParameters);

} // namespace trelix
