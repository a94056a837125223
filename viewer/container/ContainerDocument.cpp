// The container's document and its compound file.
#include "viewer/container/ContainerDocument.h"

#include "platform/archive/CompoundFile.h"
#include "platform/files/FileReplace.h"

#include <QBuffer>

#include <algorithm>
#include <charconv>
#include <fstream>

namespace {

// Save names each storage as this prefix plus the object's 1-based position, and StorageNumber
// reads that number back when a file is opened.
constexpr char kStoragePrefix[] = "Obj";
constexpr char kContentsStream[] = "Contents";
constexpr char kPictureStream[] = "Picture";

// The number of a storage named "Obj<n>" (n from 1), or 0 for any other name.
int StorageNumber(const std::string& name) {
    const std::string prefix = kStoragePrefix;
    // At least one character must follow the prefix: "Obj" alone, "Ob" or "obj1" all give 0.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    int n = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    // The digits must run to the end and give a positive number that fits in an int: "Obj12" gives
    // 12, "Obj007" gives 7, and "Obj1a", "Obj-2", "Obj0" and an out-of-range number all give 0.
    const auto [end, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && end == last && n > 0 ? n : 0;
}

// An empty string stands for "no picture", either because the image is null or because encoding
// failed; Save then writes no Picture stream for that object.
std::string Png(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}

} // namespace

// The object gets the container's server program; the returned pointer stays valid while the
// object is in the list, since the vector holds unique_ptrs and reallocation moves only the
// pointers.
EmbeddedObject* ContainerDocument::Add(std::string bytes, QImage picture) {
    m_objects.push_back(
        std::make_unique<EmbeddedObject>(m_server, std::move(bytes), std::move(picture)));
    return m_objects.back().get();
}

void ContainerDocument::Clear() {
    m_objects.clear();
}

// Destroying the object runs its destructor, which closes its server.
void ContainerDocument::RemoveLast() {
    if (!m_objects.empty())
        m_objects.pop_back();
}

// The first pass refreshes each running object's bytes and encodes its picture. A failed object
// save only adds a line to *warning, which is appended to and not cleared, and the old bytes are
// written.
bool ContainerDocument::Save(const std::string& path, std::string* error, std::string* warning) {
    std::vector<std::string> pictures;
    std::vector<std::string> names;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        EmbeddedObject& object = *m_objects[i];
        std::string why;
        if (object.IsRunning() && !object.Save(&why))
            *warning += "Object " + std::to_string(i + 1) +
                        " kept the contents it had when last saved: " + why + "\n";
        // Names come from positions, not from the numbers the objects were opened with, so a file
        // holding Obj2 and Obj5 is saved back as Obj1 and Obj2.
        names.push_back(kStoragePrefix + std::to_string(i + 1));
        pictures.push_back(Png(object.Picture()));
    }
    std::vector<kx::CompoundStream> streams;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        // Contents is written for every object, even when its bytes are empty; Picture only when
        // encoding gave bytes.
        streams.push_back({names[i] + "/" + kContentsStream, m_objects[i]->Bytes()});
        if (!pictures[i].empty())
            streams.push_back({names[i] + "/" + kPictureStream, pictures[i]});
    }
    std::string file;
    // The whole file is built in memory first, so a failure here leaves the file at `path`
    // untouched.
    if (!kx::MakeCompoundFile(streams, &file, error))
        return false;
    return kx::ReplaceFile(path, file, error);
}

bool ContainerDocument::Open(const std::string& path, std::string* error) {
    kx::CompoundFileReader reader;
    if (!reader.Open(path, error))
        return false;
    // Pairs sort by number, then by name, so Obj10 comes after Obj2 (unlike name order), and
    // "Obj1" and "Obj01" both load, "Obj01" first.
    std::vector<std::pair<int, std::string>> storages;
    for (const std::string& name : reader.Children())
        if (const int n = StorageNumber(name))
            storages.emplace_back(n, name);
    std::sort(storages.begin(), storages.end());
    std::vector<std::pair<std::string, QImage>> read;
    for (const auto& [n, name] : storages) {
        std::string bytes;
        // A missing or oversized Contents stream fails the whole open; `read` is still local, so
        // the document is unchanged.
        if (!reader.ReadStream(name + "/" + kContentsStream, embed::kMaxDocumentBytes, &bytes,
                               error))
            return false;
        QImage picture;
        std::string png, ignored;
        // The picture is optional: a missing or oversized stream, whose error goes to `ignored`,
        // or one that fails to decode leaves a null image, which the canvas draws as a white area.
        if (reader.ReadStream(name + "/" + kPictureStream, kMaxPictureBytes, &png, &ignored))
            picture.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                 static_cast<int>(png.size()), "PNG");
        read.emplace_back(std::move(bytes), std::move(picture));
    }
    // The old objects and their servers are ended only after every storage was read.
    Clear();
    for (auto& [bytes, picture] : read)
        Add(std::move(bytes), std::move(picture));
    return true;
}

// A compound file gives its top-level Contents stream, not one inside an Obj storage; any other
// file is read byte for byte.
bool ContainerDocument::ReadDocumentFile(const std::string& path, std::string* bytes,
                                         std::string* error) {
    if (kx::HasCompoundSignature(path)) {
        kx::CompoundFileReader reader;
        return reader.Open(path, error) &&
               reader.ReadStream(kContentsStream, embed::kMaxDocumentBytes, bytes, error);
    }
    // Opening at the end lets tellg give the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "the file cannot be read";
        return false;
    }
    const std::streamoff size = in.tellg();
    // The size is checked before the buffer is allocated, so an oversized file is never read.
    if (size < 0 || static_cast<uint64_t>(size) > embed::kMaxDocumentBytes) {
        *error = "the file is too large to embed";
        return false;
    }
    in.seekg(0);
    // A read that gets fewer bytes than the size measured fails rather than leaving zero bytes at
    // the end.
    bytes->assign(static_cast<size_t>(size), '\0');
    if (!in.read(bytes->data(), size)) {
        *error = "the file cannot be read";
        return false;
    }
    return true;
}
