#include "ui/frmmessobjekt.h"

#include "app/gui/appresources.h"
#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "ui/controls/dbcontrols.h"
#include "ui/controls/errorbox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSvgRenderer>

TfrmMessobjekt* frmMessobjekt = nullptr;

namespace {

QString lit(const char* s)
{
    return QString::fromLatin1(s);
}

void keepPlace(QWidget* w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

// The distinct non-empty values of one column of all test items, in order.
QStringList distinctValues(const QString& sql)
{
    QStringList out;
    if (!frmDM || !frmDM->Database.isOpen())
        return out;
    ds::Query q(&frmDM->Database, &frmDM->Transaction);
    q.setSQL(sql);
    q.exec();
    for (; !q.eof(); q.next()) {
        const fb::Value v = q.value(0);
        if (!v.isNull())
            out << v.toString();
    }
    q.close();
    return out;
}

} // namespace

TfrmMessobjekt::TfrmMessobjekt(QWidget* parent) : TRecordWindow(parent)
{
    ::frmMessobjekt = this;
    setObjectName(QStringLiteral("frmMessobjekt"));
    setWindowTitle(QStringLiteral("Prüfling/Messobjekt"));
    BitBtn1 = btnCancel;

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    body()->addLayout(grid);
    body()->addStretch();
    int row = 0;
    auto label = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        grid->addWidget(l, row, 0);
        return l;
    };
    auto edit = [&](DBEdit*& e, const char* name, const char* field) {
        e = new DBEdit(this);
        e->setObjectName(lit(name));
        e->setDataField(lit(field));
        return e;
    };
    auto combo = [&](DBComboBox*& c, const char* name, const char* field) {
        c = new DBComboBox(this);
        c->setObjectName(lit(name));
        c->setDataField(lit(field));
        // a long stored text must not widen the window
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
        return c;
    };
    auto list = [&](DBListCombo*& c, const char* name, const char* field) {
        c = new DBListCombo(this);
        c->setObjectName(lit(name));
        c->setDataField(lit(field));
        return c;
    };

    label(QStringLiteral("Bezeichnung"));
    grid->addWidget(combo(cbBezeichnung, "cbBezeichnung", "BEZEICHNUNG"), row++, 1, 1, 3);

    label(QStringLiteral("Nummer"));
    grid->addWidget(edit(editNummer, "editNummer", "NUMMER"), row++, 1);

    chkLaenge = new DBCheckBox(this);
    chkLaenge->setObjectName(QStringLiteral("chkLaenge"));
    chkLaenge->setText(QStringLiteral("Leitungslänge über 5m"));
    chkLaenge->setDataField(QStringLiteral("VARIABEL"));
    grid->addWidget(chkLaenge, row++, 0, 1, 4);

    edit(editLaenge, "editLaenge", "LAENGE");
    editLaenge->setAlignment(Qt::AlignRight);
    lblLaenge = new QLabel(QStringLiteral("Meter"), this);
    lblLaenge->setObjectName(QStringLiteral("lblLaenge"));
    grid->addWidget(editLaenge, row, 1);
    grid->addWidget(lblLaenge, row++, 2, 1, 2);

    // the limit line: "Schutzleiterwiderstand  Max. 0,30 Ohm"
    {
        auto* cell = new QWidget(this);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        auto text = [&](DBText*& t, const char* name, const char* field) {
            t = new DBText(cell);
            t->setObjectName(lit(name));
            t->setDataField(lit(field));
            keepPlace(t);
            h->addWidget(t);
        };
        text(dbBezeichnung, "dbBezeichnung", "BEZEICHNUNG");
        h->addSpacing(6);
        text(DbBez1, "DbBez1", "BEZ1");
        DbBez1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text(DbGrenzwert0, "DbGrenzwert0", "GRENZWERT0");
        text(DbBez2, "DbBez2", "BEZ2");
        h->addStretch();
        grid->addWidget(cell, row++, 0, 1, 4);
    }

    label(QStringLiteral("Schutzklasse"));
    grid->addWidget(list(cbSchutzklasse, "cbSchutzklasse", "SCHUTZKLASSE"), row, 1);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(50, 50);
    grid->addWidget(Image1, row++, 2, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);

    label(QStringLiteral("Ort"));
    grid->addWidget(combo(cbOrt, "cbOrt", "ORT"), row++, 1, 1, 3);

    label(QStringLiteral("Prüfintervall"));
    grid->addWidget(list(cbPruefinterval, "cbPruefinterval", "PRUEFINTERVAL"), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Monate"), this), row++, 2, 1, 2);
    cbPruefinterval->setItems({QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("24"),
                               QStringLiteral("36"), QStringLiteral("48")});

    label(QStringLiteral("Querschnitt"));
    grid->addWidget(edit(editQuerschnitt, "editQuerschnitt", "QUERSCHNITT"), row, 1);
    editQuerschnitt->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("mm²"), this), row++, 2, 1, 2);
    label(QStringLiteral("Heizleistung"));
    grid->addWidget(edit(editHeizleistung, "editHeizleistung", "HEIZLEISTUNG"), row, 1);
    editHeizleistung->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("kW"), this), row++, 2, 1, 2);
    label(QStringLiteral("Eigener Grenzwert"));
    grid->addWidget(list(cbEigenerFuer, "cbEigenerFuer", "EIGENE_GRENZE_FUER"), row++, 1, 1, 3);
    {
        QStringList fuer{QString()};
        for (const MesswertInfo& m : messwerte())
            fuer << titelVon(m.id);
        cbEigenerFuer->setItems(fuer);
    }
    label(QStringLiteral("Grenzwert"));
    grid->addWidget(edit(editEigenerWert, "editEigenerWert", "EIGENE_GRENZE"), row++, 1);
    editEigenerWert->setAlignment(Qt::AlignRight);
    label(QStringLiteral("Begründung"));
    grid->addWidget(edit(editEigenerGrund, "editEigenerGrund", "EIGENE_GRENZE_GRUND"), row++, 1, 1, 3);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row++, 0, 1, 4);

    label(QStringLiteral("Serien-Nr."));
    grid->addWidget(edit(EditSerienNr, "EditSerienNr", "SERIENNR"), row++, 1, 1, 3);
    label(QStringLiteral("Hersteller"));
    grid->addWidget(edit(EditHersteller, "EditHersteller", "HERSTELLER"), row++, 1, 1, 3);
    label(QStringLiteral("Bemerkung"));
    grid->addWidget(edit(EditBemerkung, "EditBemerkung", "BEMERKUNG"), row++, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    for (QWidget* w : {static_cast<QWidget*>(editLaenge), static_cast<QWidget*>(lblLaenge)})
        keepPlace(w);

    // keyboard order: top to bottom, cancel before save
    const QList<QWidget*> order{cbBezeichnung,   editNummer,       chkLaenge,    editLaenge,     cbSchutzklasse,
                                cbOrt,           cbPruefinterval,  editQuerschnitt, editHeizleistung, cbEigenerFuer,
                                editEigenerWert, editEigenerGrund, EditSerienNr, EditHersteller,  EditBemerkung,
                                BitBtn1,         btnSave};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(cbSchutzklasse, &DBListCombo::changed, this, &TfrmMessobjekt::cbSchutzklasseChange);
    // every change of the box's state, whether clicked or shown for another record
    connect(chkLaenge, &QCheckBox::stateChanged, this, &TfrmMessobjekt::chkLaengeClick);

    // A fixed frame: the size the controls need in the font in use, at least the planned one.
    setFixedSize(QSize(297, 376).expandedTo(layout()->sizeHint()));

    if (frmDM) {
        setRecordSource(frmDM->dsrcPrueflinge);
        for (DBEdit* e : {editNummer, editLaenge, editQuerschnitt, editHeizleistung, editEigenerWert, editEigenerGrund, EditSerienNr,
                          EditHersteller, EditBemerkung})
            e->setDataSource(frmDM->dsrcPrueflinge);
        for (DBComboBox* c : {cbBezeichnung, cbOrt})
            c->setDataSource(frmDM->dsrcPrueflinge);
        for (DBListCombo* c : {cbSchutzklasse, cbPruefinterval, cbEigenerFuer})
            c->setDataSource(frmDM->dsrcPrueflinge);
        chkLaenge->setDataSource(frmDM->dsrcPrueflinge);
        DbGrenzwert0->setDataSource(frmDM->dsrcPrueflinge);
        for (DBText* t : {dbBezeichnung, DbBez1, DbBez2})
            t->setDataSource(frmDM->dsrcGrenzwert1);
        frmDM->setFrmMessobjekt(this);
    }
    FormCreate();
}

TfrmMessobjekt::~TfrmMessobjekt()
{
    if (frmDM && frmDM->frmMessobjekt == this)
        frmDM->setFrmMessobjekt(nullptr);
    if (::frmMessobjekt == this)
        ::frmMessobjekt = nullptr;
}

void TfrmMessobjekt::FormCreate()
{
    FImageLoaded = -1;
    QString klasse;
    if (frmDM && frmDM->dsetPrueflinge->isActive() && !frmDM->dsetPrueflinge->isEmpty())
        klasse = frmDM->dsetPrueflinge->fieldByName(QStringLiteral("SCHUTZKLASSE")).asString();
    showImage(klasse);
    doBezeichnung();
}

void TfrmMessobjekt::showEvent(QShowEvent* event)
{
    TRecordWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmMessobjekt::FormShow()
{
    runGuarded(this, [this] {
        fillBezeichnungen();
        fillOrte();
    });
    fillSchutzklassen();
    if (cbSchutzklasse->currentIndex() >= 0)
        showImage(cbSchutzklasse->currentData().toInt());
    cbBezeichnung->setFocus();
}

void TfrmMessobjekt::fillBezeichnungen()
{
    cbBezeichnung->setItems(distinctValues(QStringLiteral("SELECT DISTINCT BEZEICHNUNG FROM PRUEFLINGE ORDER BY BEZEICHNUNG")));
}

void TfrmMessobjekt::fillOrte()
{
    cbOrt->setItems(distinctValues(QStringLiteral("SELECT DISTINCT ORT FROM PRUEFLINGE ORDER BY ORT")));
}

void TfrmMessobjekt::fillSchutzklassen()
{
    cbSchutzklasse->setItems({QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III")});
    for (int i = 0; i < cbSchutzklasse->count(); ++i)
        cbSchutzklasse->setItemData(i, i + 1);
}

void TfrmMessobjekt::cbSchutzklasseChange()
{
    if (cbSchutzklasse->currentIndex() >= 0)
        showImage(cbSchutzklasse->currentData().toInt());
}

void TfrmMessobjekt::chkLaengeClick()
{
    doBezeichnung();
}

void TfrmMessobjekt::doBezeichnung()
{
    const bool on = chkLaenge->checkState() == Qt::Checked;
    for (QWidget* w : {static_cast<QWidget*>(editLaenge), static_cast<QWidget*>(lblLaenge),
                       static_cast<QWidget*>(dbBezeichnung), static_cast<QWidget*>(DbBez1),
                       static_cast<QWidget*>(DbBez2), static_cast<QWidget*>(DbGrenzwert0)})
        w->setVisible(on);
}

void TfrmMessobjekt::showImage(const QString& schutzklasse)
{
    if (schutzklasse == QLatin1String("I"))
        showImage(1);
    else if (schutzklasse == QLatin1String("II"))
        showImage(2);
    else if (schutzklasse == QLatin1String("III"))
        showImage(3);
    else
        showImage(-1);
}

void TfrmMessobjekt::showImage(int number)
{
    if (number == FImageLoaded)
        return;
    if (number <= 0 || number > 3) {
        Image1->clear();
    } else {
        initAppResources();
        QSvgRenderer svg(QStringLiteral(":/schutzklasse%1.svg").arg(number));
        const qreal ratio = devicePixelRatioF();
        QPixmap pm(QSize(50, 50) * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        svg.render(&p, QRectF(0, 0, 50, 50));
        // drawn in the style's text colour: black on a dark style would vanish
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, 50, 50), palette().color(QPalette::WindowText));
        p.end();
        Image1->setPixmap(pm);
        ++m_imageLoads;
    }
    FImageLoaded = number;
}

void TfrmMessobjekt::changeEvent(QEvent* e)
{
    TRecordWindow::changeEvent(e);
    if ((e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) && FImageLoaded > 0) {
        const int shown = FImageLoaded;
        FImageLoaded = -1;
        showImage(shown);
    }
}

void TfrmMessobjekt::showWindow()
{
    if (!isVisible()) {
        // centred over the main window
        if (QWidget* main = parentWidget()) {
            const QRect r = main->frameGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
    }
    showInFront();
}
