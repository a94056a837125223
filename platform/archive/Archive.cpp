// CArchive: the archive as an IUnknown, raw bytes, scalars, strings, counts and time. Classes
// and objects are in ArchiveObjects.cpp.
#include "platform/archive/Archive.h"

#include "platform/com/ComHolder.h"
#include "platform/text/Encoding.h"

#include <cstring>
#include <limits>

// The archive's own interface id: only CArchive::Handle answers it, so FromUnknown can tell an
// archive from any other IUnknown handed across ISceneGraph.
const IID IID_IKxArchive = {
    0x6B3E90D2, 0x41C7, 0x4A5F, {0x9E, 0x18, 0x2D, 0x73, 0xC0, 0x5A, 0xE4, 0x61}};

namespace {

// The length word after 0xFF that announces a UTF-16 string.
constexpr WORD kWideStringMarker = 0xFFFE;

} // namespace

// ---------------------------------------------------------------------------------------------
// CArchive::Handle: the archive as an IUnknown. It lives as long as its archive and is never
// deleted through the interface, so reference counting is a formality.

class CArchive::Handle final : public IUnknown {
public:
    // Stores the owning archive; the handle never outlives it.
    explicit Handle(CArchive* archive) : m_archive(archive) {}
    // Answers IUnknown and IID_IKxArchive with itself and refuses every other id; a null ppv gives
    // E_POINTER.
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

// Created on first use and owned by m_handle, so repeated calls return the same pointer until the
// archive is destroyed.
IUnknown* CArchive::AsUnknown() {
    if (!m_handle)
        m_handle = std::make_unique<Handle>(this);
    return m_handle.get();
}

// Returns nullptr for a null pointer or for any object that refuses IID_IKxArchive.
CArchive* CArchive::FromUnknown(IUnknown* unk) {
    if (!unk)
        return nullptr;
    void* p = nullptr;
    if (FAILED(unk->QueryInterface(IID_IKxArchive, &p)) || !p)
        return nullptr;
    // Only Handle answers IID_IKxArchive, and it answers with itself as IUnknown.
    const kx::ComHolder<IUnknown> held(static_cast<IUnknown*>(p));
    return static_cast<Handle*>(held.get())->Archive();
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

// Writing on a loading archive throws. A zero-length write never reaches the stream.
void CArchive::Write(const void* src, size_t n) {
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
    if (n)
        m_stream->Write(src, n);
}

// The Remaining check comes first, so a truncated stream throws endOfFile with the byte counts
// before any read. A short read also throws.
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

// Guards lengths read from the archive before buffers are allocated. For 3 items of 2 bytes with 5
// left, 3 > 5/2 = 2 throws; with 6 left it passes. A zero count or size always passes.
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

// Byte i holds bits 8i to 8i+7, so the output is little-endian on any host: WORD 0x1234 is written
// as 0x34, 0x12.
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
// Signed values are written as their unsigned bit pattern and cast back on reading.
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
// Floats travel as their raw IEEE bit pattern, little-endian.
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
    // Lengths below 0xFF take one byte. Up to 0xFFFD they take 0xFF plus a WORD, so 300 bytes
    // gives FF 2C 01. Longer strings take FF, FFFF and a DWORD. The WORD never holds 0xFFFE,
    // because that value marks a wide string. Bytes are written unconverted.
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

// Decodes the same length scheme. A 0xFFFE marker means the length that follows counts UTF-16
// units, and those units are converted to Windows-1252.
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
    // The byte count is formed in size_t from the DWORD length, after EnsureRemaining has checked
    // it against the stream.
    std::vector<uint8_t> bytes(static_cast<size_t>(length) * 2);
    Read(bytes.data(), bytes.size());
    std::u16string units(length, u'\0');
    for (size_t i = 0; i < length; ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    s = kx::Utf16ToCp1252(units);
    return *this;
}

// Counts below 0xFFFF are one WORD; larger ones are FFFF followed by a DWORD, so 70000 becomes FF
// FF 70 11 01 00.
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

// The time is written as a signed 32-bit little-endian value; ReadTime widens it back to int64.
void CArchive::WriteTime(int64_t t) {
    *this << static_cast<int32_t>(t);
}

int64_t CArchive::ReadTime() {
    int32_t t;
    *this >> t;
    return t;
}
