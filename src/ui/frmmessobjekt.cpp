#include "ui/frmmessobjekt.h"

#include "data/frmdm.h"
#include "ui/controls/dbcontrols.h"

#include <QFormLayout>
#include <QLabel>

TfrmMessobjekt* frmMessobjekt = nullptr;

TfrmMessobjekt::TfrmMessobjekt(QWidget* parent) : TRecordWindow(parent)
{
    ::frmMessobjekt = this;
    setObjectName(QStringLiteral("frmMessobjekt"));
    setWindowTitle(QStringLiteral("Prüfling/Messobjekt"));

    auto* form = new QFormLayout;
    auto add = [&](DBEdit*& edit, const char* name, const QString& caption, const char* field) {
        edit = new DBEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDataField(QString::fromLatin1(field));
        edit->setMinimumWidth(260);
        form->addRow(caption, edit);
    };
    add(editBezeichnung, "editBezeichnung", QStringLiteral("&Bezeichnung"), "BEZEICHNUNG");
    add(editNummer, "editNummer", QStringLiteral("&Nummer"), "NUMMER");
    add(editSchutzklasse, "editSchutzklasse", QStringLiteral("S&chutzklasse"), "SCHUTZKLASSE");
    add(editOrt, "editOrt", QStringLiteral("&Ort"), "ORT");
    add(editPruefinterval, "editPruefinterval", QStringLiteral("&Prüfintervall (Monate)"), "PRUEFINTERVAL");
    add(editSeriennr, "editSeriennr", QStringLiteral("Se&rien-Nr."), "SERIENNR");
    body()->addLayout(form);

    if (frmDM) {
        setRecordSource(frmDM->dsrcPrueflinge);
        for (DBEdit* e : {editBezeichnung, editNummer, editSchutzklasse, editOrt, editPruefinterval, editSeriennr})
            e->setDataSource(frmDM->dsrcPrueflinge);
        frmDM->setFrmMessobjekt(this);
    }
}

TfrmMessobjekt::~TfrmMessobjekt()
{
    if (frmDM && frmDM->frmMessobjekt == this)
        frmDM->setFrmMessobjekt(nullptr);
    if (::frmMessobjekt == this)
        ::frmMessobjekt = nullptr;
}

// The class pictures and the suggestion lists come with the full window.
void TfrmMessobjekt::showImage(const QString&) {}
void TfrmMessobjekt::fillBezeichnungen() {}
void TfrmMessobjekt::fillOrte() {}

void TfrmMessobjekt::showWindow()
{
    showInFront();
    editBezeichnung->setFocus();
}
