// The note hyperlinks: which texts may be opened, and the opening.
#include "viewer/view/jobs/NoteHyperLink.h"
#include "viewer/core/Cp1252Text.h"

#include "platform/text/Encoding.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace {

constexpr char kBadLinkName[] = "Error in HyperLink Name";
constexpr char kNoLinkOpener[] = "Error! Web Browser Not Found";

// A file the desktop's opener would run rather than show: a regular file with an execute bit,
// or a launcher entry. A note comes with a drawing from anywhere, so its link opens documents
// only.
bool IsProgramFile(const QString& path) {
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return path.endsWith(".desktop", Qt::CaseInsensitive);
    return (S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) ||
           path.endsWith(".desktop", Qt::CaseInsensitive);
}

} // namespace

std::string NoteLinkUrl(const std::string& link) {
    const QString text = FromCp1252(link).trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith('/'))
        return IsProgramFile(text) ? std::string()
                                   : QUrl::fromLocalFile(text).toEncoded().toStdString();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == "http" || scheme == "https") && !url.host().isEmpty();
    const bool file = scheme == "file" && !url.path().isEmpty();
    if (!web && !file)
        return {};
    if (file && IsProgramFile(url.toLocalFile()))
        return {};
    return url.toEncoded().toStdString();
}

bool OpenNoteHyperLink(const std::string& link) {
    const std::string url = NoteLinkUrl(link);
    if (!url.empty() && GetViewHost().OpenUrl(url))
        return true;
    // A sound link that nothing opened is the desktop's want of a browser or handler, as Help
    // says for its pages; only a link we refuse is a bad name.
    kx::MessageBox(url.empty() ? kBadLinkName : kNoLinkOpener, "Kalvex",
                   kx::MB_OK | kx::MB_ICONWARNING);
    return false;
}
