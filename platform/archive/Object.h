// CObject with run-time classes: name, schema, base class, dynamic creation and IsKindOf.
// Every module registers its classes when it loads (a static CClassRegistration per class) and
// withdraws them when it unloads, so the process-wide class map never points into an unloaded
// library.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

class CObject;
class CArchive;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                  // 0xFFFF for classes that are not serialisable
    CObject* (*m_pfnCreateObject)(); // null for classes without dynamic creation
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // Process-wide lookup by exact class name; null when no loaded module registered it.
    static const CRuntimeClass* FromName(const char* name);
};

// Adds a class to the process-wide map for the life of the object (static in each module).
class CClassRegistration {
public:
    explicit CClassRegistration(const CRuntimeClass* cls);
    ~CClassRegistration();
    CClassRegistration(const CClassRegistration&) = delete;
    CClassRegistration& operator=(const CClassRegistration&) = delete;

private:
    const CRuntimeClass* m_class;
};

class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}
    virtual void Dump() const {}

    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsSerializable() const;

    static const CRuntimeClass classCObject;
    // The class record reached through a type (templates cannot paste RUNTIME_CLASS's name).
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

// Run-time class information only (abstract bases).
#define DECLARE_DYNAMIC(cls)                                                                       \
public:                                                                                            \
    static const CRuntimeClass class##cls;                                                         \
    static const CRuntimeClass* GetThisClass() {                                                   \
        return &class##cls;                                                                        \
    }                                                                                              \
    const CRuntimeClass* GetRuntimeClass() const override;

// Reads the next object of an archive checked against `required` (CArchive::ReadObject), so the
// `ar >> pOb` operator that DECLARE_SERIAL adds needs only the forward declaration of CArchive.
CObject* ReadArchiveObject(CArchive& ar, const CRuntimeClass* required);

#define DECLARE_SERIAL(cls)                                                                        \
    DECLARE_DYNAMIC(cls)                                                                           \
    static CObject* CreateObject();                                                                \
    friend CArchive& operator>>(CArchive& ar, cls*& pOb) {                                         \
        pOb = static_cast<cls*>(ReadArchiveObject(ar, &class##cls));                               \
        return ar;                                                                                 \
    }

#define IMPLEMENT_DYNAMIC(cls, base)                                                               \
    const CRuntimeClass cls::class##cls = {#cls, sizeof(cls), 0xFFFF, nullptr,                     \
                                           RUNTIME_CLASS(base)};                                   \
    const CRuntimeClass* cls::GetRuntimeClass() const {                                            \
        return &class##cls;                                                                        \
    }                                                                                              \
    static const CClassRegistration kxClassReg_##cls(&cls::class##cls);

#define IMPLEMENT_SERIAL(cls, base, schema)                                                        \
    CObject* cls::CreateObject() {                                                                 \
        return new cls;                                                                            \
    }                                                                                              \
    const CRuntimeClass cls::class##cls = {#cls, sizeof(cls), schema, cls::CreateObject,           \
                                           RUNTIME_CLASS(base)};                                   \
    const CRuntimeClass* cls::GetRuntimeClass() const {                                            \
        return &class##cls;                                                                        \
    }                                                                                              \
    static const CClassRegistration kxClassReg_##cls(&cls::class##cls);
