#include "viewer/app/dialogs/CEndDimensioningDlg.h"

#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/jobs/DimensionCommands.h"

#include <QHBoxLayout>
#include <QPushButton>

CEndDimensioningDlg::CEndDimensioningDlg(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("EndDimensioning");
    setModal(false);
    auto* end = new QPushButton("End Dimensioning", this);
    end->setObjectName("EndDimensioningButton");
    end->setAutoDefault(false);
    connect(end, &QPushButton::clicked, this, [this] { OnEndDimensioning(); });
    auto* row = new QHBoxLayout(this);
    row->addWidget(end);
    hide();
}

void CEndDimensioningDlg::OnEndDimensioning() {
    EndDimensioning(CMyKalvexView::GetActiveView());
    hide();
}
