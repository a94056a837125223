// The recent-file list: six entries, newest first, kept in the application profile's
// "Recent File List" section as File1 to File6.
#pragma once

#include <string>
#include <vector>

class RecentFileList {
public:
    explicit RecentFileList(int size) : m_size(size) {}
    void ReadList();
    void WriteList() const;
    // Puts `path` first; an entry already there moves up, the oldest drops off.
    void Add(const std::string& path);
    void Remove(int index);
    const std::vector<std::string>& Entries() const { return m_entries; }

private:
    int m_size;
    std::vector<std::string> m_entries;
};
