// The About box.
#include "viewer/app/dialogs/CAboutDlg.h"

#include "viewer/app/dialogs/AppPictures.h"
#include "viewer/app/services/HelpLinks.h"
#include "viewer/app/services/ResellerInfo.h"
#include "platform/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString ResellerValue(const char* name, const char* makerDefault) {
    return QString::fromStdString(ReadResellerInfo(name).value_or(makerDefault));
}

QLabel* Field(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

AboutTexts ReadAboutTexts() {
    AboutTexts t;
    t.address1 = ResellerValue("Address1", kMakerCompany);
    t.address2 = ResellerValue("Address2", kMakerAddress);
    t.address3 = ResellerValue("Address3", kMakerCity);
    t.address4 = ResellerValue("Address4", kMakerCountry);
    t.tel = ResellerValue("Tel", kMakerTel);
    t.fax = ResellerValue("Fax", kMakerFax);
    t.email = ResellerValue("EMail", kMakerEMail);
    t.webSite = ResellerValue("WebSite", kMakerWebSite);
    if (t.address1.compare(kMakerCompany, Qt::CaseInsensitive) == 0) {
        t.heading = QString("For support and upgrades contact %1:").arg(kMakerCompany);
        t.buttonText = QString("Go to %1's Web Site").arg(kMakerCompany);
    } else {
        t.heading = "Contact your local reseller";
        t.buttonText = "Go to Reseller's Web Site";
    }
    return t;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_texts(ReadAboutTexts()) {
    setObjectName("CAboutDlg");
    setWindowTitle("About Kalvex");

    auto* logo = new QLabel;
    logo->setPixmap(ProgramPicture());
    auto* mesh = new QLabel;
    mesh->setPixmap(MeshPicture());
    auto* name = new QLabel("Kalvex 3.0");
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    auto* build = new QLabel("Build: 510 (SP2)");
    auto* version = new QVBoxLayout;
    version->addWidget(name);
    version->addWidget(build);
    version->addWidget(mesh);
    auto* top = new QHBoxLayout;
    top->addWidget(logo, 0, Qt::AlignTop);
    top->addLayout(version, 1);

    auto* heading = Field(m_texts.heading, "Heading");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* contact = new QGridLayout;
    int row = 0;
    contact->addWidget(heading, row++, 0, 1, 2);
    contact->addWidget(Field(m_texts.address1, "Address1"), row++, 0, 1, 2);
    contact->addWidget(Field(m_texts.address2, "Address2"), row++, 0, 1, 2);
    contact->addWidget(Field(m_texts.address3, "Address3"), row++, 0, 1, 2);
    contact->addWidget(Field(m_texts.address4, "Address4"), row++, 0, 1, 2);
    contact->addWidget(new QLabel("Tel :"), row, 0);
    contact->addWidget(Field(m_texts.tel, "Tel"), row++, 1);
    contact->addWidget(new QLabel("Fax :"), row, 0);
    contact->addWidget(Field(m_texts.fax, "Fax"), row++, 1);
    contact->addWidget(new QLabel("E-Mail :"), row, 0);
    contact->addWidget(Field(m_texts.email, "EMail"), row++, 1);
    contact->setColumnStretch(1, 1);

    m_webSite = new QPushButton(m_texts.buttonText);
    m_webSite->setObjectName("WebSite");
    connect(m_webSite, &QPushButton::clicked, this, [this] { OnGoToWebSite(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->addButton(m_webSite, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(contact);
    layout->addWidget(buttons);
}

void CAboutDlg::OnGoToWebSite() {
    if (m_texts.webSite.isEmpty())
        return;
    if (const char* warning = OpenWebSite(m_texts.webSite))
        kx::MessageBox(warning, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
}
