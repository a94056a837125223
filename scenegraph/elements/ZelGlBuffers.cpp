// The share groups of the contexts the process draws in, told apart by their probe buffers, and
// the elements' buffers in them.
#include "scenegraph/elements/ZelGlBuffers.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

namespace {

// The context current on this thread, from whichever window-system library the process has
// loaded (a library nobody loaded has no context current); null when none is.
using CurrentContextEntry = void* (*)();

struct ContextApi {
    const char* library;
    const char* entry;
    CurrentContextEntry current = nullptr;
};

struct CurrentContext {
    int api = -1;
    void* handle = nullptr;
};

// A group as the process knows it: its number, its probe's name in it, and the buffer names
// given up while it was not current.
struct Group {
    uint32_t number = 0;
    GLuint probe = 0;
    std::vector<GLuint> released;
};

// A context met before and the group it was found in (0: no buffer objects).
struct KnownContext {
    int api = -1;
    void* handle = nullptr;
    uint32_t group = 0;
};

// The probe's bytes: a mark no element's data carries, then the group's number.
constexpr char kProbeMark[12] = {'K', 'x', 'S', 'h', 'a', 'r', 'e', 'G', 'r', 'o', 'u', 'p'};
using ProbeBytes = std::array<unsigned char, 16>;

ProbeBytes ProbeOf(uint32_t number) {
    ProbeBytes bytes{};
    std::memcpy(bytes.data(), kProbeMark, sizeof kProbeMark);
    std::memcpy(bytes.data() + sizeof kProbeMark, &number, sizeof number);
    return bytes;
}

class Registry {
public:
    static Registry& Instance() {
        static Registry* registry = new Registry; // never destroyed: meshes may outlive statics
        return *registry;
    }

    uint32_t Current() {
        const CurrentContext now = CurrentContextHandle();
        if (now.handle == nullptr) {
            return 0;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto k = m_contexts.begin(); k != m_contexts.end(); ++k) {
            if (k->api != now.api || k->handle != now.handle) {
                continue;
            }
            if (k->group == 0) {
                return 0;
            }
            // The handle of a destroyed context may come back for a new one in another group.
            Group* g = Find(k->group);
            if (g != nullptr && ProbeHolds(*g)) {
                Flush(*g);
                return g->number;
            }
            m_contexts.erase(k);
            break;
        }
        uint32_t number = 0;
        if (HasBufferObjects()) {
            for (Group& g : m_groups) {
                if (ProbeHolds(g)) {
                    number = g.number;
                    break;
                }
            }
            if (number == 0) {
                number = NewGroup();
            }
        }
        m_contexts.push_back({now.api, now.handle, number});
        if (Group* g = Find(number)) {
            Flush(*g);
        }
        return number;
    }

    void Release(uint32_t group, const uint32_t* names, size_t count) {
        if (count == 0 || group == 0) {
            return;
        }
        if (Current() == group) {
            glDeleteBuffers(static_cast<GLsizei>(count), names);
            return;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (Group* g = Find(group)) {
            g->released.insert(g->released.end(), names, names + count);
        }
    }

    size_t Pending() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const Group& g : m_groups) {
            n += g.released.size();
        }
        return n;
    }

private:
    CurrentContext CurrentContextHandle() {
        for (size_t i = 0; i < m_apis.size(); ++i) {
            ContextApi& api = m_apis[i];
            if (api.current == nullptr) {
                // Looked for again at each ask until found: the library may be loaded later.
                if (void* library = dlopen(api.library, RTLD_LAZY | RTLD_NOLOAD)) {
                    api.current = reinterpret_cast<CurrentContextEntry>(dlsym(library, api.entry));
                    dlclose(library); // its loader keeps it
                }
            }
            if (api.current != nullptr) {
                if (void* handle = api.current()) {
                    return {static_cast<int>(i), handle};
                }
            }
        }
        return {};
    }

    static bool HasBufferObjects() {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        int major = 0, minor = 0;
        if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
            return false;
        }
        return major > 1 || (major == 1 && minor >= 5);
    }

    Group* Find(uint32_t number) {
        for (Group& g : m_groups) {
            if (g.number == number) {
                return &g;
            }
        }
        return nullptr;
    }

    // The current context sees g's probe with g's bytes in it.
    static bool ProbeHolds(const Group& g) {
        if (glIsBuffer(g.probe) != GL_TRUE) {
            return false;
        }
        GLint bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        glBindBuffer(GL_ARRAY_BUFFER, g.probe);
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        ProbeBytes bytes{};
        bool holds = false;
        if (size == static_cast<GLint>(bytes.size())) {
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()),
                               bytes.data());
            holds = bytes == ProbeOf(g.number);
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
        return holds;
    }

    uint32_t NewGroup() {
        Group g;
        g.number = m_next;
        glGenBuffers(1, &g.probe);
        if (g.probe == 0) {
            return 0;
        }
        GLint bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        glBindBuffer(GL_ARRAY_BUFFER, g.probe);
        const ProbeBytes bytes = ProbeOf(g.number);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
        if (glGetError() == GL_OUT_OF_MEMORY) {
            glDeleteBuffers(1, &g.probe);
            return 0;
        }
        ++m_next;
        m_groups.push_back(std::move(g));
        return m_groups.back().number;
    }

    static void Flush(Group& g) {
        if (!g.released.empty()) {
            glDeleteBuffers(static_cast<GLsizei>(g.released.size()), g.released.data());
            g.released.clear();
        }
    }

    std::mutex m_mutex;
    std::array<ContextApi, 2> m_apis{
        {{"libEGL.so.1", "eglGetCurrentContext"}, {"libGLX.so.0", "glXGetCurrentContext"}}};
    std::vector<Group> m_groups;
    std::vector<KnownContext> m_contexts;
    uint32_t m_next = 1;
};

} // namespace

uint32_t ZelGlShareGroup::Current() {
    return Registry::Instance().Current();
}

void ZelGlShareGroup::Release(uint32_t group, const uint32_t* names, size_t count) {
    Registry::Instance().Release(group, names, count);
}

size_t ZelGlShareGroup::PendingReleases() {
    return Registry::Instance().Pending();
}

const ZelGlBuffers::Set* ZelGlBuffers::Find(uint32_t group) const {
    for (const Set& s : m_sets) {
        if (s.group == group) {
            return &s;
        }
    }
    return nullptr;
}

const ZelGlBuffers::Set* ZelGlBuffers::Upload(uint32_t group, const void* vertices,
                                              size_t vertexBytes, const void* indices,
                                              size_t indexBytes) {
    return Upload(group, vertexBytes, indexBytes, [&](void* vertexStore, void* indexStore) {
        std::memcpy(vertexStore, vertices, vertexBytes);
        if (indexBytes != 0) {
            std::memcpy(indexStore, indices, indexBytes);
        }
    });
}

const ZelGlBuffers::Set* ZelGlBuffers::Upload(uint32_t group, size_t vertexBytes, size_t indexBytes,
                                              const std::function<void(void*, void*)>& fill) {
    if (group == 0 || vertexBytes == 0) {
        return nullptr;
    }
    Set set;
    set.group = group;
    GLuint names[2] = {0, 0};
    glGenBuffers(indexBytes != 0 ? 2 : 1, names);
    set.vertices = names[0];
    set.indices = names[1];
    bool written = false;
    {
        const ZelGlBufferBinding bind(set);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), nullptr,
                     GL_STATIC_DRAW);
        if (indexBytes != 0) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), nullptr,
                         GL_STATIC_DRAW);
        }
        if (glGetError() != GL_OUT_OF_MEMORY) {
            void* vertices = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
            void* indices =
                indexBytes != 0 ? glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY) : nullptr;
            if (vertices != nullptr && (indexBytes == 0 || indices != nullptr)) {
                fill(vertices, indices);
                written = true;
            }
            // False when the driver lost a mapped store meanwhile.
            if (vertices != nullptr && glUnmapBuffer(GL_ARRAY_BUFFER) != GL_TRUE) {
                written = false;
            }
            if (indices != nullptr && glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER) != GL_TRUE) {
                written = false;
            }
        }
    }
    if (!written) {
        glDeleteBuffers(indexBytes != 0 ? 2 : 1, names);
        return nullptr;
    }
    m_sets.push_back(set);
    return &m_sets.back();
}

void ZelGlBuffers::ReleaseAll() {
    for (const Set& s : m_sets) {
        const uint32_t names[2] = {s.vertices, s.indices};
        ZelGlShareGroup::Release(s.group, names, s.indices != 0 ? 2 : 1);
    }
    m_sets.clear();
}

ZelGlBufferBinding::ZelGlBufferBinding(const ZelGlBuffers::Set& set)
    : m_bindsElements(set.indices != 0) {
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_array);
    glBindBuffer(GL_ARRAY_BUFFER, set.vertices);
    if (m_bindsElements) {
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &m_elements);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.indices);
    }
}

ZelGlBufferBinding::~ZelGlBufferBinding() {
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_array));
    if (m_bindsElements) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(m_elements));
    }
}
