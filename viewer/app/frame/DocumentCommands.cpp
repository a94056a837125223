// VRML export and Send through the mail composer.
#include "viewer/app/frame/DocumentCommands.h"
#include "viewer/core/ErrorBox.h"

#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/core/CommandIds.h"
#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/QmxFile.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

const char* const kMailProgram = "xdg-email";

namespace {

void OnExportVrml(CMyKalvexDoc& doc, CMyKalvexApp& app) {
    const std::optional<std::string> path =
        app.Prompts().AskSavePath("Export VRML", "VRML Files (*.wrl)", "wrl", "");
    if (!path)
        return;
    ShowPrompt("Exporting VRML...");
    std::string error;
    const bool written = doc.ExportVrml(*path, &error);
    ShowPrompt("");
    if (!written)
        ErrorBox("Error! The VRML file '" + *path + "' could not be written: " + error + ".");
}

// The document is saved as a copy named after it in a folder of its own, which the mail
// composer reads after this returns, and handed over as an attachment.
void OnFileSend(CMyKalvexDoc& doc) {
    QTemporaryDir folder(QDir::tempPath() + "/kalvex-send-XXXXXX");
    if (!folder.isValid()) {
        ErrorBox("Error! The document could not be prepared for sending.");
        return;
    }
    folder.setAutoRemove(false);
    std::string name = doc.IsUntitled() ? std::string(kUntitledName) : doc.GetTitle();
    const std::string copy = folder.path().toStdString() + "/" + name;
    std::string error;
    if (!SaveQmxCompoundFile(doc, copy, &error)) {
        ErrorBox("Error! The document could not be prepared for sending.\n" + error);
        return;
    }
    if (!QProcess::startDetached(kMailProgram, {"--attach", QString::fromStdString(copy)}))
        ErrorBox("Error! The mail program could not be started.");
}

} // namespace

void BindDocumentCommands(CMyKalvexDoc& doc, CMyKalvexApp& app) {
    doc.OnCommand(ID_FILE_IMPORT, [&doc] { doc.OnFileImport(); });
    doc.OnCommand(ID_EXPORT_VRML, [&doc, &app] { OnExportVrml(doc, app); });
    doc.OnUpdate(ID_EXPORT_VRML, [&doc](CmdUI& ui) { ui.Enable(doc.HasContent()); });
    doc.OnCommand(ID_FILE_SEND_MAIL, [&doc] { OnFileSend(doc); });
    doc.OnUpdate(ID_FILE_SEND_MAIL, [&doc](CmdUI& ui) {
        ui.Enable(doc.HasContent() && !QStandardPaths::findExecutable(kMailProgram).isEmpty());
    });
}
