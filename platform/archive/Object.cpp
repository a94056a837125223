#include "platform/archive/Object.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Looks a name up without making a string of it, so that a withdrawal at exit needs no memory.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The process-wide class map. Created on first use so that registrations running during any
// module's static initialisation find it, and never destroyed so that registrations withdrawn
// during process exit (in whatever order the modules go) still find it.
struct ClassMap {
    std::mutex lock;
    // Name -> classes registered under it, oldest first. Two modules may register the same name;
    // the first one stays the answer until it is withdrawn.
    std::unordered_map<std::string, std::vector<const CRuntimeClass*>, NameHash, std::equal_to<>>
        byName;
};

ClassMap& TheClassMap() {
    static ClassMap* map = new ClassMap;
    return *map;
}

} // namespace

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    if (!base)
        return false;
    for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass) {
        if (cls == base)
            return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
    if (!name)
        return nullptr;
    ClassMap& map = TheClassMap();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.byName.find(std::string_view(name));
    if (it == map.byName.end() || it->second.empty())
        return nullptr;
    return it->second.front();
}

CClassRegistration::CClassRegistration(const CRuntimeClass* cls) : m_class(cls) {
    if (!m_class || !m_class->m_lpszClassName)
        return;
    ClassMap& map = TheClassMap();
    std::lock_guard<std::mutex> guard(map.lock);
    map.byName[m_class->m_lpszClassName].push_back(m_class);
}

CClassRegistration::~CClassRegistration() {
    if (!m_class || !m_class->m_lpszClassName)
        return;
    ClassMap& map = TheClassMap();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.byName.find(std::string_view(m_class->m_lpszClassName));
    if (it == map.byName.end())
        return;
    auto& classes = it->second;
    auto found = std::find(classes.begin(), classes.end(), m_class);
    if (found != classes.end())
        classes.erase(found);
    if (classes.empty())
        map.byName.erase(it);
}

// CObject has no creation and is not serialisable; it is the root every IsKindOf walk ends at.
const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

static const CClassRegistration kxClassReg_CObject(&CObject::classCObject);

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

bool CObject::IsSerializable() const {
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}
