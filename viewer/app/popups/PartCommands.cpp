#include "viewer/app/popups/PartCommands.h"
#include "platform/text/Encoding.h"

#include "viewer/app/services/ExplorerContext.h"
#include "viewer/app/dialogs/PartDialogs.h"
#include "viewer/core/NumberText.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/ActiveViewGlue.h"
#include "platform/com/Bstr.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>

namespace {

PartCommandPrompts g_programPrompts;
PartCommandPrompts* g_pPrompts = nullptr;

constexpr double kDegreesPerRadian = 57.29577951308232;

// The shown wait cursor for the time of one measurement.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

std::optional<QColor> PartCommandPrompts::AskColor() {
    const QColor colour = QColorDialog::getColor(Qt::white, QApplication::activeWindow());
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

std::optional<std::array<double, 3>> PartCommandPrompts::AskRotation() {
    CRotationDlg dialog(QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::array<double, 3>{dialog.m_dValue[0], dialog.m_dValue[1], dialog.m_dValue[2]};
}

std::optional<std::array<double, 3>> PartCommandPrompts::AskTranslation() {
    CTranslationDlg dialog(QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::array<double, 3>{dialog.m_dValue[0], dialog.m_dValue[1], dialog.m_dValue[2]};
}

std::optional<float> PartCommandPrompts::AskScale() {
    CScaleDlg dialog(QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.m_fValue;
}

void PartCommandPrompts::ShowInformation(const std::string& textCp1252) {
    // Message boxes take UTF-8: the superscripts of the area and volume units are one byte each
    // here.
    kx::MessageBox(kx::Cp1252ToUtf8(textCp1252), "Kalvex", kx::MB_OK | kx::MB_ICONINFORMATION);
}

void PartCommandPrompts::ShowProperties(const QString& text) {
    CPartPropertiesDlg dialog(text, QApplication::activeWindow());
    dialog.exec();
}

PartCommandPrompts& GetPartCommandPrompts() {
    return g_pPrompts ? *g_pPrompts : g_programPrompts;
}
void SetPartCommandPrompts(PartCommandPrompts* prompts) {
    g_pPrompts = prompts;
}

int NodeSwitchStatus(NodeSwitch which, int nodeId) {
    ISceneGraph* sg = ActiveSceneGraph();
    if (!sg)
        return 0;
    LONG status = 0, err = 0;
    switch (which) {
    case NodeSwitch::kCrossSection:
        sg->GetNodeCrossSectionStatus(nodeId, &status, &err);
        break;
    case NodeSwitch::kWireFrame:
        sg->GetNodeWireFrameVisibility(nodeId, &status, &err);
        break;
    case NodeSwitch::kSurface:
        sg->GetNodeSurfaceVisibility(nodeId, &status, &err);
        break;
    case NodeSwitch::kVertices:
        sg->GetVertexVisibility(nodeId, &status, &err);
        break;
    }
    return status;
}

QString NodeSwitchText(NodeSwitch which, int status) {
    static const char* const names[] = {"Cross-Section", "Wire Frame", "Surface",
                                        "Vertex Visibility"};
    return QString(status ? "Disable " : "Enable ") + names[static_cast<int>(which)];
}

void ColorNodes(const std::vector<int>& ids, ColorSide side) {
    const std::optional<QColor> colour = GetPartCommandPrompts().AskColor();
    ISceneGraph* sg = ActiveSceneGraph();
    if (!colour || !sg)
        return;
    const float r = static_cast<float>(colour->red() / 255.0);
    const float g = static_cast<float>(colour->green() / 255.0);
    const float b = static_cast<float>(colour->blue() / 255.0);
    for (int id : ids) {
        LONG err = 0;
        if (side != ColorSide::kBack)
            sg->SetExternalColor(id, r, g, b, &err);
        if (side != ColorSide::kFront)
            sg->SetInternalColor(id, r, g, b, &err);
        sg->SetBorderColor(id, r, g, b, &err);
        sg->SetEdgeColor(id, r, g, b, &err);
    }
    DocumentChanged();
}

void SetNodesShadeMode(const std::vector<int>& ids, short shadeMode) {
    if (ISceneGraph* sg = ActiveSceneGraph())
        for (int id : ids) {
            LONG err = 0;
            sg->SetShadeMode(id, shadeMode, &err);
        }
    DocumentChanged();
}

void ToggleNodes(const std::vector<int>& ids, NodeSwitch which) {
    ISceneGraph* sg = ActiveSceneGraph();
    if (ids.empty() || !sg)
        return;
    const LONG status = NodeSwitchStatus(which, ids.front()) ? 0 : 1;
    for (int id : ids) {
        LONG err = 0;
        switch (which) {
        case NodeSwitch::kCrossSection:
            sg->EnableCrossSection(id, status, &err);
            break;
        case NodeSwitch::kWireFrame:
            sg->SwitchWireFrameVisibility(id, status, &err);
            break;
        case NodeSwitch::kSurface:
            sg->SwitchTriMeshVisibility(id, status, &err);
            break;
        case NodeSwitch::kVertices:
            sg->SetVertexVisible(id, status, &err);
            break;
        }
    }
    DocumentChanged();
}

void RotateNodes(const std::vector<int>& ids) {
    const std::optional<std::array<double, 3>> angles = GetPartCommandPrompts().AskRotation();
    ISceneGraph* sg = ActiveSceneGraph();
    if (!angles || !sg)
        return;
    for (int id : ids) {
        LONG err = 0;
        sg->RotateX(id, static_cast<float>((*angles)[0] / kDegreesPerRadian), &err);
        sg->RotateY(id, static_cast<float>((*angles)[1] / kDegreesPerRadian), &err);
        sg->RotateZ(id, static_cast<float>((*angles)[2] / kDegreesPerRadian), &err);
    }
    DocumentChanged();
}

void TranslateNodes(const std::vector<int>& ids) {
    const std::optional<std::array<double, 3>> shift = GetPartCommandPrompts().AskTranslation();
    ISceneGraph* sg = ActiveSceneGraph();
    if (!shift || !sg)
        return;
    for (int id : ids) {
        LONG err = 0;
        sg->Translate(id, static_cast<float>((*shift)[0]), static_cast<float>((*shift)[1]),
                      static_cast<float>((*shift)[2]), &err);
    }
    DocumentChanged();
}

void ScaleNodes(const std::vector<int>& ids) {
    const std::optional<float> value = GetPartCommandPrompts().AskScale();
    ISceneGraph* sg = ActiveSceneGraph();
    if (!value || !sg)
        return;
    for (int id : ids) {
        LONG err = 0;
        sg->Scale(id, *value, *value, *value, &err);
    }
    DocumentChanged();
}

void MirrorNode(int id, MirrorPlane plane) {
    if (ISceneGraph* sg = ActiveSceneGraph()) {
        LONG err = 0;
        if (plane == MirrorPlane::kXY)
            sg->MirrorXY(id, &err);
        else if (plane == MirrorPlane::kXZ)
            sg->MirrorXZ(id, &err);
        else
            sg->MirrorYZ(id, &err);
    }
    DocumentChanged();
}

std::string SurfaceAreaText(double squareMillimetres) {
    return " Surface area is : " + FormatQuantity(Quantity::kArea, squareMillimetres);
}

std::string VolumeText(double cubicMillimetres) {
    return " Volume is : " + FormatQuantity(Quantity::kVolume, cubicMillimetres);
}

void ShowSurfaceArea(int id) {
    ISceneGraph* sg = ActiveSceneGraph();
    if (!sg)
        return;
    double area = 0;
    {
        ShowPrompt("Computing surface area...");
        WaitCursor wait;
        LONG err = 0;
        sg->GetSurfaceArea(id, &area, &err);
        ShowPrompt("");
    }
    GetPartCommandPrompts().ShowInformation(SurfaceAreaText(area));
}

void ShowVolume(int id) {
    ISceneGraph* sg = ActiveSceneGraph();
    if (!sg)
        return;
    double volume = 0;
    {
        WaitCursor wait;
        static const float precisions[] = {0.5f, 1.0f, 2.0f};
        LONG err = 0;
        if (g_nVolumePrecision >= 0 && g_nVolumePrecision <= 2)
            sg->SetVolumePrecision(id, precisions[g_nVolumePrecision], &err);
        ShowPrompt("Computing volume...");
        sg->GetVolume(id, &volume, &err);
        ShowPrompt("");
    }
    GetPartCommandPrompts().ShowInformation(VolumeText(volume));
}

void ShowNodeProperties(int id) {
    ISceneGraph* sg = ActiveSceneGraph();
    if (!sg)
        return;
    kx::BstrHolder text;
    LONG err = 0;
    sg->GetPropertyString(id, text.out(), &err);
    GetPartCommandPrompts().ShowProperties(TreeText(text.get()));
}
