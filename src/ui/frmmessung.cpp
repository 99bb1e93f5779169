#include "ui/frmmessung.h"

#include "data/frmdm.h"
#include "ui/controls/dbcontrols.h"

#include <QFormLayout>
#include <QLabel>

TfrmMessung* frmMessung = nullptr;

TfrmMessung::TfrmMessung(QWidget* parent) : TRecordWindow(parent)
{
    ::frmMessung = this;
    setObjectName(QStringLiteral("frmMessung"));
    setWindowTitle(QStringLiteral("Messung"));

    Label9 = new QLabel(QStringLiteral("Vorherige Messung"), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    auto* form = new QFormLayout;
    auto add = [&](DBEdit*& edit, const char* name, const QString& caption, const char* field) {
        edit = new DBEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDataField(QString::fromLatin1(field));
        edit->setMinimumWidth(200);
        form->addRow(caption, edit);
    };
    add(editPruefdatum, "editPruefdatum", QStringLiteral("Prü&fdatum"), "PRUEFDATUM");
    add(editSchutzleitwiderstand, "editSchutzleitwiderstand", QStringLiteral("Schut&zleiterwiderstand"), "SCHUTZLEITWIDERSTAND");
    add(editIsolationspruefung, "editIsolationspruefung", QStringLiteral("&Isolationsprüfung"), "ISOLATIONSPRUEFUNG");
    add(editErsatzableitstrom, "editErsatzableitstrom", QStringLiteral("E&rsatzableitstrom"), "ERSATZABLEITSTROM");
    add(editDifferenzstrom, "editDifferenzstrom", QStringLiteral("&Differenzstrom"), "DIFFERENZSTROM");
    add(editBeruehrungstrom, "editBeruehrungstrom", QStringLiteral("Berü&hrungsstrom"), "BERUEHRUNGSTROM");
    memoBemerkung = new DBMemo(this);
    memoBemerkung->setObjectName(QStringLiteral("memoBemerkung"));
    memoBemerkung->setDataField(QStringLiteral("BEMERKUNG"));
    memoBemerkung->setMaximumHeight(80);
    form->addRow(QStringLiteral("Be&merkung"), memoBemerkung);
    body()->addWidget(Label9);
    body()->addLayout(form);

    if (frmDM) {
        setRecordSource(frmDM->dsrcPruefschritte);
        for (DBEdit* e : {editPruefdatum, editSchutzleitwiderstand, editIsolationspruefung, editErsatzableitstrom,
                          editDifferenzstrom, editBeruehrungstrom})
            e->setDataSource(frmDM->dsrcPruefschritte);
        memoBemerkung->setDataSource(frmDM->dsrcPruefschritte);
        frmDM->setFrmMessung(this);
    }
}

TfrmMessung::~TfrmMessung()
{
    if (frmDM && frmDM->frmMessung == this)
        frmDM->setFrmMessung(nullptr);
    if (::frmMessung == this)
        ::frmMessung = nullptr;
}

// The limit texts come with the full window.
void TfrmMessung::setGrenzwerte() {}

bool TfrmMessung::isWindowVisible() const
{
    return isVisible();
}

void TfrmMessung::showWindow()
{
    showInFront();
    editSchutzleitwiderstand->setFocus();
}

void TfrmMessung::setVergleichTitel(const QString& text)
{
    Label9->setText(text);
}
