// CArchive's classes and objects: the tags of the persistent-object format, class records,
// object records and references, and the load and store maps they index.
#include "platform/archive/Archive.h"

#include <cstring>
#include <memory>

namespace {

// Tags of the persistent-object format.
constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr WORD kBigObjectTag = 0x7FFF;
// A class name of this length or more is not a name this system writes.
constexpr size_t kMaxClassNameLength = 64;

} // namespace

// The load map marks classes in the low bit of their address.
static_assert(alignof(CRuntimeClass) > 1 && alignof(CObject) > 1);

void CArchive::CheckCount() {
    if (m_mapCount > kMaxMapCount)
        throw CArchiveException(CArchiveException::badIndex, "too many objects in one archive");
}

size_t CArchive::ClassReferenceTag(DWORD index, uint8_t tag[6]) const {
    const auto put = [tag](size_t at, auto v) {
        for (size_t i = 0; i < sizeof v; ++i)
            tag[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    if (index < kBigObjectTag) {
        put(0, static_cast<WORD>(kClassTag | index));
        return 2;
    }
    put(0, kBigObjectTag);
    put(2, static_cast<DWORD>(kBigClassTag | index));
    return 6;
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
    if (!cls || cls->m_wSchema == 0xFFFF)
        throw CArchiveException(
            CArchiveException::badClass,
            std::string(cls && cls->m_lpszClassName ? cls->m_lpszClassName : "(null)") +
                " is not serialisable");
    auto found = m_storeMap.find(cls);
    if (found != m_storeMap.end()) {
        uint8_t tag[6];
        Write(tag, ClassReferenceTag(found->second, tag));
        return;
    }
    const size_t nameLength = std::strlen(cls->m_lpszClassName);
    if (nameLength >= kMaxClassNameLength)
        throw CArchiveException(CArchiveException::badClass,
                                std::string("class name too long: ") + cls->m_lpszClassName);
    *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema) << static_cast<WORD>(nameLength);
    Write(cls->m_lpszClassName, nameLength);
    CheckCount();
    m_storeMap[cls] = m_mapCount++;
}

void CArchive::WriteObject(const CObject* ob) {
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
    if (!ob) {
        *this << kNullTag;
        return;
    }
    auto found = m_storeMap.find(ob);
    if (found != m_storeMap.end()) {
        DWORD index = found->second;
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(index);
        } else {
            *this << kBigObjectTag << index;
        }
        return;
    }
    WriteClass(ob->GetRuntimeClass());
    // The object takes its index before its own fields go out, so the objects it writes follow
    // it in the numbering, as the reader will number them.
    CheckCount();
    m_storeMap[ob] = m_mapCount++;
    const_cast<CObject*>(ob)->Serialize(*this);
}

void CArchive::WriteUnsharedObjectTag(const CRuntimeClass* cls) {
    WriteClass(cls);
    CheckCount();
    ++m_mapCount;
}

uint8_t* CArchive::UnsharedObjects::Add(size_t recordBytes) {
    // The first object writes the class record (or a reference to it) itself, as do objects
    // that reach the map's limit, so that they fail as WriteUnsharedObjectTag fails.
    if (m_tagBytes == 0 || m_ar.m_mapCount >= kMaxMapCount) {
        Finish();
        m_ar.WriteUnsharedObjectTag(m_class);
        m_tagBytes = m_ar.ClassReferenceTag(m_ar.m_storeMap.at(m_class), m_tag);
        m_bytes.resize(recordBytes);
        return m_bytes.data();
    }
    if (m_bytes.size() + m_tagBytes + recordBytes > kGathered)
        Finish();
    if (m_bytes.capacity() < kGathered)
        m_bytes.reserve(kGathered);
    ++m_ar.m_mapCount;
    const size_t at = m_bytes.size();
    m_bytes.resize(at + m_tagBytes + recordBytes);
    std::memcpy(m_bytes.data() + at, m_tag, m_tagBytes);
    return m_bytes.data() + at + m_tagBytes;
}

void CArchive::UnsharedObjects::Finish() {
    m_ar.Write(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

const CRuntimeClass* CArchive::ReadClassOrTag(const CRuntimeClass* required, UINT* schema,
                                              DWORD* obTag) {
    if (IsStoring())
        throw CArchiveException(CArchiveException::writeOnly);
    WORD wTag;
    DWORD tag;
    if (m_tagHeld) {
        m_tagHeld = false;
        wTag = m_heldWTag;
        tag = m_heldTag;
    } else {
        *this >> wTag;
        tag = FinishTag(wTag);
    }
    return ClassOfTag(wTag, tag, required, schema, obTag);
}

DWORD CArchive::FinishTag(WORD wTag) {
    if (wTag == kBigObjectTag) {
        DWORD tag;
        *this >> tag;
        return tag;
    }
    return (static_cast<DWORD>(wTag & kClassTag) << 16) | (wTag & 0x7FFFu);
}

bool CArchive::ReadUnmadeClass(WORD wTag, const CRuntimeClass* cls) {
    const DWORD tag = FinishTag(wTag);
    if (!(tag & kBigClassTag)) {
        m_tagHeld = true;
        m_heldWTag = wTag;
        m_heldTag = tag;
        return false;
    }
    // Any other class throws; as nothing derives from `cls`, what remains is `cls` itself.
    UINT schema = 0;
    ClassOfTag(wTag, tag, cls, &schema, nullptr);
    return true;
}

const CRuntimeClass* CArchive::ClassOfTag(WORD wTag, DWORD tag, const CRuntimeClass* required,
                                          UINT* schema, DWORD* obTag) {
    if (!(tag & kBigClassTag)) {
        if (!obTag)
            throw CArchiveException(CArchiveException::badIndex, "object reference " +
                                                                     std::to_string(tag) +
                                                                     " where a class was expected");
        *obTag = tag;
        return nullptr;
    }

    const CRuntimeClass* cls;
    if (wTag == kNewClassTag) {
        WORD fileSchema, nameLength;
        *this >> fileSchema >> nameLength;
        if (nameLength >= kMaxClassNameLength)
            throw CArchiveException(CArchiveException::badClass,
                                    "class name of " + std::to_string(nameLength) + " bytes");
        EnsureRemaining(nameLength);
        std::string name(nameLength, '\0');
        Read(name.data(), nameLength);
        cls =
            name.find('\0') == std::string::npos ? CRuntimeClass::FromName(name.c_str()) : nullptr;
        if (!cls)
            throw CArchiveException(CArchiveException::badClass, "unknown class \"" + name + "\"");
        if (cls->m_wSchema == 0xFFFF)
            throw CArchiveException(CArchiveException::badClass,
                                    "class \"" + name + "\" is not serialisable");
        if (fileSchema != cls->m_wSchema)
            throw CArchiveException(CArchiveException::badSchema,
                                    "class \"" + name + "\" schema " + std::to_string(fileSchema) +
                                        ", expected " + std::to_string(cls->m_wSchema));
        CheckCount();
        m_loadMap.push_back(reinterpret_cast<uintptr_t>(cls) | kLoadedClassBit);
        ++m_mapCount;
    } else {
        DWORD index = tag & ~kBigClassTag;
        if (index >= m_loadMap.size() || !(m_loadMap[index] & kLoadedClassBit))
            throw CArchiveException(CArchiveException::badIndex,
                                    "class reference " + std::to_string(index));
        cls = reinterpret_cast<const CRuntimeClass*>(m_loadMap[index] & ~kLoadedClassBit);
    }

    if (required && !cls->IsDerivedFrom(required))
        throw CArchiveException(CArchiveException::badClass, std::string(cls->m_lpszClassName) +
                                                                 " is not a " +
                                                                 required->m_lpszClassName);
    if (schema)
        *schema = cls->m_wSchema;
    else
        m_schema = cls->m_wSchema;
    return cls;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* required, UINT* schema) {
    return ReadClassOrTag(required, schema, nullptr);
}

CObject* CArchive::ReadObject(const CRuntimeClass* required) {
    UINT schema = 0;
    DWORD obTag = 0;
    const CRuntimeClass* cls = ReadClassOrTag(required, &schema, &obTag);

    if (!cls) {
        if (obTag == 0)
            return nullptr;
        if (obTag >= m_loadMap.size() || (m_loadMap[obTag] & kLoadedClassBit) || !m_loadMap[obTag])
            throw CArchiveException(CArchiveException::badIndex,
                                    "object reference " + std::to_string(obTag));
        auto* ob = reinterpret_cast<CObject*>(m_loadMap[obTag]);
        if (required && !ob->IsKindOf(required))
            throw CArchiveException(CArchiveException::badClass,
                                    std::string(ob->GetRuntimeClass()->m_lpszClassName) +
                                        " is not a " + required->m_lpszClassName);
        return ob;
    }

    // Held until the load map has it, so a count refused or a map that cannot grow loses
    // nothing.
    std::unique_ptr<CObject> made(cls->CreateObject());
    if (!made)
        throw CArchiveException(CArchiveException::badClass, std::string("class ") +
                                                                 cls->m_lpszClassName +
                                                                 " cannot be created");
    CheckCount();
    // The object takes its index before its fields are read: the objects inside it refer to it
    // (a parent pointer) by that index.
    const size_t index = m_loadMap.size();
    m_loadMap.push_back(reinterpret_cast<uintptr_t>(made.get()));
    CObject* ob = made.release();
    ++m_mapCount;

    const UINT savedSchema = m_schema;
    m_schema = schema;
    try {
        ob->Serialize(*this);
    } catch (...) {
        // The half-read object goes, and with it every entry loaded after it: those objects
        // were read inside it, so it may own (and just have deleted) them. Objects that a
        // failed load already handed to the caller through an earlier ReadObject are the
        // caller's to delete.
        m_loadMap.resize(index);
        m_mapCount = static_cast<DWORD>(index);
        m_schema = savedSchema;
        delete ob;
        throw;
    }
    m_schema = savedSchema;
    return ob;
}

CObject* ReadArchiveObject(CArchive& ar, const CRuntimeClass* required) {
    return ar.ReadObject(required);
}

CArchive& operator<<(CArchive& ar, const CObject* ob) {
    ar.WriteObject(ob);
    return ar;
}

bool CArchive::IsLoadedSince(const CObject* ob, DWORD mark) const {
    // A new object takes the mark itself, or the next index when its class record came first.
    for (size_t i = mark; i < m_loadMap.size() && i <= size_t{mark} + 1; ++i) {
        if (m_loadMap[i] == reinterpret_cast<uintptr_t>(ob)) {
            return true;
        }
    }
    return false;
}
