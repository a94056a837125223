// The recorder the registry's calls report to: what one thread asked of the registry while it
// recorded, and what each call answered. It lies below the registry, which knows of a journal
// only this; keeping, replaying and storing a journal (RegJournal.h) lies above it.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A key handle, as the registry declares it.
struct RegKeyHandle;
using HKEY = RegKeyHandle*;

// One registry call. Handles are numbered: 0 is HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER, and
// each key the journal's calls opened or created takes the next number, in call order.
struct RegJournalCall {
    enum Op : uint8_t {
        kCreateKey,   // RegCreateKeyEx(key, name)
        kOpenKey,     // RegOpenKeyEx(key, name)
        kCloseKey,    // RegCloseKey(key)
        kSetValue,    // RegSetValueEx(key, name, type, data)
        kQueryValue,  // RegQueryValueEx(key, name, ...): answers type, data, size
        kDeleteValue, // RegDeleteValue(key, name)
        kDeleteKey,   // RegDeleteKey(key, name)
        kDeleteTree,  // RegDeleteTree(key, name)
        kEnumKey,     // RegEnumKeyEx(key, number): answers the name in data
        kEnumValue,   // RegEnumValue(key, number, ...): answers the name in data and type
        kGetString,   // RegGetString(key, name): answers the string in data
        kOpCount
    };
    // kQueryValue: which of its outputs the caller asked for.
    enum Outputs : uint8_t { kWantsType = 1, kWantsData = 2, kWantsSize = 4 };

    Op op = kOpenKey;
    int key = 0;
    bool named = false;     // a subkey or value name was given (else a null pointer)
    std::string name;       // the subkey path or value name
    DWORD type = 0;         // kSetValue: the type written; kQueryValue, kEnumValue: answered
    std::vector<BYTE> data; // kSetValue: written; the answer of the other calls above
    DWORD number = 0;       // kEnumKey, kEnumValue: the index; kQueryValue: the buffer size
    DWORD size = 0;         // kQueryValue: the size answered
    uint8_t outputs = 0;    // kQueryValue: Outputs
    LONG rc = ERROR_SUCCESS;

    bool operator==(const RegJournalCall&) const = default;
};

// A name or string answer as a call's data.
inline std::vector<BYTE> RegJournalBytes(const std::string& s) {
    return std::vector<BYTE>(s.begin(), s.end());
}

class RegRecorder {
public:
    RegRecorder(const RegRecorder&) = delete;
    RegRecorder& operator=(const RegRecorder&) = delete;

    // Ends the recording this recorder started, if it still runs.
    void Stop();

    const std::vector<RegJournalCall>& Calls() const { return calls_; }
    bool Foreign() const { return foreign_; }

    // Called by the registry's calls while this thread records: the recorder, the number of a
    // handle (-1 and the recording foreign for a handle opened before it began), a call made,
    // and a handle closed.
    static RegRecorder* Recording();
    int HandleNumber(HKEY key);
    void Add(RegJournalCall call, HKEY opened = nullptr);
    void Closed(int number);
    // A call could not be kept: the recording no longer says what happened, so it is not kept
    // either, as with a foreign handle.
    void MarkIncomplete() { foreign_ = true; }

protected:
    RegRecorder() = default;
    ~RegRecorder();

    // Records the calls this thread makes from now until Stop (one recorder per thread at a
    // time); the predefined handles take the first numbers, in the order given.
    void Start(std::vector<HKEY> predefined);

    std::vector<RegJournalCall> calls_;
    bool foreign_ = false;

private:
    std::vector<HKEY> handles_; // while recording: the handle of each number, null once closed
    size_t predefined_ = 0;
};
