/*
 * Builds the tool window and turns each slider value into a transparency level for every stored
 * node of the active scene graph, then reports the document as changed.
 */
#include "viewer/app/dialogs/CSetTransparencyDlg.h"

#include "viewer/app/services/ExplorerContext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

CSetTransparencyDlg::CSetTransparencyDlg(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setWindowTitle("Set Transparency");
    setModal(false);
    m_pSlider = new QSlider(Qt::Horizontal, this);
    m_pSlider->setObjectName("TransparencySlider");
    m_pSlider->setRange(0, 1000);
    m_pSlider->setValue(500);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("0.0", this));
    layout->addWidget(m_pSlider, 1);
    layout->addWidget(new QLabel("1.0", this));
    resize(260, 50);
    connect(m_pSlider, &QSlider::valueChanged, this, [this](int position) { OnHScroll(position); });
}

void CSetTransparencyDlg::OnHScroll(int position) {
    ISceneGraph* sg = ActiveSceneGraph();
    // With no active scene graph, a move changes nothing, not even the document state.
    if (!sg)
        return;
    // Position 250 gives 0.25, and the ends 0 and 1000 give 0.0 and 1.0, matching the labels.
    const float level = static_cast<float>(position) / 1000.0f;
    for (int id : m_nodeIds) {
        LONG err = 0;
        sg->SetTransparency(id, level, &err);
    }
    DocumentChanged();
}

void CSetTransparencyDlg::closeEvent(QCloseEvent* event) {
    m_nodeIds.clear();
    QDialog::closeEvent(event);
}
