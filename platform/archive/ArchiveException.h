// CArchiveException: what every archive failure throws, its cause and its words.
#pragma once

#include <exception>
#include <string>

// Thrown by every archive failure. Defined with its key function in libkxplatform.so and
// exported, so one type_info serves every module and a catch in any library matches.
class __attribute__((visibility("default"))) CArchiveException : public std::exception {
public:
    enum Cause {
        none = 0,
        generic = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };
    CArchiveException(Cause cause, std::string detail = {});
    ~CArchiveException() override;
    Cause m_cause;
    // The cause in words, then the detail when there is one.
    const char* what() const noexcept override { return m_text.c_str(); }
    // The words for a cause ("unexpected end of file", "bad class", ...).
    static const char* CauseText(Cause cause);

private:
    std::string m_text;
};
