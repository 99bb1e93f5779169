#include "ui/frmmessung.h"

#include "data/frmdm.h"
#include "ui/controls/dbcontrols.h"
#include "ui/controls/errorbox.h"
#include "ui/controls/spinbutton.h"
#include "ui/controls/wrapbutton.h"

#include <QFontDatabase>
#include <algorithm>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

TfrmMessung* frmMessung = nullptr;

namespace {

QString lit(const char* s)
{
    return QString::fromLatin1(s);
}

void setBold(QWidget* w)
{
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

// Keeps its place in the grid while hidden, so the columns do not jump between classes.
void keepPlace(QWidget* w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

} // namespace

TfrmMessung::TfrmMessung(QWidget* parent) : TRecordWindow(parent)
{
    ::frmMessung = this;
    setObjectName(QStringLiteral("frmMessung"));
    setWindowTitle(QStringLiteral("Messung"));

    // -- header bar: the test item
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::StyledPanel);
    auto* head = new QHBoxLayout(Panel3);
    head->setContentsMargins(8, 4, 8, 4);
    head->setSpacing(4);
    auto headField = [&](DBText*& text, const char* name, const QString& caption, const char* field, int stretch) {
        auto* label = new QLabel(caption, Panel3);
        text = new DBText(Panel3);
        text->setObjectName(lit(name));
        text->setDataField(lit(field));
        setBold(text);
        head->addWidget(label);
        head->addWidget(text, stretch);
        if (stretch > 0) {
            // a long description or location wraps instead of widening the window
            text->setWordWrap(true);
            text->setMinimumWidth(60);
        }
        head->addSpacing(10);
    };
    headField(txtBezeichnung, "txtBezeichnung", QStringLiteral("Prüfling:"), "BEZEICHNUNG", 3);
    headField(txtNummer, "txtNummer", QStringLiteral("Nr:"), "NUMMER", 0);
    headField(txtSchutzklasse, "txtSchutzklasse", QStringLiteral("Schutzkl.:"), "SCHUTZKLASSE", 0);
    headField(txtOrt, "txtOrt", QStringLiteral("Ort:"), "ORT", 2);
    body()->addWidget(Panel3);
    // the inspection the record is filed under, so a wrong choice is seen before saving
    {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(8, 0, 8, 0);
        auto* label = new QLabel(QStringLiteral("Prüfung:"), this);
        txtPruefung = new QLabel(this);
        txtPruefung->setObjectName(QStringLiteral("txtPruefung"));
        setBold(txtPruefung);
        row->addWidget(label);
        row->addWidget(txtPruefung, 1);
        body()->addLayout(row);
    }

    // -- the rows
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    body()->addSpacing(4);
    body()->addLayout(grid, 1);
    enum { colCaption, colLimit, colVorher, colWert, colClear, colBestanden };

    auto title = [&](const QString& text, int col) {
        auto* l = new QLabel(text, this);
        grid->addWidget(l, 0, col);
        return l;
    };
    title(QStringLiteral("Grenzwerte"), colLimit);
    Label9 = new QLabel(QStringLiteral("Vorherige Messung"), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    setBold(Label9);
    grid->addWidget(Label9, 0, colVorher);
    title(QStringLiteral("Messwerte"), colWert);
    title(QStringLiteral("Bestanden"), colBestanden)->setAlignment(Qt::AlignCenter);

    // The limit texts are padded with blanks to line their numbers up: a fixed-pitch font
    // keeps them lined up.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF());
    auto limitLabel = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(lit(name));
        l->setFont(mono);
        l->setTextFormat(Qt::PlainText);
        return l;
    };

    int row = 1;
    auto caption = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        grid->addWidget(l, row, colCaption);
        return l;
    };
    auto vorher = [&](DBText*& text, const char* name, const char* field) {
        text = new DBText(this);
        text->setObjectName(lit(name));
        text->setDataField(lit(field));
        setBold(text);
        grid->addWidget(text, row, colVorher);
    };
    auto check = [&](DBCheckBox*& box, const char* name, const char* field) {
        box = new DBCheckBox(this);
        box->setObjectName(lit(name));
        box->setDataField(lit(field));
        grid->addWidget(box, row, colBestanden, Qt::AlignCenter);
    };
    auto wert = [&](DBEdit*& edit, const char* name, QToolButton*& clear, const char* clearName, const char* field) {
        edit = new DBEdit(this);
        edit->setObjectName(lit(name));
        edit->setDataField(lit(field));
        edit->setAlignment(Qt::AlignRight);
        edit->setMinimumWidth(80);
        // the bound an instrument wrote (">"), in front of the value it belongs to
        auto* cell = new QWidget(this);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        auto* mark = new DBText(cell);
        mark->setObjectName(QStringLiteral("zeichen") + lit(field));
        mark->setDataField(lit(field) + QStringLiteral("_VZ"));
        mark->setToolTip(QStringLiteral("Vom Prüfgerät als Grenze gemeldet (z. B. „>500 MOhm“)"));
        mark->setMinimumWidth(QFontMetrics(mark->font()).horizontalAdvance(QStringLiteral(">  ")));
        m_zeichen.push_back(mark);
        edit->setParent(cell);
        h->addWidget(mark);
        h->addWidget(edit, 1);
        grid->addWidget(cell, row, colWert);
        clear = new QToolButton(this);
        clear->setObjectName(lit(clearName));
        clear->setText(QStringLiteral("x"));
        clear->setToolTip(QStringLiteral("Wert löschen"));
        clear->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(clear, row, colClear);
    };

    caption(QStringLiteral("Sichtprüfung"));
    vorher(vorherSichtpruefung, "vorherSichtpruefung", "SICHTPRUEFUNG_BESTANDEN");
    check(chkSichtpruefung, "chkSichtpruefung", "SICHTPRUEFUNG_BESTANDEN");
    ++row;

    caption(QStringLiteral("Schutzleiterwiderstand"));
    {
        auto* cell = new QWidget(this);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        // one blank between the parts, as in the display texts of the other rows
        h->setSpacing(QFontMetrics(mono).horizontalAdvance(QLatin1Char(' ')));
        Label17_1 = limitLabel("Label17_1");
        DBText10 = new DBText(cell);
        DBText10->setObjectName(QStringLiteral("DBText10"));
        DBText10->setDataField(QStringLiteral("GRENZWERT0"));
        DBText10->setFont(mono);
        DBText10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBText10->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(8, QLatin1Char('0'))));
        Label17_2 = limitLabel("Label17_2");
        Label17_1->setParent(cell);
        Label17_2->setParent(cell);
        h->addWidget(Label17_1);
        h->addWidget(DBText10);
        h->addWidget(Label17_2);
        h->addStretch();
        for (QWidget* w : {static_cast<QWidget*>(Label17_1), static_cast<QWidget*>(DBText10), static_cast<QWidget*>(Label17_2)})
            keepPlace(w);
        grid->addWidget(cell, row, colLimit);
    }
    vorher(vorherSchutzleitwiderstand, "vorherSchutzleitwiderstand", "SCHUTZLEITWIDERSTAND");
    wert(editSchutzleitwiderstand, "editSchutzleitwiderstand", SpeedButton1, "SpeedButton1", "SCHUTZLEITWIDERSTAND");
    check(chkSchutzleitwiderstand, "chkSchutzleitwiderstand", "SCHUTZLEITWIDERSTAND_BESTANDEN");
    ++row;

    struct Zeile {
        const char* caption;
        QLabel** limit;
        const char* limitName;
        DBText** vorher;
        const char* vorherName;
        DBEdit** edit;
        const char* editName;
        QToolButton** clear;
        const char* clearName;
        DBCheckBox** check;
        const char* checkName;
        const char* field;
    };
    const Zeile zeilen[] = {
        {"Isolationsprüfung", &Label18, "Label18", &vorherIsolationspruefung, "vorherIsolationspruefung",
         &editIsolationspruefung, "editIsolationspruefung", &SpeedButton2, "SpeedButton2", &chkIsolationspruefung,
         "chkIsolationspruefung", "ISOLATIONSPRUEFUNG"},
        {"Ersatzableitstrom", &Label19, "Label19", &vorherErsatzableitstrom, "vorherErsatzableitstrom",
         &editErsatzableitstrom, "editErsatzableitstrom", &SpeedButton3, "SpeedButton3", &chkErsatzableitstrom,
         "chkErsatzableitstrom", "ERSATZABLEITSTROM"},
        {"Differenzstrom", &Label20, "Label20", &vorherDifferenzstrom, "vorherDifferenzstrom", &editDifferenzstrom,
         "editDifferenzstrom", &SpeedButton4, "SpeedButton4", &chkDifferenzstrom, "chkDifferenzstrom", "DIFFERENZSTROM"},
        {"Berührungsstrom", &Label21, "Label21", &vorherBeruehrungstrom, "vorherBeruehrungstrom", &editBeruehrungstrom,
         "editBeruehrungstrom", &SpeedButton5, "SpeedButton5", &chkBeruehrungstrom, "chkBeruehrungstrom", "BERUEHRUNGSTROM"},
    };
    for (const Zeile& z : zeilen) {
        caption(QString::fromUtf8(z.caption));
        *z.limit = limitLabel(z.limitName);
        grid->addWidget(*z.limit, row, colLimit);
        vorher(*z.vorher, z.vorherName, z.field);
        wert(*z.edit, z.editName, *z.clear, z.clearName, z.field);
        check(*z.check, z.checkName, (lit(z.field) + QStringLiteral("_BESTANDEN")).toLatin1().constData());
        ++row;
    }

    caption(QStringLiteral("Funktionsprüfung"));
    vorher(vorherFunktionspruefung, "vorherFunktionspruefung", "FUNKTIONSPRUEFUNG_BESTANDEN");
    check(chkFunktionspruefung, "chkFunktionspruefung", "FUNKTIONSPRUEFUNG_BESTANDEN");
    ++row;

    caption(QStringLiteral("Prüfung"));
    DBText9 = new DBText(this);
    DBText9->setObjectName(QStringLiteral("DBText9"));
    DBText9->setDataField(QStringLiteral("Pruefung_Bestanden"));
    setBold(DBText9);
    grid->addWidget(DBText9, row, colWert, 1, 3);
    ++row;

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row, 0, 1, 6);
    ++row;

    caption(QStringLiteral("Messverfahren"));
    cbVerfahren = new DBListCombo(this);
    cbVerfahren->setObjectName(QStringLiteral("cbVerfahren"));
    cbVerfahren->setDataField(lit(kVerfahrenSpalte));
    cbVerfahren->setItems(QStringList{QString()} + schutzleiterstromVerfahren());
    cbVerfahren->setToolTip(QStringLiteral("Wie der Schutzleiterstrom (Zeile Ersatzableitstrom) gemessen wurde"));
    grid->addWidget(cbVerfahren, row, colWert, 1, 2);
    ++row;

    caption(QStringLiteral("Prüfspannung"));
    cbPruefspannung = new DBListCombo(this);
    cbPruefspannung->setObjectName(QStringLiteral("cbPruefspannung"));
    cbPruefspannung->setDataField(lit(kPruefspannungSpalte));
    cbPruefspannung->setItems(QStringList{QString()} + pruefspannungen());
    cbPruefspannung->setToolTip(QStringLiteral("Prüfspannung der Isolationsprüfung in V"));
    grid->addWidget(cbPruefspannung, row, colWert, 1, 2);
    ++row;

    caption(QStringLiteral("Prüfdatum"));
    vorher(vorherPruefdatum, "vorherPruefdatum", "PRUEFDATUM");
    editPruefdatum = new DBEdit(this);
    editPruefdatum->setObjectName(QStringLiteral("editPruefdatum"));
    editPruefdatum->setDataField(QStringLiteral("PRUEFDATUM"));
    editPruefdatum->setMinimumWidth(QFontMetrics(editPruefdatum->font()).horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 16);
    grid->addWidget(editPruefdatum, row, colWert);
    spinPruefdatum = new TSpinButton(this);
    spinPruefdatum->setObjectName(QStringLiteral("spinPruefdatum"));
    spinPruefdatum->setToolTip(QStringLiteral("Prüfdatum einen Tag vor oder zurück"));
    spinPruefdatum->setFixedHeight(editPruefdatum->sizeHint().height());
    grid->addWidget(spinPruefdatum, row, colClear);
    ++row;

    auto* bem = caption(QStringLiteral("Bemerkung"));
    bem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DBMemo1 = new DBMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataField(QStringLiteral("BEMERKUNG"));
    DBMemo1->setMinimumHeight(44);
    grid->addWidget(DBMemo1, row, colLimit, 1, 5);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(colLimit, 1);
    grid->setColumnStretch(colVorher, 1);
    // Texts set later (limits, comparison values, the heading) must fit without widening
    // the window: the columns keep room for the longest of them.
    {
        const QFontMetrics plain(font());
        QFont boldFont = font();
        boldFont.setBold(true);
        const QFontMetrics bold(boldFont);
        int captionWidth = 0;
        for (const char* t : {"Schutzleiterwiderstand", "Isolationsprüfung", "Ersatzableitstrom", "Berührungsstrom",
                              "Funktionsprüfung"})
            captionWidth = std::max(captionWidth, plain.horizontalAdvance(QString::fromUtf8(t)));
        grid->setColumnMinimumWidth(colCaption, captionWidth + 4);
        // "Min.     1,00 MOhm": the display text of a limit
        grid->setColumnMinimumWidth(colLimit, QFontMetrics(mono).horizontalAdvance(QString(18, QLatin1Char('0'))) + 4);
        int vorherWidth = 0;
        for (const QString& t : {QStringLiteral("Vorherige Messung"), QStringLiteral("00.00.0000 00:00 AM"),
                                 QStringLiteral("Bestanden")})
            vorherWidth = std::max(vorherWidth, bold.horizontalAdvance(t));
        grid->setColumnMinimumWidth(colVorher, vorherWidth + 4);
        grid->setColumnMinimumWidth(colBestanden, plain.horizontalAdvance(QStringLiteral("Bestanden")) + 4);
    }

    // -- buttons: copy on the left, then cancel and save
    btnCopy = new TWrapButton(QStringLiteral("&Vorherige Messung übernehmen"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setAutoDefault(true);
    buttonRow()->insertWidget(0, btnCopy);
    for (QPushButton* b : {btnCancel, btnSave})
        b->setMinimumHeight(btnCopy->sizeHint().height());

    // keyboard order: values, date, date buttons, flags, remark, then the buttons
    QList<QWidget*> order{editSchutzleitwiderstand, editIsolationspruefung, editErsatzableitstrom, editDifferenzstrom,
                          editBeruehrungstrom, cbVerfahren, cbPruefspannung, editPruefdatum, spinPruefdatum, chkSichtpruefung,
                          chkSchutzleitwiderstand,
                          chkIsolationspruefung, chkErsatzableitstrom, chkDifferenzstrom, chkBeruehrungstrom,
                          chkFunktionspruefung, DBMemo1, btnCopy, btnCancel, btnSave};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(btnCopy, &QPushButton::clicked, this, &TfrmMessung::btnCopyClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmMessung::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmMessung::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TfrmMessung::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TfrmMessung::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TfrmMessung::SpeedButton5Click);
    connect(spinPruefdatum, &TSpinButton::upClick, this, &TfrmMessung::spinPruefdatumUpClick);
    connect(spinPruefdatum, &TSpinButton::downClick, this, &TfrmMessung::spinPruefdatumDownClick);

    setMinimumSize(QSize(580, 445).expandedTo(layout()->minimumSize()));
    resize(minimumSize());

    if (frmDM) {
        setRecordSource(frmDM->dsrcPruefschritte);
        for (DBText* t : {txtBezeichnung, txtNummer, txtSchutzklasse, txtOrt, DBText10})
            t->setDataSource(frmDM->dsrcPrueflinge);
        for (DBText* t : {vorherSichtpruefung, vorherSchutzleitwiderstand, vorherIsolationspruefung, vorherErsatzableitstrom,
                          vorherDifferenzstrom, vorherBeruehrungstrom, vorherFunktionspruefung, vorherPruefdatum})
            t->setDataSource(frmDM->dsrcPruefschrittVorher);
        for (DBEdit* e : {editSchutzleitwiderstand, editIsolationspruefung, editErsatzableitstrom, editDifferenzstrom,
                          editBeruehrungstrom, editPruefdatum})
            e->setDataSource(frmDM->dsrcPruefschritte);
        for (DBText* t : m_zeichen)
            t->setDataSource(frmDM->dsrcPruefschritte);
        for (DBCheckBox* c : {chkSichtpruefung, chkSchutzleitwiderstand, chkIsolationspruefung, chkErsatzableitstrom,
                              chkDifferenzstrom, chkBeruehrungstrom, chkFunktionspruefung})
            c->setDataSource(frmDM->dsrcPruefschritte);
        DBText9->setDataSource(frmDM->dsrcPruefschritte);
        DBMemo1->setDataSource(frmDM->dsrcPruefschritte);
        for (DBListCombo* c : {cbVerfahren, cbPruefspannung})
            c->setDataSource(frmDM->dsrcPruefschritte);
        frmDM->setFrmMessung(this);
    }
    setGrenzwerte();
}

TfrmMessung::~TfrmMessung()
{
    if (frmDM && frmDM->frmMessung == this)
        frmDM->setFrmMessung(nullptr);
    if (::frmMessung == this)
        ::frmMessung = nullptr;
}

void TfrmMessung::showEvent(QShowEvent* event)
{
    TRecordWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmMessung::FormShow()
{
    editSchutzleitwiderstand->setFocus();
    setGrenzwerte();
}

void TfrmMessung::setGrenzwerte()
{
    // Each row shows the limit its value is judged by for the item as it is now, and
    // nothing where no limit applies to the item's class.
    const bool item = frmDM && frmDM->dsetPrueflinge->isActive() && !frmDM->dsetPrueflinge->isEmpty();
    const PrueflingDaten p = item ? frmDM->aktuellerPruefling() : PrueflingDaten{};
    QLabel* const labels[kMesswerte] = {nullptr, Label18, Label19, Label20, Label21};
    for (const MesswertInfo& m : messwerte()) {
        const TRecGrenzwert g = frmDM ? frmDM->GetGrenzwert(int(m.id)) : TRecGrenzwert{};
        const std::optional<double> limit = item ? grenzeFuer(m.id, p, g) : std::nullopt;
        if (m.id == Messwert::Schutzleiter) {
            // the item's own limit, read from its record; where today's standards judge by
            // the cord's cross-section or an own limit, that one
            const bool eigen = !limit || *limit == p.grenzwert0;
            Label17_1->setText(eigen ? g.Bez1 : TGrenzwerte::displayText(g.Bez1, *limit, g.Bez2));
            Label17_2->setText(g.Bez2);
            Label17_1->setVisible(limit.has_value());
            for (QWidget* w : {static_cast<QWidget*>(DBText10), static_cast<QWidget*>(Label17_2)})
                w->setVisible(limit.has_value() && eigen);
            continue;
        }
        labels[int(m.id)]->setText(limit ? TGrenzwerte::displayText(g.Bez1, *limit, g.Bez2) : QString());
    }
}

bool TfrmMessung::isWindowVisible() const
{
    return isVisible();
}

void TfrmMessung::showWindow()
{
    showPruefung();
    showInFront();
}

void TfrmMessung::closeWindow()
{
    // nothing is being edited any more, so there is nothing to ask
    if (isVisible())
        hide();
}

void TfrmMessung::showPruefung()
{
    QString text;
    if (frmDM && frmDM->dsetPruefschritte->isActive() && !frmDM->dsetPruefschritte->isEmpty()) {
        const ds::Field& f = frmDM->dsetPruefschritte->fieldByName(QStringLiteral("PRUEFUNGEN_ID"));
        if (!f.isNull())
            text = frmDM->pruefungTitel(int(f.asInteger()));
    }
    txtPruefung->setText(text);
}

void TfrmMessung::setVergleichTitel(const QString& text)
{
    Label9->setText(text);
}

void TfrmMessung::copyVorherigeMessung()
{
    if (!frmDM)
        return;
    ds::DataSet* d = frmDM->dsetPruefschritte;
    ds::DataSet* vorher = frmDM->dsrcPruefschrittVorher->dataSet();
    // what is typed but not yet in the record counts as entered
    ctl::commitPendingInput(d);
    const bool hatVorher = vorher && vorher->isActive() && !vorher->isEmpty();
    if (hatVorher) {
        for (const MesswertInfo& m : messwerte()) {
            const ds::Field& alt = vorher->fieldByName(lit(m.spalte));
            ds::Field& neu = d->fieldByName(lit(m.spalte));
            if (!alt.isNull() && neu.isNull()) {
                neu.setValue(alt.value());
                // a bound stays a bound
                d->fieldByName(lit(m.zeichen)).setValue(vorher->fieldByName(lit(m.zeichen)).value());
            }
        }
    }
    ds::DataSet* bemVorher = frmDM->dsetPruefschrittVorher;
    if (bemVorher->isActive() && !bemVorher->isEmpty()) {
        const QString alt = bemVorher->fieldByName(QStringLiteral("BEMERKUNG")).asString();
        ds::Field& neu = d->fieldByName(QStringLiteral("BEMERKUNG"));
        if (!alt.isEmpty() && neu.asString().isEmpty())
            neu.setAsString(alt);
    }
}

void TfrmMessung::btnCopyClick()
{
    runGuarded(this, [this] { copyVorherigeMessung(); });
}

void TfrmMessung::clearValue(const char* field)
{
    if (!frmDM)
        return;
    ds::Field& f = frmDM->dsetPruefschritte->fieldByName(lit(field));
    runGuarded(this, [&f] { f.clear(); });
}

void TfrmMessung::SpeedButton1Click()
{
    clearValue("SCHUTZLEITWIDERSTAND");
}

void TfrmMessung::SpeedButton2Click()
{
    clearValue("ISOLATIONSPRUEFUNG");
}

void TfrmMessung::SpeedButton3Click()
{
    clearValue("ERSATZABLEITSTROM");
}

void TfrmMessung::SpeedButton4Click()
{
    clearValue("DIFFERENZSTROM");
}

void TfrmMessung::SpeedButton5Click()
{
    clearValue("BERUEHRUNGSTROM");
}

void TfrmMessung::shiftPruefdatum(int days)
{
    if (!frmDM)
        return;
    runGuarded(this, [this, days] {
        // a date typed but not yet taken is what the buttons count from
        editPruefdatum->commitPending();
        ds::Field& f = frmDM->dsetPruefschritte->fieldByName(QStringLiteral("PRUEFDATUM"));
        const QDateTime dt = f.isNull() ? QDateTime() : f.asDateTime();
        if (dt.isValid())
            f.setAsDateTime(dt.addDays(days));
        else
            f.clear(); // nothing to count from; still refused outside editing
    });
}

void TfrmMessung::spinPruefdatumUpClick()
{
    shiftPruefdatum(1);
}

void TfrmMessung::spinPruefdatumDownClick()
{
    shiftPruefdatum(-1);
}
