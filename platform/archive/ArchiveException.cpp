// CArchiveException: its causes in words, defined here so that one type_info serves every
// module.
#include "platform/archive/ArchiveException.h"

// Turns a cause into the fixed words that begin every exception's text, with the detail after a
// colon when there is one.
const char* CArchiveException::CauseText(Cause cause) {
    switch (cause) {
    case none:
        return "no error";
    case generic:
        return "archive error";
    case readOnly:
        return "writing to an archive opened for loading";
    case endOfFile:
        return "unexpected end of file";
    case writeOnly:
        return "reading from an archive opened for storing";
    case badIndex:
        return "bad object or class index";
    case badClass:
        return "bad class";
    case badSchema:
        return "bad schema";
    }
    // Reached only by a value cast into Cause that names no case.
    return "unknown archive error";
}

CArchiveException::CArchiveException(Cause cause, std::string detail)
    : m_cause(cause), m_text(CauseText(cause)) {
    // An empty detail adds nothing, so the text ends without a dangling colon.
    if (!detail.empty())
        m_text += ": " + detail;
}

CArchiveException::~CArchiveException() = default;
