// A journal of registry calls: what one thread asked of the registry while the journal
// recorded, and what each call answered. Replaying it makes the same calls again and checks
// each answer, so code whose only input is the registry need not run again to have the same
// effect: as long as every answer is the same, it would have made the same calls.
#pragma once

#include "platform/registry/RegRecorder.h"
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

class RegJournal : public RegRecorder {
public:
    RegJournal() = default;

    // Records the calls this thread makes from now until Stop (one journal per thread at a
    // time). A call on a handle opened before recording began makes the journal foreign:
    // it cannot be replayed.
    void Record();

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
};
