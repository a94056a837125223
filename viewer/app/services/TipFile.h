// The Tip of the Day's reading of tips.txt: one tip a line; lines beginning with a tab, a
// blank or ";" and empty lines are skipped; after the last line the reading starts again at the
// first. Where it stopped is kept in the "Tip" section of the application profile: "FilePos"
// (the byte position of the next tip) and "TimeStamp" (the file's modification time as ctime
// writes it, trailing white space removed); a file with another time starts at its first tip.
#pragma once

#include <cstdint>
#include <sstream>
#include <optional>
#include <string>

// The longest tip shown; a longer line is cut there.
constexpr size_t kMaxTipLength = 999;
// A longer tips file is not read: the file is read whole, and no real tips file comes near.
constexpr size_t kMaxTipFileBytes = 4 * 1024 * 1024;

class TipReader {
public:
    // Reads `path` (a regular file no longer than kMaxTipFileBytes: a FIFO, device or
    // directory is refused, never waited on) and moves to the stored position (or to 0 for a
    // changed file).
    explicit TipReader(const std::string& path);
    // Stores the position of the next tip when the file is open.
    ~TipReader();
    TipReader(const TipReader&) = delete;
    TipReader& operator=(const TipReader&) = delete;

    bool IsOpen() const { return m_open; }
    // The file exists but is no regular file or is too long: refused, not merely missing.
    bool Refused() const { return m_refused; }
    // The stored position could not be reached (the file stays open; reading starts over).
    bool SeekFailed() const { return m_seekFailed; }
    // The next tip without its line end; nothing when one whole pass over the file found none.
    std::optional<std::string> NextTip();

private:
    std::istringstream m_file;
    bool m_open = false;
    bool m_refused = false;
    bool m_seekFailed = false;
};

// The file's modification time in ctime's form without the line end; empty when unknown.
std::string FileTimeStamp(const std::string& path);

// The "StartUp" entry: 0 (the default) shows the tips at start-up, anything else does not.
bool ShowTipsAtStartup();
void SetShowTipsAtStartup(bool show);
