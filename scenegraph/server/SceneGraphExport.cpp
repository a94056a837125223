// The scene as a VRML 1.0 file and as a POV-Ray scene file. Numbers are written in the C
// locale whatever the process's locale; a file that cannot be created gets nothing written and
// the call answers E_FAIL.
#include "server/SceneGraph.h"

#include "nodes/ZelCallOutGO.h"

#include "platform/com/Bstr.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

namespace {

// The C locale for this thread while it lives, so "%f" writes a point, never a comma.
class CNumbers {
public:
    CNumbers() : m_c(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))) {
        if (m_c != static_cast<locale_t>(0)) {
            m_previous = uselocale(m_c);
        }
    }
    ~CNumbers() {
        if (m_c != static_cast<locale_t>(0)) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t m_c;
    locale_t m_previous = static_cast<locale_t>(0);
};

// Creates or truncates the file, runs `write` on it and closes it; E_FAIL when the file cannot
// be created or written.
template <class F> HRESULT WriteSceneFile(BSTR fname, F write) {
    if (fname == nullptr) {
        return E_POINTER;
    }
    const std::string path = kx::BstrToUtf8(fname);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return E_FAIL;
    }
    {
        const CNumbers numbers;
        write(out);
    }
    const bool failed = std::ferror(out) != 0;
    return std::fclose(out) != 0 || failed ? E_FAIL : S_OK;
}

} // namespace

HRESULT SceneGraph::WriteVRML(BSTR fname) {
    return WriteSceneFile(fname, [&](std::FILE* out) {
        std::fputs("#VRML V1.0 ascii\n", out);
        std::fputs("\r\nSeparator {\r\n", out);
        m_root->WriteVRML(out, ZelTransform(), 0);
        std::fputs("}\r\n", out);
        // Every note, newest first, shown or not.
        for (POSITION pos = m_notes.GetHeadPosition(); pos != nullptr;) {
            static_cast<ZelCallOutGO*>(m_notes.GetNext(pos))->WriteVRML(out);
        }
    });
}

HRESULT SceneGraph::WritePoVRay(BSTR fname) {
    return WriteSceneFile(fname, [&](std::FILE* out) {
        m_root->WritePoVRayHeader(out);
        m_root->WritePoVRay(ZelTransform(), out);
    });
}
