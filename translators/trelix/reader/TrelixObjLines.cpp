// Reading an OBJ's lines and points.
#include "translators/trelix/reader/TrelixObjLines.h"

#include "platform/base/RetryInterrupted.h"
#include "translators/trelix/reader/TrelixFolderFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>

namespace trelix {
namespace {

bool IsSpace(char c) {
    // No '\n', since lines are split before words; '\r' counts as space, so CRLF lines lose it
    // like any trailing blank.
    return c == ' ' || c == '\t' || c == '\r';
}

// The next word of a record, or empty at its end.
std::string_view NextWord(std::string_view& rest) {
    size_t at = 0;
    while (at < rest.size() && IsSpace(rest[at]))
        ++at;
    size_t end = at;
    while (end < rest.size() && !IsSpace(rest[end]))
        ++end;
    const std::string_view word = rest.substr(at, end - at);
    // The whole word is dropped from `rest` along with the spaces before it; runs of several
    // spaces between words give no empty words.
    rest.remove_prefix(end);
    return word;
}

class Records {
public:
    explicit Records(ObjLines& out) : m_out(out) {}

    // Only vertices, lines and points are read; every other kind of record, faces included, is
    // skipped without a word.
    void Record(std::string_view line) {
        std::string_view rest = line;
        const std::string_view kind = NextWord(rest);
        if (kind == "v")
            Vertex(rest);
        else if (kind == "l")
            Line(rest);
        else if (kind == "p")
            Points(rest);
    }

private:
    void Vertex(std::string_view rest) {
        float xyz[3] = {0, 0, 0};
        for (float& v : xyz) {
            const std::string_view word = NextWord(rest);
            const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
            // A missing or unreadable coordinate becomes 0, so "v 1 2" gives (1, 2, 0); any words
            // after the third are ignored.
            if (ec != std::errc() || !std::isfinite(v))
                v = 0; // the vertex keeps its place, so later indices still count right
        }
        m_vertices.insert(m_vertices.end(), xyz, xyz + 3);
    }

    // The vertex a record's word names ("7", "-1", "7/3"); false when it names none.
    bool Corner(std::string_view word, const float*& xyz) const {
        // Only the part before the first slash is used. An index can only name a vertex read
        // before this record, since `m_vertices` grows as records come: with five vertices so far,
        // -1 means the fifth and 6 names none.
        word = word.substr(0, word.find('/'));
        long long index = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), index);
        const long long count = static_cast<long long>(m_vertices.size() / 3);
        if (ec != std::errc() || end != word.data() + word.size() || index == 0)
            return false;
        if (index < 0)
            index += count + 1;
        if (index < 1 || index > count)
            return false;
        xyz = m_vertices.data() + (index - 1) * 3;
        return true;
    }

    void Line(std::string_view rest) {
        std::vector<float> line;
        for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
            const float* xyz = nullptr;
            if (Corner(word, xyz))
                line.insert(line.end(), xyz, xyz + 3);
        }
        // Corners that name no vertex are dropped, not ending the line; what is left needs at
        // least two corners (six floats) to make a polyline.
        if (line.size() >= 6)
            m_out.polylines.push_back(std::move(line));
    }

    void Points(std::string_view rest) {
        for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
            const float* xyz = nullptr;
            // Points from every "p" record go into one flat list of coordinates.
            if (Corner(word, xyz))
                m_out.points.insert(m_out.points.end(), xyz, xyz + 3);
        }
    }

    ObjLines& m_out;
    std::vector<float> m_vertices;
};

} // namespace

void ParseObjLines(std::string_view text, ObjLines& out) {
    Records records(out);
    std::string joined; // a record continued over lines ending in a backslash
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = line.substr(0, line.find('#'));
        while (!line.empty() && IsSpace(line.back()))
            line.remove_suffix(1);
        if (!line.empty() && line.back() == '\\') {
            // The backslash is replaced by a space: "l 1 2 \" followed by "3" becomes the record
            // "l 1 2  3".
            joined.append(line.substr(0, line.size() - 1));
            joined += ' ';
            continue;
        }
        if (!joined.empty()) {
            joined.append(line);
            records.Record(joined);
            joined.clear();
        } else {
            records.Record(line);
        }
    }
    // A file whose last line ends in a backslash still has its pending record read.
    if (!joined.empty())
        records.Record(joined);
}

bool ReadObjLines(const std::string& path, ObjLines& out) {
    std::string why;
    FileHandle file = OpenRegularFile(path, why);
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0)
        return false;
    // Reads exactly the size `fstat` reports. A read that returns 0 or an error before that many
    // bytes arrive fails the whole read; an empty file reads as no records and succeeds. The
    // reason in `why` is dropped.
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = kx::RetryInterrupted(
            [&] { return ::read(file.Get(), text.data() + done, text.size() - done); });
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    ParseObjLines(text, out);
    return true;
}

void WriteObjLines(const ObjLines& lines, const std::string& name, int32_t part, WireWriter& out) {
    // The part is finished before the instance node naming it by `part` is written. Its point set
    // is written only when there are points; polylines are passed even when there are none.
    out.BeginPart(name, 0);
    out.Polylines(lines.polylines);
    if (!lines.points.empty())
        out.PointSets({lines.points});
    out.FinishPart();
    out.Node(-1, NodeKind::instance, name, Placement(), part);
}

} // namespace trelix
