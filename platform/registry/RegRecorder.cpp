// The recorder of a thread's registry calls.
#include "platform/registry/RegRecorder.h"

namespace {
// This holds the thread's current recorder. Start replaces whichever recorder was current on this
// thread.
thread_local RegRecorder* t_recording = nullptr;
} // namespace

RegRecorder::~RegRecorder() {
    // Stopping here keeps t_recording from pointing at a destroyed recorder.
    Stop();
}

void RegRecorder::Start(std::vector<HKEY> predefined) {
    calls_.clear();
    predefined_ = predefined.size();
    handles_ = std::move(predefined);
    foreign_ = false;
    t_recording = this;
}

void RegRecorder::Stop() {
    if (t_recording == this)
        t_recording = nullptr;
    handles_.clear();
}

RegRecorder* RegRecorder::Recording() {
    return t_recording;
}

int RegRecorder::HandleNumber(HKEY key) {
    // The search runs from the newest number, and closed slots are null, so an open handle maps to
    // its latest number.
    for (size_t i = handles_.size(); i-- > 0;) {
        if (handles_[i] == key)
            return static_cast<int>(i);
    }
    foreign_ = true;
    return -1;
}

void RegRecorder::Add(RegJournalCall call, HKEY opened) {
    // A call on a foreign handle is dropped, because HandleNumber has already marked the recording
    // foreign.
    if (call.key < 0)
        return;
    calls_.push_back(std::move(call));
    if (opened)
        handles_.push_back(opened);
}

void RegRecorder::Closed(int number) {
    // The predefined numbers are never cleared, matching Replay.
    if (number >= static_cast<int>(predefined_) && static_cast<size_t>(number) < handles_.size())
        handles_[number] = nullptr;
}
