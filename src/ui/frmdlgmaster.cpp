#include "ui/frmdlgmaster.h"

#include "app/core/clock.h"
#include "app/core/dialogs.h"
#include "data/dataset/dataset.h"
#include "data/frmdm.h"
#include "db/fb/value.h"
#include "ui/controls/dbcontrols.h"
#include "ui/controls/dbdatetimepicker.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/dbnavbutton.h"
#include "ui/controls/errorbox.h"
#include "ui/controls/fielddatalink.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmDlgKunden* frmDlgKunden = nullptr;
TfrmDlgObjekte* frmDlgObjekte = nullptr;
TfrmDlgPruefungen* frmDlgPruefungen = nullptr;
TfrmDlgAuftragnehmer* frmDlgAuftragnehmer = nullptr;

QList<QWidget*> masterDataWindows()
{
    QList<QWidget*> out;
    for (QWidget* w : {static_cast<QWidget*>(frmDlgAuftragnehmer), static_cast<QWidget*>(frmDlgKunden),
                       static_cast<QWidget*>(frmDlgPruefungen), static_cast<QWidget*>(frmDlgObjekte)})
        if (w)
            out << w;
    return out;
}

// ------------------------------------------------------------------ TfrmDlgMasterBase

TfrmDlgMasterBase::TfrmDlgMasterBase(QWidget* parent) : QWidget(parent, Qt::Window)
{
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &TfrmDlgMasterBase::closeWindow);
}

ds::DataSet* TfrmDlgMasterBase::editedDataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void TfrmDlgMasterBase::showInFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmDlgMasterBase::closeWindow()
{
    close();
}

QLabel* TfrmDlgMasterBase::caption(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, buddy->parentWidget());
    l->setBuddy(buddy);
    return l;
}

void TfrmDlgMasterBase::closeEvent(QCloseEvent* event)
{
    ds::DataSet* d = editedDataSet();
    if (!d || !d->isEditing()) {
        event->accept();
        return;
    }
    const int answer = dialogs().message(this, QStringLiteral("Daten in Bearbeitung...\r\nSichern?"), QString(),
                                         IDialogs::Question, IDialogs::Yes | IDialogs::No | IDialogs::Cancel,
                                         IDialogs::Cancel);
    bool done = false;
    if (answer == IDialogs::Yes) {
        done = runGuarded(this, [d] {
            ctl::commitPendingInput(d);
            d->post();
        });
    } else if (answer == IDialogs::No) {
        done = runGuarded(this, [d] { d->cancel(); });
    }
    // a refused post keeps the window open with the record in editing
    if (done && !d->isEditing())
        event->accept();
    else
        event->ignore();
}

// ------------------------------------------------------------------ TfrmDlgListBase

TfrmDlgListBase::TfrmDlgListBase(QWidget* parent, bool newAppends) : TfrmDlgMasterBase(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    grid = new DBGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    layout->addWidget(grid, 1);

    panelRight = new QWidget(this);
    panelRight->setObjectName(QStringLiteral("panelRight"));
    panelRight->setFixedWidth(285);
    layout->addWidget(panelRight);

    auto* right = new QVBoxLayout(panelRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(8);
    m_fields = new QGridLayout;
    m_fields->setHorizontalSpacing(6);
    m_fields->setVerticalSpacing(4);
    m_fields->setColumnStretch(1, 1);
    right->addLayout(m_fields, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto addNav = [&](TDBNavButton*& b, const char* name, const QString& text, const QString& hint, TNavBtnStyle style) {
        b = new TDBNavButton(panelRight);
        b->setObjectName(QString::fromLatin1(name));
        b->setButtonStyle(style);
        b->setText(text);
        b->setToolTip(hint);
        b->setGlyphAbove(true);
        b->setFixedSize(50, 50);
        b->setEnabled(false);
        buttons->addWidget(b);
    };
    addNav(btNew, "btNew", QStringLiteral("&Neu"), QStringLiteral("Neue Buchung eingeben"), newAppends ? nbsAppend : nbsInsert);
    addNav(DBNavButton2, "DBNavButton2", QStringLiteral("&Löschen"), QStringLiteral("Buchung löschen"), nbsDelete);
    addNav(DBNavButton1, "DBNavButton1", QStringLiteral("Änd&ern"), QStringLiteral("Buchung ändern"), nbsEdit);
    addNav(DBNavButton3, "DBNavButton3", QStringLiteral("&Sichern"), QStringLiteral("Buchung sichern"), nbsPost);
    addNav(DBNavButton5, "DBNavButton5", QStringLiteral("&Abbruch"), QStringLiteral("Bearbeitung abbrechen"), nbsCancel);
    buttons->addStretch();
    right->addLayout(buttons);
    for (TDBNavButton* b : {btNew, DBNavButton1})
        b->setBeforeAction([this](TDBNavButton*) { btnNaviAction(); });

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    btnCancel = new QPushButton(QStringLiteral("Schließen"), panelRight);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    closeRow->addWidget(btnCancel);
    right->addLayout(closeRow);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDlgMasterBase::closeWindow);
}

void TfrmDlgListBase::bind(ds::DataSource* src, QWidget* firstField, const QList<QWidget*>& keyboardOrder)
{
    m_firstField = firstField;
    setEditedSource(src);
    grid->setDataSource(src);
    for (TDBNavButton* b : {btNew, DBNavButton2, DBNavButton1, DBNavButton3, DBNavButton5})
        b->setDataSource(src);
    QWidget* prev = nullptr;
    for (QWidget* w : keyboardOrder + QList<QWidget*>{btnCancel, grid}) {
        if (prev)
            setTabOrder(prev, w);
        prev = w;
    }
}

void TfrmDlgListBase::btnNaviAction()
{
    if (m_firstField)
        m_firstField->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgListBase::addFieldRow(const QString& text, QWidget* control, const char* name)
{
    control->setParent(panelRight);
    control->setObjectName(QString::fromLatin1(name));
    m_fields->addWidget(caption(text, control), m_row, 0);
    m_fields->addWidget(control, m_row, 1);
    ++m_row;
}

void TfrmDlgListBase::addPlzOrtRow(const QString& text, QWidget* plz, QWidget* ort)
{
    plz->setParent(panelRight);
    ort->setParent(panelRight);
    plz->setFixedWidth(60);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(plz);
    row->addWidget(ort, 1);
    m_fields->addWidget(caption(text, plz), m_row, 0);
    m_fields->addLayout(row, m_row, 1);
    ++m_row;
}

void TfrmDlgListBase::addMemoRow(const QString& text, QWidget* memo, const char* name)
{
    addFieldRow(text, memo, name);
    m_fields->itemAtPosition(m_row - 1, 0)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_fields->setRowStretch(m_row - 1, 1);
}

namespace {

DBEdit* edit(const char* field)
{
    auto* e = new DBEdit;
    e->setDataField(QString::fromLatin1(field));
    return e;
}

DBText* text(const char* field)
{
    auto* t = new DBText;
    t->setDataField(QString::fromLatin1(field));
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // long customer and object names wrap instead of being cut at the window's edge
    t->setWordWrap(true);
    return t;
}

DBMemo* memo(const char* field)
{
    auto* m = new DBMemo;
    m->setDataField(QString::fromLatin1(field));
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

TDBDateTimePicker* picker(const char* field)
{
    auto* p = new TDBDateTimePicker;
    p->setDataField(QString::fromLatin1(field));
    return p;
}

} // namespace

// ------------------------------------------------------------------ customers and objects

TfrmDlgAdresse::TfrmDlgAdresse(QWidget* parent, ds::DataSource* src, bool objects) : TfrmDlgListBase(parent, false)
{
    DBText1 = addRow(QStringLiteral("ID"), text("ID"), "DBText1");
    if (objects)
        DBText2 = addRow(QStringLiteral("Kunde"), text("NAME"), "DBText2");
    editName = addRow(QStringLiteral("Name"), edit("NAME"), "editName");
    editName2 = addRow(QStringLiteral("Name2"), edit("NAME2"), "editName2");
    editZusatz = addRow(QStringLiteral("Zusatz"), edit("ZUSATZ"), "editZusatz");
    editStrasse = addRow(QStringLiteral("Strasse"), edit("STRASSE"), "editStrasse");
    editPlz = edit("PLZ");
    editPlz->setObjectName(QStringLiteral("editPlz"));
    EditOrt = edit("ORT");
    EditOrt->setObjectName(QStringLiteral("EditOrt"));
    addPlzOrtRow(QStringLiteral("Plz/Ort"), editPlz, EditOrt);
    EditLand = addRow(QStringLiteral("Land"), edit("LAND"), "EditLand");
    if (!objects)
        editEMail = addRow(QStringLiteral("EMail"), edit("EMAIL"), "editEMail");
    editTelefon = addRow(QStringLiteral("Telefon"), edit("TELEFON"), "editTelefon");
    editMobil = addRow(QStringLiteral("Mobil"), edit("MOBIL"), "editMobil");
    editFax = addRow(QStringLiteral("Fax"), edit("FAX"), "editFax");
    memoBemerkung = memo("BEMERKUNG");
    addMemoRow(QStringLiteral("Bemerkung"), memoBemerkung, "memoBemerkung");

    if (!src)
        return;
    QList<QWidget*> order{editName, editName2, editZusatz, editStrasse, editPlz, EditOrt, EditLand};
    if (editEMail)
        order << editEMail;
    order << editTelefon << editMobil << editFax << memoBemerkung;
    for (QWidget* w : order)
        dynamic_cast<ctl::FieldBinding*>(w)->setDataSource(src);
    DBText1->setDataSource(src);
    if (DBText2 && frmDM)
        DBText2->setDataSource(frmDM->dsrcKunden);
    bind(src, editName, order);
}

TfrmDlgKunden::TfrmDlgKunden(QWidget* parent) : TfrmDlgAdresse(parent, frmDM ? frmDM->dsrcKunden : nullptr, false)
{
    ::frmDlgKunden = this;
    setObjectName(QStringLiteral("frmDlgKunden"));
    setWindowTitle(QStringLiteral("Kunden"));
    resize(876, 521);
}

TfrmDlgKunden::~TfrmDlgKunden()
{
    if (::frmDlgKunden == this)
        ::frmDlgKunden = nullptr;
}

TfrmDlgObjekte::TfrmDlgObjekte(QWidget* parent) : TfrmDlgAdresse(parent, frmDM ? frmDM->dsrcObjekte : nullptr, true)
{
    ::frmDlgObjekte = this;
    setObjectName(QStringLiteral("frmDlgObjekte"));
    setWindowTitle(QStringLiteral("Objekte"));
    resize(839, 532);
}

TfrmDlgObjekte::~TfrmDlgObjekte()
{
    if (::frmDlgObjekte == this)
        ::frmDlgObjekte = nullptr;
}

// ------------------------------------------------------------------ inspections

TfrmDlgPruefungen::TfrmDlgPruefungen(QWidget* parent) : TfrmDlgListBase(parent, true)
{
    ::frmDlgPruefungen = this;
    setObjectName(QStringLiteral("frmDlgPruefungen"));
    setWindowTitle(QStringLiteral("Prüfungen"));

    DBText2 = addRow(QStringLiteral("ID"), text("ID"), "DBText2");
    DBText1 = addRow(QStringLiteral("Objekt"), text("NAME"), "DBText1");
    editBezeichnung = addRow(QStringLiteral("Bezeichnung"), edit("BEZEICHNUNG"), "editBezeichnung");
    pickerDatum = addRow(QStringLiteral("Datum"), picker("DATUM"), "pickerDatum");
    pickerNextDatum = addRow(QStringLiteral("Nächste Prüfung"), picker("NEXT_DATUM"), "pickerNextDatum");
    editPruefer = addRow(QStringLiteral("Prüfer"), edit("PRUEFER"), "editPruefer");
    editPruefgeraet = addRow(QStringLiteral("Prüfgerät"), edit("PRUEFGERAET"), "editPruefgeraet");
    editSeriennummer = addRow(QStringLiteral("Seriennummer"), edit("SERIENNUMMER"), "editSeriennummer");
    cbPruefgrundlage = new DBListCombo;
    cbPruefgrundlage->setDataField(QStringLiteral("PRUEFGRUNDLAGE"));
    cbPruefgrundlage->setItems(pruefgrundlageTexte());
    addRow(QStringLiteral("Prüfgrundlage"), cbPruefgrundlage, "cbPruefgrundlage");
    cbPruefanlass = new DBListCombo;
    cbPruefanlass->setDataField(QStringLiteral("PRUEFANLASS"));
    cbPruefanlass->setItems(pruefanlassTexte());
    addRow(QStringLiteral("Prüfanlass"), cbPruefanlass, "cbPruefanlass");
    editKalibrierung = addRow(QStringLiteral("Nächste Kalibrierung"), edit("KALIBRIERUNG_BIS"), "editKalibrierung");
    DBMemo1 = memo("BEMERKUNG");
    addMemoRow(QStringLiteral("Bemerkung"), DBMemo1, "DBMemo1");

    // what the pickers show while a date field is empty
    const QDate today = Clock::today();
    pickerDatum->setDate(today);
    pickerNextDatum->setDate(today.addMonths(12));

    resize(765, 473);
    if (!frmDM)
        return;
    ds::DataSource* src = frmDM->dsrcPruefungen2;
    const QList<QWidget*> order{editBezeichnung, pickerDatum,      pickerNextDatum,  editPruefer,
                                editPruefgeraet, editSeriennummer, editKalibrierung, cbPruefgrundlage,
                                cbPruefanlass,   DBMemo1};
    for (QWidget* w : order)
        dynamic_cast<ctl::FieldBinding*>(w)->setDataSource(src);
    DBText2->setDataSource(src);
    DBText1->setDataSource(frmDM->dsrcObjekte);
    bind(src, editBezeichnung, order);
}

TfrmDlgPruefungen::~TfrmDlgPruefungen()
{
    if (::frmDlgPruefungen == this)
        ::frmDlgPruefungen = nullptr;
}

// ------------------------------------------------------------------ contractor

TfrmDlgAuftragnehmer::TfrmDlgAuftragnehmer(QWidget* parent) : TfrmDlgMasterBase(parent)
{
    ::frmDlgAuftragnehmer = this;
    setObjectName(QStringLiteral("frmDlgAuftragnehmer"));
    setWindowTitle(QStringLiteral("Auftragnehmer"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    int row = 0;
    auto add = [&](const QString& caption, QWidget* w, const char* name) {
        w->setParent(this);
        w->setObjectName(QString::fromLatin1(name));
        grid->addWidget(this->caption(caption, w), row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    };
    DBText1 = text("ID");
    add(QStringLiteral("ID"), DBText1, "DBText1");
    editname = edit("NAME");
    add(QStringLiteral("Name"), editname, "editname");
    editName2 = edit("NAME2");
    add(QStringLiteral("Name 2"), editName2, "editName2");
    editZusatz = edit("ZUSATZ");
    add(QStringLiteral("Zusatz"), editZusatz, "editZusatz");
    editStrasse = edit("STRASSE");
    add(QStringLiteral("Strasse"), editStrasse, "editStrasse");
    editPlz = edit("PLZ");
    editPlz->setParent(this);
    editPlz->setObjectName(QStringLiteral("editPlz"));
    editPlz->setFixedWidth(60);
    editOrt = edit("ORT");
    editOrt->setParent(this);
    editOrt->setObjectName(QStringLiteral("editOrt"));
    auto* plzOrt = new QHBoxLayout;
    plzOrt->setSpacing(4);
    plzOrt->addWidget(editPlz);
    plzOrt->addWidget(editOrt, 1);
    grid->addWidget(caption(QStringLiteral("Plz/Ort"), editPlz), row, 0);
    grid->addLayout(plzOrt, row, 1);
    ++row;
    editLand = edit("LAND");
    add(QStringLiteral("Land"), editLand, "editLand");
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    DBNavButton1 = new TDBNavButton(this);
    DBNavButton1->setObjectName(QStringLiteral("DBNavButton1"));
    DBNavButton1->setButtonStyle(nbsPost);
    DBNavButton1->setText(QStringLiteral("Sichern"));
    DBNavButton1->setFixedSize(115, 25);
    DBNavButton1->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addWidget(DBNavButton1);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDlgMasterBase::closeWindow);
    resize(291, 249);

    if (!frmDM)
        return;
    ds::DataSource* src = frmDM->dsrcAuftragnehmer;
    setEditedSource(src);
    for (DBEdit* e : {editname, editName2, editZusatz, editStrasse, editPlz, editOrt, editLand})
        e->setDataSource(src);
    DBText1->setDataSource(src);
    DBNavButton1->setDataSource(src);
    runGuarded(this, [] {
        if (frmDM->Database.isOpen() && !frmDM->dsetAuftragnehmer->isActive())
            frmDM->dsetAuftragnehmer->open();
    });
}

TfrmDlgAuftragnehmer::~TfrmDlgAuftragnehmer()
{
    if (::frmDlgAuftragnehmer == this)
        ::frmDlgAuftragnehmer = nullptr;
}

void TfrmDlgAuftragnehmer::showEvent(QShowEvent* event)
{
    TfrmDlgMasterBase::showEvent(event);
    editname->setFocus(Qt::OtherFocusReason);
}
