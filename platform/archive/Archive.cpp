#include "Archive.h"

#include "../text/Encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

// The archive's own interface id: only CArchive::Handle answers it, so FromUnknown can tell an
// archive from any other IUnknown handed across ISceneGraph.
const IID IID_IKxArchive = {
    0x6B3E90D2, 0x41C7, 0x4A5F, {0x9E, 0x18, 0x2D, 0x73, 0xC0, 0x5A, 0xE4, 0x61}};

namespace {

// Tags of the persistent-object format.
constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr WORD kBigObjectTag = 0x7FFF;
// A class name of this length or more is not a name this system writes.
constexpr size_t kMaxClassNameLength = 64;
// The length word after 0xFF that announces a UTF-16 string.
constexpr WORD kWideStringMarker = 0xFFFE;

} // namespace

// ---------------------------------------------------------------------------------------------
// CArchiveException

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
    return "unknown archive error";
}

CArchiveException::CArchiveException(Cause cause, std::string detail)
    : m_cause(cause), m_text(CauseText(cause)) {
    if (!detail.empty())
        m_text += ": " + detail;
}

CArchiveException::~CArchiveException() = default;

// ---------------------------------------------------------------------------------------------
// Streams

size_t CMemoryStream::Read(void* dst, size_t n) {
    size_t count = std::min<size_t>(n, m_bytes.size() - m_pos);
    if (count)
        std::memcpy(dst, m_bytes.data() + m_pos, count);
    m_pos += count;
    return count;
}

void CMemoryStream::Write(const void* src, size_t n) {
    if (!n)
        return;
    if (n > m_bytes.max_size() - m_pos)
        throw CArchiveException(CArchiveException::generic, "memory buffer too large");
    if (m_pos + n > m_bytes.size())
        m_bytes.resize(m_pos + n);
    std::memcpy(m_bytes.data() + m_pos, src, n);
    m_pos += n;
}

CFileStream::CFileStream(const std::string& path, Mode mode) : m_path(path) {
    m_file = std::fopen(path.c_str(), mode == modeRead ? "rb" : "wb");
    if (!m_file)
        throw CArchiveException(CArchiveException::generic,
                                "cannot open \"" + path + "\": " + std::strerror(errno));
    if (mode == modeRead) {
        // The size bounds every count and length read from the file.
        off_t size = -1;
        if (fseeko(m_file, 0, SEEK_END) == 0)
            size = ftello(m_file);
        if (size < 0 || fseeko(m_file, 0, SEEK_SET) != 0) {
            std::fclose(m_file);
            m_file = nullptr;
            throw CArchiveException(CArchiveException::generic, "cannot read \"" + path + "\"");
        }
        m_size = static_cast<uint64_t>(size);
    }
}

CFileStream::~CFileStream() {
    if (m_file)
        std::fclose(m_file);
}

size_t CFileStream::Read(void* dst, size_t n) {
    if (!m_file || !n)
        return 0;
    size_t count = std::fread(dst, 1, n, m_file);
    m_pos += count;
    return count;
}

void CFileStream::Write(const void* src, size_t n) {
    if (!m_file)
        throw CArchiveException(CArchiveException::generic, "\"" + m_path + "\" is closed");
    if (n && std::fwrite(src, 1, n, m_file) != n)
        throw CArchiveException(CArchiveException::generic,
                                "cannot write \"" + m_path + "\": " + std::strerror(errno));
    m_pos += n;
    if (m_pos > m_size)
        m_size = m_pos;
}

uint64_t CFileStream::Remaining() const {
    return m_pos < m_size ? m_size - m_pos : 0;
}

void CFileStream::Flush() {
    if (m_file && std::fflush(m_file) != 0)
        throw CArchiveException(CArchiveException::generic,
                                "cannot write \"" + m_path + "\": " + std::strerror(errno));
}

void CFileStream::Close() {
    if (!m_file)
        return;
    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0)
        throw CArchiveException(CArchiveException::generic,
                                "cannot write \"" + m_path + "\": " + std::strerror(errno));
}

// ---------------------------------------------------------------------------------------------
// CArchive::Handle: the archive as an IUnknown. It lives as long as its archive and is never
// deleted through the interface, so reference counting is a formality.

class CArchive::Handle final : public IUnknown {
public:
    explicit Handle(CArchive* archive) : m_archive(archive) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IKxArchive) {
            *ppv = static_cast<IUnknown*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    CArchive* Archive() const { return m_archive; }

private:
    CArchive* m_archive;
};

IUnknown* CArchive::AsUnknown() {
    if (!m_handle)
        m_handle = std::make_unique<Handle>(this);
    return m_handle.get();
}

CArchive* CArchive::FromUnknown(IUnknown* unk) {
    if (!unk)
        return nullptr;
    void* p = nullptr;
    if (FAILED(unk->QueryInterface(IID_IKxArchive, &p)) || !p)
        return nullptr;
    // Only Handle answers IID_IKxArchive, and it answers with itself as IUnknown.
    auto* handle = static_cast<Handle*>(static_cast<IUnknown*>(p));
    handle->Release();
    return handle->Archive();
}

// ---------------------------------------------------------------------------------------------
// CArchive: raw bytes and scalars

CArchive::CArchive(CArchiveStream* stream, Mode mode) : m_stream(stream), m_mode(mode) {
    if (!m_stream)
        throw CArchiveException(CArchiveException::generic, "no stream");
    if (IsLoading())
        m_memory = dynamic_cast<CMemoryStream*>(m_stream);
    // Index 0 is the null object.
    m_loadMap.push_back(0);
}

CArchive::~CArchive() {
    if (IsStoring()) {
        try {
            m_stream->Flush();
        } catch (const CArchiveException&) {
            // A destructor cannot report; callers that care call Flush themselves.
        }
    }
}

void CArchive::Write(const void* src, size_t n) {
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
    if (n)
        m_stream->Write(src, n);
}

void CArchive::ReadFromStream(void* dst, size_t n) {
    if (IsStoring())
        throw CArchiveException(CArchiveException::writeOnly);
    if (!n)
        return;
    if (n > m_stream->Remaining())
        throw CArchiveException(CArchiveException::endOfFile,
                                "reading " + std::to_string(n) + " bytes, " +
                                    std::to_string(m_stream->Remaining()) + " left");
    if (m_stream->Read(dst, n) != n)
        throw CArchiveException(CArchiveException::endOfFile,
                                "reading " + std::to_string(n) + " bytes");
}

void CArchive::EnsureRemaining(uint64_t count, uint64_t elementSize) const {
    if (!count || !elementSize)
        return;
    uint64_t remaining = m_stream->Remaining();
    // count * elementSize <= remaining, without forming the product.
    if (count > remaining / elementSize)
        throw CArchiveException(CArchiveException::endOfFile,
                                std::to_string(count) + " items of " + std::to_string(elementSize) +
                                    " bytes, " + std::to_string(remaining) + " bytes left");
}

namespace {

template <class U> void PutLE(CArchive& ar, U v) {
    uint8_t bytes[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    ar.Write(bytes, sizeof(U));
}

template <class U> U GetLE(CArchive& ar) {
    uint8_t bytes[sizeof(U)];
    ar.Read(bytes, sizeof(U));
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i)
        v |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    return v;
}

} // namespace

CArchive& CArchive::operator<<(BYTE v) {
    Write(&v, 1);
    return *this;
}
CArchive& CArchive::operator<<(WORD v) {
    PutLE<uint16_t>(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(int16_t v) {
    PutLE<uint16_t>(*this, static_cast<uint16_t>(v));
    return *this;
}
CArchive& CArchive::operator<<(int32_t v) {
    PutLE<uint32_t>(*this, static_cast<uint32_t>(v));
    return *this;
}
CArchive& CArchive::operator<<(uint32_t v) {
    PutLE<uint32_t>(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutLE<uint32_t>(*this, bits);
    return *this;
}
CArchive& CArchive::operator<<(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutLE<uint64_t>(*this, bits);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& v) {
    Read(&v, 1);
    return *this;
}
CArchive& CArchive::operator>>(WORD& v) {
    v = GetLE<uint16_t>(*this);
    return *this;
}
CArchive& CArchive::operator>>(int16_t& v) {
    v = static_cast<int16_t>(GetLE<uint16_t>(*this));
    return *this;
}
CArchive& CArchive::operator>>(int32_t& v) {
    v = static_cast<int32_t>(GetLE<uint32_t>(*this));
    return *this;
}
CArchive& CArchive::operator>>(uint32_t& v) {
    v = GetLE<uint32_t>(*this);
    return *this;
}
CArchive& CArchive::operator>>(float& v) {
    uint32_t bits = GetLE<uint32_t>(*this);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}
CArchive& CArchive::operator>>(double& v) {
    uint64_t bits = GetLE<uint64_t>(*this);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Strings, counts, time

CArchive& CArchive::operator<<(const std::string& s) {
    const size_t n = s.size();
    if (n < 0xFF) {
        *this << static_cast<BYTE>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        if (n >= 0xFFFFFFFFu)
            throw CArchiveException(CArchiveException::generic,
                                    "string of " + std::to_string(n) + " bytes");
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(n);
    }
    Write(s.data(), n);
    return *this;
}

CArchive& CArchive::operator>>(std::string& s) {
    bool wide = false;
    DWORD length;
    BYTE b;
    *this >> b;
    if (b < 0xFF) {
        length = b;
    } else {
        WORD w;
        *this >> w;
        if (w == kWideStringMarker) {
            // The length follows again in the same scheme, counting UTF-16 units; inside it
            // 0xFFFE is a plain length.
            wide = true;
            *this >> b;
            if (b < 0xFF) {
                length = b;
            } else {
                *this >> w;
                if (w < 0xFFFF)
                    length = w;
                else
                    *this >> length;
            }
        } else if (w < 0xFFFF) {
            length = w;
        } else {
            *this >> length;
        }
    }

    if (!wide) {
        EnsureRemaining(length, 1);
        std::string text(length, '\0');
        Read(text.data(), length);
        s = std::move(text);
        return *this;
    }
    EnsureRemaining(length, 2);
    std::vector<uint8_t> bytes(static_cast<size_t>(length) * 2);
    Read(bytes.data(), bytes.size());
    std::u16string units(length, u'\0');
    for (size_t i = 0; i < length; ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    s = kx::Utf16ToCp1252(units);
    return *this;
}

void CArchive::WriteCount(DWORD n) {
    if (n < 0xFFFF) {
        *this << static_cast<WORD>(n);
    } else {
        *this << static_cast<WORD>(0xFFFF) << n;
    }
}

DWORD CArchive::ReadCount() {
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD n;
    *this >> n;
    return n;
}

void CArchive::WriteTime(int64_t t) {
    *this << static_cast<int32_t>(t);
}

int64_t CArchive::ReadTime() {
    int32_t t;
    *this >> t;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Classes and objects

// The load map marks classes in the low bit of their address.
static_assert(alignof(CRuntimeClass) > 1 && alignof(CObject) > 1);

void CArchive::CheckCount() {
    if (m_mapCount > kMaxMapCount)
        throw CArchiveException(CArchiveException::badIndex, "too many objects in one archive");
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
        DWORD index = found->second;
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(kClassTag | index);
        } else {
            *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | index);
        }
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

    CObject* ob = cls->CreateObject();
    if (!ob)
        throw CArchiveException(CArchiveException::badClass, std::string("class ") +
                                                                 cls->m_lpszClassName +
                                                                 " cannot be created");
    CheckCount();
    // The object takes its index before its fields are read: the objects inside it refer to it
    // (a parent pointer) by that index.
    const size_t index = m_loadMap.size();
    m_loadMap.push_back(reinterpret_cast<uintptr_t>(ob));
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

// ---------------------------------------------------------------------------------------------
// CObList

struct CObListNode {
    CObListNode* next;
    CObListNode* prev;
    CObject* data;
};

IMPLEMENT_SERIAL(CObList, CObject, 0)

CObList::CObList(int blockSize) : m_blockSize(blockSize > 0 ? blockSize : 10) {}

// Under AddressSanitizer every node is its own allocation, so a use after removal is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kNodesInBlocks = false;
#else
constexpr bool kNodesInBlocks = true;
#endif

// The most nodes a block grows to: 4096 nodes is 96 KB, small enough for the allocator to keep
// for the next list once freed rather than hand back to the system and fault in again.
constexpr size_t kMaxBlockNodes = 4096;

void CObList::AddBlock(size_t nodes) {
    m_blocks.push_back(std::make_unique_for_overwrite<CObListNode[]>(nodes));
    m_fresh = m_blocks.back().get();
    m_freshEnd = m_fresh + nodes;
    m_nextBlockSize = std::min(2 * nodes, std::max(kMaxBlockNodes, nodes));
}

CObListNode* CObList::NewNode(CObListNode* next, CObListNode* prev, CObject* ob) {
    if (!kNodesInBlocks) {
        return new CObListNode{next, prev, ob};
    }
    CObListNode* node = m_free;
    if (node != nullptr) {
        m_free = node->next;
    } else {
        if (m_fresh == m_freshEnd) {
            AddBlock(std::max(m_nextBlockSize, static_cast<size_t>(m_blockSize)));
        }
        node = m_fresh++;
    }
    *node = CObListNode{next, prev, ob};
    return node;
}

void CObList::Reserve(size_t more) {
    more = std::min(more, std::max(kMaxBlockNodes, static_cast<size_t>(m_blockSize)));
    if (!kNodesInBlocks || more <= static_cast<size_t>(m_freshEnd - m_fresh)) {
        return;
    }
    AddBlock(more);
}

void CObList::FreeNode(CObListNode* node) {
    if (!kNodesInBlocks) {
        delete node;
        return;
    }
    node->next = m_free;
    m_free = node;
}

void CObList::FreeBlocks() {
    m_blocks.clear();
    m_free = m_fresh = m_freshEnd = nullptr;
    m_nextBlockSize = 0;
}

CObList::~CObList() {
    RemoveAll();
}

CObject* CObList::GetHead() const {
    return m_head ? m_head->data : nullptr;
}

CObject* CObList::GetTail() const {
    return m_tail ? m_tail->data : nullptr;
}

POSITION CObList::AddHead(CObject* ob) {
    auto* node = NewNode(m_head, nullptr, ob);
    if (m_head)
        m_head->prev = node;
    else
        m_tail = node;
    m_head = node;
    ++m_count;
    ++m_changes;
    return node;
}

POSITION CObList::AddTail(CObject* ob) {
    auto* node = NewNode(nullptr, m_tail, ob);
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    ++m_changes;
    return node;
}

CObject* CObList::RemoveHead() {
    if (!m_head)
        return nullptr;
    CObject* ob = m_head->data;
    RemoveAt(m_head);
    return ob;
}

CObject* CObList::RemoveTail() {
    if (!m_tail)
        return nullptr;
    CObject* ob = m_tail->data;
    RemoveAt(m_tail);
    return ob;
}

void CObList::RemoveAt(POSITION pos) {
    if (!pos)
        return;
    if (pos->prev)
        pos->prev->next = pos->next;
    else
        m_head = pos->next;
    if (pos->next)
        pos->next->prev = pos->prev;
    else
        m_tail = pos->prev;
    FreeNode(pos);
    ++m_changes;
    // An emptied list gives its blocks back, as clearing it would.
    if (--m_count == 0) {
        FreeBlocks();
    }
}

void CObList::RemoveAll() {
    if (!kNodesInBlocks) {
        for (CObListNode* node = m_head; node != nullptr;) {
            CObListNode* next = node->next;
            delete node;
            node = next;
        }
    }
    FreeBlocks();
    m_head = m_tail = nullptr;
    m_count = 0;
    ++m_changes;
}

POSITION CObList::GetHeadPosition() const {
    return m_head;
}

POSITION CObList::GetTailPosition() const {
    return m_tail;
}

CObject* CObList::GetNext(POSITION& pos) const {
    if (!pos)
        return nullptr;
    CObject* ob = pos->data;
    pos = pos->next;
    return ob;
}

CObject* CObList::GetPrev(POSITION& pos) const {
    if (!pos)
        return nullptr;
    CObject* ob = pos->data;
    pos = pos->prev;
    return ob;
}

CObject* CObList::GetAt(POSITION pos) const {
    return pos ? pos->data : nullptr;
}

void CObList::SetAt(POSITION pos, CObject* ob) {
    if (pos) {
        pos->data = ob;
        ++m_changes;
    }
}

POSITION CObList::Find(CObject* ob, POSITION startAfter) const {
    for (CObListNode* node = startAfter ? startAfter->next : m_head; node; node = node->next) {
        if (node->data == ob)
            return node;
    }
    return nullptr;
}

POSITION CObList::FindIndex(int index) const {
    if (index < 0 || index >= m_count)
        return nullptr;
    CObListNode* node = m_head;
    while (index-- > 0)
        node = node->next;
    return node;
}

void CObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_count));
        for (CObListNode* node = m_head; node; node = node->next)
            ar.WriteObject(node->data);
        return;
    }
    DWORD count = ar.ReadCount();
    // Every entry takes at least its two-byte tag.
    ar.EnsureRemaining(count, 2);
    for (DWORD i = 0; i < count; ++i)
        AddTail(ar.ReadObject(nullptr));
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
