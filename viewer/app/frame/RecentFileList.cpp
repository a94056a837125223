// The recent-file list in the profile.
#include "viewer/app/frame/RecentFileList.h"

#include "viewer/core/Settings.h"

#include <algorithm>

namespace {
const char* const kSection = "Recent File List";
std::string EntryName(int i) {
    return "File" + std::to_string(i + 1);
}
} // namespace

void RecentFileList::ReadList() {
    std::vector<std::string> names;
    for (int i = 0; i < m_size; ++i)
        names.push_back(EntryName(i));
    m_entries.clear();
    for (const std::string& path : GetProfileStrings(kSection, names, ""))
        if (!path.empty())
            m_entries.push_back(path);
}

void RecentFileList::WriteList() const {
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < m_size; ++i)
        values.emplace_back(EntryName(i),
                            i < static_cast<int>(m_entries.size()) ? m_entries[i] : "");
    WriteProfileStrings(kSection, values);
}

void RecentFileList::Add(const std::string& path) {
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (static_cast<int>(m_entries.size()) > m_size)
        m_entries.resize(m_size);
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < static_cast<int>(m_entries.size()))
        m_entries.erase(m_entries.begin() + index);
}
