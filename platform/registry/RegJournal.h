// A journal of registry calls: what one thread asked of the registry while the journal
// recorded, and what each call answered. Replaying it makes the same calls again and checks
// each answer, so code whose only input is the registry need not run again to have the same
// effect: as long as every answer is the same, it would have made the same calls.
#pragma once

#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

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

class RegJournal {
public:
    RegJournal() = default;
    ~RegJournal();
    RegJournal(const RegJournal&) = delete;
    RegJournal& operator=(const RegJournal&) = delete;

    // Records the calls this thread makes from now until Stop (one journal per thread at a
    // time). A call on a handle opened before recording began makes the journal foreign:
    // it cannot be replayed.
    void Record();
    void Stop();

    const std::vector<RegJournalCall>& Calls() const { return calls_; }
    bool Foreign() const { return foreign_; }

    // Makes the journal's calls again, in order, stopping at the first whose answer differs
    // from the recorded one; closes every handle the replay opened. True when every call
    // answered the same (and the journal is not foreign). Call it inside a RegWriteGroup and
    // commit only on true, so that a replay that stops part way writes nothing.
    bool Replay() const;

    // The journal as text (a first line "kxjournal 1", then one line per call), and back.
    // Parse refuses (false, journal left empty) text that is malformed or names a handle
    // no earlier call opened.
    std::string Text() const;
    bool Parse(const std::string& text);

    // Called by the registry's calls while this thread records.
    static RegJournal* Recording();
    int HandleNumber(HKEY key);
    void Add(RegJournalCall call, HKEY opened = nullptr);
    void Closed(int number);

private:
    std::vector<RegJournalCall> calls_;
    std::vector<HKEY> handles_; // while recording: the handle of each number, null once closed
    bool foreign_ = false;
};
