// The look over a STEP file's text for entities with too many parameters.
#include "translators/trelix/reader/TrelixStepScan.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace trelix {

namespace {
// The longest entity name kept for the message.
constexpr size_t kMostNameChars = 32;
} // namespace

// The state and counts carry over between calls, so a quote, comment or entity split across two
// pieces continues in the next.
bool StepScanner::Feed(const char* text, size_t size) {
    for (size_t i = 0; i < size && !m_over; ++i) {
        const char c = text[i];
        switch (m_state) {
        case State::quoted:
            // A doubled quote inside text leaves here and re-enters at once through the code case
            // below, so it counts nothing.
            if (c == '\'')
                m_state = State::code;
            continue;
        case State::comment:
            if (c == '*')
                m_state = State::commentStar;
            continue;
        case State::commentStar:
            if (c == '/')
                m_state = State::code;
            else if (c != '*')
                m_state = State::comment;
            continue;
        case State::slash:
            m_state = State::code;
            if (c == '*') {
                m_state = State::comment;
                continue;
            }
            // A '/' not followed by '*' lets the next character be handled as code.
            break; // the character after a lone '/' is code
        case State::code:
            break;
        }
        switch (c) {
        case '\'':
            m_state = State::quoted;
            break;
        case '/':
            m_state = State::slash;
            break;
        case '(':
        case ',':
            m_naming = false;
            // In "#2=A('',(1.,2.),#1);" the counts are '(' 1, ',' 2, '(' 3, ',' 4, ',' 5: five
            // parameters.
            if (++m_parameters > m_most)
                m_over = true;
            break;
        case '=':
            m_naming = false;
            break;
        // Each ';' ends an entity: the count and name start over for the next.
        case ';':
            m_parameters = 0;
            m_naming = true;
            m_entity.clear();
            break;
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            break;
        default:
            // Whitespace never enters the name, and the name stops at 32 characters.
            if (m_naming && m_entity.size() < kMostNameChars)
                m_entity += c;
            break;
        }
    }
    return !m_over;
}

bool StepEntitiesWithinLimit(const std::string& path, std::string& entity, uint64_t most) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    // An unopenable file passes here, so the parser reports why it cannot be read.
    if (!file)
        return true;
    StepScanner scanner(most);
    std::vector<char> buffer(size_t{1} << 20);
    size_t n = 0;
    // Reads in 1 MiB pieces and stops at the first entity over the limit.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        if (!scanner.Feed(buffer.data(), n)) {
            entity = scanner.Entity();
            return false;
        }
    return true;
}

} // namespace trelix
