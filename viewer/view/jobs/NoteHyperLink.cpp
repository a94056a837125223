// The note hyperlinks: which texts may be opened, and the opening.
#include "viewer/view/jobs/NoteHyperLink.h"
#include "viewer/core/Cp1252Text.h"

#include "platform/text/Encoding.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/pane/ViewHost.h"

#include <QUrl>

std::string NoteLinkUrl(const std::string& link) {
    const QString text = FromCp1252(link).trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith('/'))
        return QUrl::fromLocalFile(text).toEncoded().toStdString();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == "http" || scheme == "https") && !url.host().isEmpty();
    const bool file = scheme == "file" && !url.path().isEmpty();
    if (!web && !file)
        return {};
    return url.toEncoded().toStdString();
}

bool OpenNoteHyperLink(const std::string& link) {
    const std::string url = NoteLinkUrl(link);
    if (!url.empty() && GetViewHost().OpenUrl(url))
        return true;
    kx::MessageBox("Error in HyperLink Name", "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
    return false;
}
