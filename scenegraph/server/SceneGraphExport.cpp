// The scene as a VRML 1.0 file and as a POV-Ray scene file. Numbers are written in the C
// locale whatever the process's locale; a file that cannot be written whole keeps what it held
// and the call answers E_FAIL.
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/server/SceneGraphGuard.h"

#include "scenegraph/nodes/ZelCallOutGO.h"

#include "platform/com/Bstr.h"
#include "platform/files/FileReplace.h"
#include "platform/text/FileNames.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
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

// Runs `write` into memory and makes that the file's content, so a file that cannot be written
// whole stays as it was; E_FAIL then.
template <class F> HRESULT WriteSceneFile(BSTR fname, F write) {
    if (fname == nullptr) {
        return E_POINTER;
    }
    const std::string path = kx::FileNameFromUtf16(kx::BstrToU16(fname));
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) {
        return E_FAIL;
    }
    {
        const CNumbers numbers;
        write(out);
    }
    const bool failed = std::ferror(out) != 0;
    bool written = std::fclose(out) == 0 && !failed;
    std::string why;
    written = written && kx::ReplaceFile(path, std::string_view(text, size), &why);
    std::free(text);
    return written ? S_OK : E_FAIL;
}

} // namespace

HRESULT SceneGraph::WriteVRML(BSTR fname) {
    return Guarded([&]() -> HRESULT {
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
    });
}

HRESULT SceneGraph::WritePoVRay(BSTR fname) {
    return Guarded([&]() -> HRESULT {
        return WriteSceneFile(fname, [&](std::FILE* out) {
            m_root->WritePoVRayHeader(out);
            m_root->WritePoVRay(ZelTransform(), out);
        });
    });
}
