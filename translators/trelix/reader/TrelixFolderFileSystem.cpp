// Open CASCADE's file access kept inside the model's folder.
#include "translators/trelix/reader/TrelixFolderFileSystem.h"

#include "translators/trelix/reader/TrelixFolderFile.h"

#include <ext/stdio_filebuf.h>
#include <sys/stat.h>

#include <sstream>

namespace trelix {
namespace {

using FileBuffer = __gnu_cxx::stdio_filebuf<char>;

} // namespace

FolderFileSystem::FolderFileSystem(const std::string& modelPath)
    : m_model(modelPath), m_folder(RealFolderOf(modelPath)) {
    const size_t slash = modelPath.find_last_of('/');
    if (slash != std::string::npos)
        m_prefix = modelPath.substr(0, slash + 1);
}

Standard_Boolean FolderFileSystem::IsSupportedPath(const TCollection_AsciiString&) const {
    return true; // every path comes here, to be opened or refused
}

Standard_Boolean
FolderFileSystem::IsOpenIStream(const opencascade::std::shared_ptr<std::istream>& stream) const {
    return stream && dynamic_cast<FileBuffer*>(stream->rdbuf()) != nullptr;
}

Standard_Boolean
FolderFileSystem::IsOpenOStream(const opencascade::std::shared_ptr<std::ostream>&) const {
    return false;
}

opencascade::std::shared_ptr<std::streambuf>
FolderFileSystem::OpenStreamBuffer(const TCollection_AsciiString& url,
                                   const std::ios_base::openmode mode, const int64_t offset,
                                   int64_t* outBufSize) {
    if ((mode & std::ios::out) != 0)
        return {}; // the reader writes nothing
    const std::string path = url.ToCString();
    std::string why;
    FileHandle file;
    if (path == m_model)
        file = OpenRegularFile(path, why);
    else if (path.compare(0, m_prefix.size(), m_prefix) == 0)
        file = OpenBeside(m_folder, std::string_view(path).substr(m_prefix.size()), why);
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0) {
        // An empty buffer rather than none: with none, the next file system in Open
        // CASCADE's list would be asked and would open the file after all.
        if (outBufSize != nullptr)
            *outBufSize = 0;
        return std::make_shared<std::stringbuf>();
    }
    auto buffer = std::make_shared<FileBuffer>(file.Release(), std::ios::in | std::ios::binary);
    if (offset > 0 && buffer->pubseekoff(offset, std::ios::beg, std::ios::in) != offset)
        return {};
    if (outBufSize != nullptr)
        *outBufSize = static_cast<int64_t>(st.st_size);
    return buffer;
}

FolderFileSystemScope::FolderFileSystemScope(const std::string& modelPath)
    : m_system(new FolderFileSystem(modelPath)) {
    OSD_FileSystem::AddDefaultProtocol(m_system, true);
}

FolderFileSystemScope::~FolderFileSystemScope() {
    OSD_FileSystem::RemoveDefaultProtocol(m_system);
}

} // namespace trelix
