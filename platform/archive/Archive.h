// CArchive: the framework's persistent-object wire format, byte for byte, on a file or a memory
// buffer. Little-endian scalars; objects and classes share one index counter starting at 1;
// new classes as 0xFFFF, schema word, name length word, name; class references 0x8000|index
// (0x7FFF + DWORD 0x80000000|index past 0x7FFE); object references as the index (0x7FFF + DWORD
// past 0x7FFE); null as 0. Nothing read is trusted: every count, length and index is checked
// against what remains before anything is allocated, and failures throw CArchiveException.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/base/WinTypes.h"
#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveStream.h"
#include "platform/archive/Object.h"

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

extern const IID IID_IKxArchive;

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CArchiveStream* stream, Mode mode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    CArchiveStream* GetStream() const { return m_stream; }

    // Raw bytes. Read throws endOfFile when fewer than n bytes remain. A memory buffer being
    // loaded is read in place: a large scene makes millions of small reads.
    void Write(const void* src, size_t n);
    void Read(void* dst, size_t n) {
        if (m_memory == nullptr || !m_memory->TakeBytes(dst, n))
            ReadFromStream(dst, n);
    }
    uint64_t Remaining() const { return m_stream->Remaining(); }
    // Throws endOfFile unless count * elementSize bytes remain (computed without overflow).
    void EnsureRemaining(uint64_t count, uint64_t elementSize = 1) const;
    void Flush() { m_stream->Flush(); }

    // Scalars, little-endian.
    CArchive& operator<<(BYTE v);
    CArchive& operator<<(WORD v);
    CArchive& operator<<(int16_t v);
    CArchive& operator<<(int32_t v);
    CArchive& operator<<(uint32_t v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);

    // The string record (8-bit characters, no terminator): BYTE length below 255; 0xFF + WORD
    // below 0xFFFE; 0xFF 0xFFFF + DWORD beyond. Reading also accepts the wide-string marker
    // (0xFF 0xFFFE) and converts its UTF-16 text to Windows-1252.
    CArchive& operator<<(const std::string& s);
    CArchive& operator>>(std::string& s);

    // Counts: WORD below 0xFFFF, else 0xFFFF + DWORD.
    void WriteCount(DWORD n);
    DWORD ReadCount();

    // 32-bit time value (seconds since 1970-01-01 UTC).
    void WriteTime(int64_t t);
    int64_t ReadTime();

    // Objects. WriteObject(nullptr) writes the null tag. ReadObject checks the class against
    // `required` (null: any CObject) and throws badClass / badSchema / badIndex. When a new
    // object's Serialize throws, that object is deleted (with whatever it owns) and the indices
    // read inside it are forgotten; objects an earlier ReadObject returned stay the caller's to
    // delete, so a failed load is cleaned up by whoever linked what it had received.
    void WriteObject(const CObject* ob);
    // Starts the record of a new object of class `cls` that nothing else in the archive refers
    // to, as WriteObject starts one on its first appearance (its class record or a reference to
    // it, then the object takes the next index), but without remembering the object, so a later
    // WriteObject of it would write it again. The caller then writes the object's own fields. For
    // the long runs of objects that one list owns alone, which need no entry in the map.
    void WriteUnsharedObjectTag(const CRuntimeClass* cls);
    class UnsharedObjects;
    CObject* ReadObject(const CRuntimeClass* required);
    template <class T> T* ReadObjectAs() { return static_cast<T*>(ReadObject(T::GetThisClass())); }
    // Reads up to `count` entries of a list that are new objects of class T without making
    // them: `record` gets each one's stored fields, RecordBytes long, and the caller makes the
    // objects later from them. Each entry takes the index its object would have taken; as no
    // object answers that index, a later reference to it is badIndex. Stops at the first entry
    // that is null or a reference, which the next ReadObject then reads; returns how many were
    // read. Only for a class nothing derives from, whose class alone says what its record holds.
    template <class T, size_t RecordBytes, class F>
    DWORD ReadUnmadeObjects(DWORD count, F&& record);
    // Class records alone (the framework's WriteClass / ReadClass).
    void WriteClass(const CRuntimeClass* cls);
    const CRuntimeClass* ReadClass(const CRuntimeClass* required, UINT* schema = nullptr);

    // Loading: the index the next class or object will take, and whether `ob` is the object
    // created by the read that started at that mark (so a caller can tell a new object from a
    // reference to one that something else already holds).
    DWORD GetMapCount() const { return m_mapCount; }
    bool IsLoadedSince(const CObject* ob, DWORD mark) const;

    // Schema number of the object whose class record was read last (for versioned Serialize).
    UINT GetObjectSchema() const { return m_schema; }

    // The archive as the IUnknown that crosses ISceneGraph Save/Load/Import; FromUnknown gives
    // the archive back, or null when the pointer is not an archive.
    IUnknown* AsUnknown();
    static CArchive* FromUnknown(IUnknown* unk);

    // The highest index the map may reach (the framework's limit).
    static constexpr DWORD kMaxMapCount = 0x3FFFFFFE;

private:
    void CheckCount();
    // The tag of a reference to a class the archive has written (2 or 6 bytes) into `tag`;
    // answers its length.
    size_t ClassReferenceTag(DWORD index, uint8_t tag[6]) const;
    // Reads a class record or class reference; when the tag is an object reference instead, stores
    // it in *obTag and returns null (throws badIndex when obTag is null).
    const CRuntimeClass* ReadClassOrTag(const CRuntimeClass* required, UINT* schema, DWORD* obTag);
    // The rest of a tag whose first word was read: the DWORD of a big tag.
    DWORD FinishTag(WORD wTag);
    // The class that a class tag names, reading a new class record; the other arguments as for
    // ReadClassOrTag.
    const CRuntimeClass* ClassOfTag(WORD wTag, DWORD tag, const CRuntimeClass* required,
                                    UINT* schema, DWORD* obTag);
    // An unmade entry's tag that is not a reference to `cls` already read: true when it names
    // `cls` (reading its class record when new); false, with the tag held for the next
    // ReadObject, when it is null or an object reference. Throws for any other class.
    bool ReadUnmadeClass(WORD wTag, const CRuntimeClass* cls);
    void ReadFromStream(void* dst, size_t n);
    class Handle;

    CArchiveStream* m_stream;
    // The stream when it is a memory buffer being loaded, else null.
    CMemoryStream* m_memory = nullptr;
    Mode m_mode;
    UINT m_schema = 0xFFFF;
    DWORD m_mapCount = 1;
    std::unordered_map<const void*, DWORD> m_storeMap; // class or object -> index
    // Index -> the address of a class (with kLoadedClassBit set) or of an object; 0 at index 0,
    // the null object.
    std::vector<uintptr_t> m_loadMap;
    static constexpr uintptr_t kLoadedClassBit = 1;
    // An object tag read ahead by ReadUnmadeObjects, for the next ReadObject.
    bool m_tagHeld = false;
    WORD m_heldWTag = 0;
    DWORD m_heldTag = 0;
    std::unique_ptr<Handle> m_handle;
};

// A long run of new objects of one class that nothing else refers to, written as
// WriteUnsharedObjectTag and then each object's record would write them, the same bytes, but
// gathered into large writes: a mesh writes a million of them. Nothing else may be written to
// the archive until Finish has returned; records not yet finished when this goes are dropped.
class CArchive::UnsharedObjects {
public:
    UnsharedObjects(CArchive& ar, const CRuntimeClass* cls) : m_ar(ar), m_class(cls) {}
    UnsharedObjects(const UnsharedObjects&) = delete;
    UnsharedObjects& operator=(const UnsharedObjects&) = delete;

    // Starts the next object and answers where its record of `recordBytes` goes (valid until
    // the next call); throws what WriteUnsharedObjectTag throws.
    uint8_t* Add(size_t recordBytes);
    // Writes what has been gathered.
    void Finish();

private:
    static constexpr size_t kGathered = size_t{64} << 10;
    CArchive& m_ar;
    const CRuntimeClass* m_class;
    uint8_t m_tag[6] = {};
    size_t m_tagBytes = 0; // 0 until the class has been written
    std::vector<uint8_t> m_bytes;
};

// `ar << pOb` writes an object as WriteObject does (the `ar >> pOb` that reads one comes with
// DECLARE_SERIAL).
CArchive& operator<<(CArchive& ar, const CObject* ob);

template <class T, size_t RecordBytes, class F>
DWORD CArchive::ReadUnmadeObjects(DWORD count, F&& record) {
    static_assert(std::is_final_v<T>);
    const CRuntimeClass* cls = T::GetThisClass();
    const uintptr_t classEntry = reinterpret_cast<uintptr_t>(cls) | kLoadedClassBit;
    for (DWORD i = 0; i < count; ++i) {
        uint8_t tag[2];
        Read(tag, sizeof tag);
        const WORD wTag = static_cast<WORD>(tag[0] | tag[1] << 8);
        // Most entries name the class by a reference to its record: the map says which.
        const DWORD index = wTag & 0x7FFFu;
        const bool known = (wTag & 0x8000u) != 0 && index != 0x7FFFu && index < m_loadMap.size() &&
                           m_loadMap[index] == classEntry;
        if (!known && !ReadUnmadeClass(wTag, cls)) {
            return i;
        }
        uint8_t bytes[RecordBytes];
        Read(bytes, RecordBytes);
        CheckCount();
        m_loadMap.push_back(0);
        ++m_mapCount;
        record(static_cast<const uint8_t*>(bytes));
    }
    return count;
}
