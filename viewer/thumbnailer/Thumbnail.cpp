// Reading a file for its preview and drawing it.
#include "viewer/thumbnailer/Thumbnail.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/QmxFile.h"
#include "viewer/view/output/EglPictureContext.h"
#include "viewer/view/output/OffscreenRenderer.h"
#include "viewer/view/output/PicturePane.h"
#include "platform/files/FileReplace.h"
#include "platform/ui/MessageBox.h"

#include <QBuffer>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

bool IsRegularReadableFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

bool HasQmxExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".qmx";
}

// Reads the file into the document; false with outcome->error.
bool ReadSource(CMyKalvexDoc& doc, const std::string& source, ThumbnailOutcome* outcome) {
    if (HasQmxExtension(source)) {
        std::string why;
        if (!OpenQmxFile(doc, source, &why)) {
            outcome->error = source + ": " + (why.empty() ? "not a Kalvex document" : why);
            return false;
        }
        return true;
    }
    switch (doc.ImportFileQuiet(source)) {
    case kImportDone:
        return true;
    case kImportUnknownExtension:
        outcome->error = source + ": no translator reads files of this kind";
        return false;
    case kImportNoTranslator:
        outcome->error = source + ": the translator cannot be started";
        return false;
    default:
        outcome->error = source + ": the file cannot be read";
        return false;
    }
}

} // namespace

QImage DrawThumbnail(const std::string& source, int side, ThumbnailOutcome* outcome) {
    if (!IsRegularReadableFile(source)) {
        outcome->result = kThumbnailUnreadable;
        outcome->error = "cannot read " + source;
        return {};
    }
    // The picture's context is never a window's; the driver loads while the file is read.
    OffscreenRenderer::Instance().UseWithoutWindowSystem();
    struct OpenedOnReturn {
        ~OpenedOnReturn() { EglPictureContext::Instance().WaitUntilOpened(); }
    } opened;
    CMyKalvexDoc doc;
    if (doc.GetSceneGraph() == nullptr) {
        outcome->result = kThumbnailNoPicture;
        outcome->error = "the scene graph is not registered";
        return {};
    }
    // The readers' messages are gathered, never shown: there is no one to answer them.
    kx::MessageBoxHook previous =
        kx::SetMessageBoxHook([outcome](const std::string& text, const std::string&, UINT) {
            outcome->messages.push_back(text);
            return kx::IDOK;
        });
    const bool read = ReadSource(doc, source, outcome);
    kx::SetMessageBoxHook(std::move(previous));
    if (!read) {
        outcome->result = kThumbnailUnreadable;
        return {};
    }

    PicturePane pane(&doc);
    pane.Camera().m_nViewType = kViewIso;
    const SceneBox box = pane.ReadSceneBox();
    if (box.empty) {
        outcome->result = kThumbnailUnreadable;
        outcome->error = source + ": nothing to show";
        return {};
    }
    if (IsFlatModel(box.minPoint, box.maxPoint))
        pane.Camera().m_nViewType = kViewTop;
    pane.FitToScene(side, side);
    // The model alone: no grid or axes that a preview would shrink to noise.
    g_bGridVisible = 0;
    g_bAxisVisible = 0;
    OffscreenScope offscreen(side, side, g_bRenderingOffscreen);
    QString error;
    QImage picture = pane.Render(nullptr, side, side, kThumbnailBackground, &error);
    if (picture.isNull()) {
        outcome->result = kThumbnailNoPicture;
        outcome->error = error.toStdString();
    }
    return picture;
}

bool WriteThumbnail(const QImage& picture, const std::string& target, std::string* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        *error = "the picture cannot be encoded as PNG";
        return false;
    }
    return kx::ReplaceFile(target, std::string_view(bytes.constData(), bytes.size()), error);
}
