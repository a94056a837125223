// The file system Open CASCADE's mesh readers open through while the reader reads a glTF: the
// model file itself and, by the path the reader builds from the model's folder and a URI, only
// regular files inside that folder (the URI's percent escapes decoded), opened without blocking.
// Anything else is refused, so a name the checks before the read did not see is refused too.
#pragma once

#include <OSD_FileSystem.hxx>

#include <string>

namespace trelix {

class FolderFileSystem final : public OSD_FileSystem {
public:
    // `modelPath` as the reader is given it; its folder is resolved once here.
    explicit FolderFileSystem(const std::string& modelPath);

    Standard_Boolean IsSupportedPath(const TCollection_AsciiString& url) const override;
    Standard_Boolean
    IsOpenIStream(const opencascade::std::shared_ptr<std::istream>& stream) const override;
    Standard_Boolean
    IsOpenOStream(const opencascade::std::shared_ptr<std::ostream>& stream) const override;
    opencascade::std::shared_ptr<std::streambuf>
    OpenStreamBuffer(const TCollection_AsciiString& url, const std::ios_base::openmode mode,
                     const int64_t offset = 0, int64_t* outBufSize = nullptr) override;

private:
    std::string m_model;
    std::string m_prefix; // the model's folder as given, with its slash: what URIs are joined to
    std::string m_folder; // the same, every symlink resolved
};

// Puts a FolderFileSystem for `modelPath` in front of Open CASCADE's own while it lives.
class FolderFileSystemScope {
public:
    explicit FolderFileSystemScope(const std::string& modelPath);
    ~FolderFileSystemScope();
    FolderFileSystemScope(const FolderFileSystemScope&) = delete;
    FolderFileSystemScope& operator=(const FolderFileSystemScope&) = delete;

private:
    Handle(OSD_FileSystem) m_system;
};

} // namespace trelix
