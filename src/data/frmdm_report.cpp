// Inspection statistics and report data: the counts beside the test item list, the rows of
// the printed protocols with their computed texts, the result filter and the limit rows.
#include "data/dataset/formats.h"
#include "data/frmdm.h"

#include <cmath>

using ds::DataSet;
using ds::DataSource;
using ds::FieldType;

namespace {

struct ReportColumn {
    const char* name;
    FieldType type;
    int size;           // characters of a text, places of a decimal
    const char* format; // display format
};

const char* const kNumber = "#,##0.00";
const char* const kDate = "dd.mm.yyyy";

// The columns of the view pruefprotokoll, in the view's own order.
const ReportColumn kReportColumns[] = {
    {"KUNDE_ID", FieldType::Integer, 0, ""},
    {"KUNDE_NAME", FieldType::Text, 60, ""},
    {"KUNDE_NAME2", FieldType::Text, 60, ""},
    {"KUNDE_ZUSATZ", FieldType::Text, 60, ""},
    {"STRASSE", FieldType::Text, 60, ""},
    {"KUNDE_PLZORT", FieldType::Text, 61, ""},
    {"OBJEKT_ID", FieldType::Integer, 0, ""},
    {"OBJEKT_NAME", FieldType::Text, 60, ""},
    {"OBJEKT_NAME2", FieldType::Text, 60, ""},
    {"OBJEKT_ZUSATZ", FieldType::Text, 60, ""},
    {"OBJEKT_STRASSE", FieldType::Text, 60, ""},
    {"OBJEKT_PLZORT", FieldType::Text, 61, ""},
    {"PRUEFUNG_ID", FieldType::Integer, 0, ""},
    {"PRUEFUNG_BEZEICHNUNG", FieldType::Text, 50, ""},
    {"PRUEFUNG_DATUM", FieldType::DateTime, 0, kDate},
    {"PRUEFUNG_NEXTDATUM", FieldType::DateTime, 0, kDate},
    {"PRUEFUNG_PRUEFER", FieldType::Text, 50, ""},
    {"PRUEFUNG_SERIENNUMMER", FieldType::Text, 50, ""},
    {"PRUEFUNG_PRUEFGERAET", FieldType::Text, 60, ""},
    {"PRUEFLING_ID", FieldType::Integer, 0, ""},
    {"PRUEFLING_BEZEICHNUNG", FieldType::Text, 50, ""},
    {"PRUEFLING_NUMMER", FieldType::Decimal, 0, ""},
    {"PRUEFLING_SCHUTZKLASSE", FieldType::Text, 10, ""},
    {"PRUEFLING_ORT", FieldType::Text, 50, ""},
    {"PRUEFLING_PRUEFINTERVAL", FieldType::Integer, 0, ""},
    {"PRUEFDATUM", FieldType::DateTime, 0, kDate},
    {"PRUEFDATUM_NEXT", FieldType::DateTime, 0, kDate},
    {"SICHTPRUEFUNG_BESTANDEN", FieldType::Boolean, 0, ""},
    {"SCHUTZLEITWIDERSTAND", FieldType::Decimal, 4, kNumber},
    {"SCHUTZLEITWIDERSTAND_BESTANDEN", FieldType::Boolean, 0, ""},
    {"ISOLATIONSPRUEFUNG", FieldType::Decimal, 4, kNumber},
    {"ISOLATIONSPRUEFUNG_BESTANDEN", FieldType::Boolean, 0, ""},
    {"ERSATZABLEITSTROM", FieldType::Decimal, 4, kNumber},
    {"ERSATZABLEITSTROM_BESTANDEN", FieldType::Boolean, 0, ""},
    {"DIFFERENZSTROM", FieldType::Decimal, 4, kNumber},
    {"DIFFERENZSTROM_BESTANDEN", FieldType::Boolean, 0, ""},
    {"BERUEHRUNGSTROM", FieldType::Decimal, 4, kNumber},
    {"BERUEHRUNGSTROM_BESTANDEN", FieldType::Boolean, 0, ""},
    {"FUNKTIONSPRUEFUNG_BESTANDEN", FieldType::Boolean, 0, ""},
    {"BEMERKUNG", FieldType::Memo, 0, ""},
    {"PRUEFLING_GRENZWERT0", FieldType::Decimal, 4, kNumber},
    {"PRUEFLING_SERIENNR", FieldType::Text, 80, ""},
    {"PRUEFLING_HERSTELLER", FieldType::Text, 80, ""},
    {"PRUEFLING_BEMERKUNG", FieldType::Text, 80, ""},
    {"PRUEFLING_VARIABEL", FieldType::Boolean, 0, ""},
    {"PRUEFLING_LAENGE", FieldType::Decimal, 4, "#,##0.0"},
};

// The five measured checks, in the order the verdict takes them.
const char* const kValueFlags[] = {
    "SCHUTZLEITWIDERSTAND_BESTANDEN", "ISOLATIONSPRUEFUNG_BESTANDEN", "ERSATZABLEITSTROM_BESTANDEN",
    "DIFFERENZSTROM_BESTANDEN", "BERUEHRUNGSTROM_BESTANDEN",
};

QString str(const char* s)
{
    return QString::fromLatin1(s);
}

fb::Value valueOf(const DataSet& d, const char* name)
{
    return d.fieldByName(str(name)).value();
}

// NULL counts as not passed.
bool isTrue(const fb::Value& v)
{
    return !v.isNull() && v.toInt64() != 0;
}

// The overall pass rule of a measurement: visual and functional check passed, every
// judged value passed; a value without a judgement does not count.
bool reportVerdict(const DataSet& d)
{
    bool passed = isTrue(valueOf(d, "SICHTPRUEFUNG_BESTANDEN"));
    for (const char* flag : kValueFlags) {
        const fb::Value v = valueOf(d, flag);
        if (!v.isNull())
            passed = passed && v.toInt64() != 0;
    }
    return passed && isTrue(valueOf(d, "FUNKTIONSPRUEFUNG_BESTANDEN"));
}

// "%0.2f" with the decimal comma.
QString twoPlaces(double v)
{
    return ds::formatFixed(v, 0, 2);
}

QString limitText(const TRecGrenzwert& e, double v)
{
    return e.Bez1 + QLatin1Char(' ') + twoPlaces(v) + QLatin1Char(' ') + e.Bez2;
}

void setText(DataSet& d, const char* field, const QString& text)
{
    d.fieldByName(str(field)).setValue(fb::Value(text));
}

} // namespace

void TfrmDM::createReportDataSets()
{
    // -- "only open items": the test item list asks the status of the chosen inspection.
    // The filter stays on; with the option off (or no inspection) it passes every item.
    dsetPrueflinge->onFilterRecord = [this](DataSet& d) {
        return !FNurOffene || !FPrueflingStatus->pruefungId()
            || FPrueflingStatus->status(int(d.fieldByName(QStringLiteral("ID")).asInteger())) == TPrueflingStatus::Offen;
    };
    dsetPrueflinge->setFiltered(true);
    // read while the list is open only when the inspection moved without the object, or
    // after a save or delete, which runs inside the data set: applied from the event loop
    connect(FPrueflingStatus, &TPrueflingStatus::changed, this, [this] {
        if (FNurOffene)
            scheduleRefilter();
    });

    // -- test items of the chosen object; reread whenever the object moves
    dsetAnzahlPrueflinge = new DataSet(QStringLiteral("dsetAnzahlPrueflinge"), &Database, &Transaction, this);
    dsetAnzahlPrueflinge->setSelectSQL(QStringLiteral("SELECT COUNT(ID) FROM PRUEFLINGE WHERE OBJEKTE_ID =:ID"));
    dsetAnzahlPrueflinge->setMasterSource(dsrcObjekte);
    dsrcAnzahlPrueflinge = new DataSource(dsetAnzahlPrueflinge, this);

    // -- measurements of the chosen inspection and the derived counts
    const QString gemessen = QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID =:ID");
    dsetPrueflingeGemessen = new DataSet(QStringLiteral("dsetPrueflingeGemessen"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetPrueflingeGemessen;
        d.setSelectSQL(gemessen);
        d.addField(QStringLiteral("COUNT"), FieldType::Integer);
        d.addCalcField(QStringLiteral("Bestanden"), FieldType::Integer);
        d.addCalcField(QStringLiteral("Fehlerhaft"), FieldType::Integer);
        d.addCalcField(QStringLiteral("Fehlerquote"), FieldType::Float).setSinglePrecision(true).setDisplayFormat(QStringLiteral("0.0%"));
        d.onCalcFields = [this](DataSet& x) { dsetPrueflingeGemessenCalcFields(x); };
    }
    dsrcPrueflingeGemessen = new DataSource(dsetPrueflingeGemessen, this);

    // A NULL flag counts as passed here, the visual and functional checks included.
    dsetPrueflingeBestanden = new DataSet(QStringLiteral("dsetPrueflingeBestanden"), &Database, &Transaction, this);
    dsetPrueflingeBestanden->setSelectSQL(QStringList{
        gemessen,
        QStringLiteral("AND IIF(SICHTPRUEFUNG_BESTANDEN IS NULL, 1 , SICHTPRUEFUNG_BESTANDEN) = 1"),
        QStringLiteral("AND IIF(SCHUTZLEITWIDERSTAND_BESTANDEN IS NULL, 1, SCHUTZLEITWIDERSTAND_BESTANDEN) = 1"),
        QStringLiteral("AND IIF(ISOLATIONSPRUEFUNG_BESTANDEN IS NULL, 1, ISOLATIONSPRUEFUNG_BESTANDEN) = 1"),
        QStringLiteral("AND IIF(ERSATZABLEITSTROM_BESTANDEN IS NULL, 1, ERSATZABLEITSTROM_BESTANDEN) = 1"),
        QStringLiteral("AND IIF(DIFFERENZSTROM_BESTANDEN IS NULL, 1, DIFFERENZSTROM_BESTANDEN) = 1"),
        QStringLiteral("AND IIF(BERUEHRUNGSTROM_BESTANDEN IS NULL, 1, BERUEHRUNGSTROM_BESTANDEN) = 1"),
        QStringLiteral("AND IIF(FUNKTIONSPRUEFUNG_BESTANDEN IS NULL, 1, FUNKTIONSPRUEFUNG_BESTANDEN) = 1"),
    }.join(QLatin1Char('\n')));
    dsrcPrueflingeBestanden = new DataSource(dsetPrueflingeBestanden, this);

    // -- report rows: one measurement, or every measurement of an inspection
    QStringList columns;
    for (const ReportColumn& c : kReportColumns)
        columns << str(c.name);
    const QString reportSelect = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM pruefprotokoll ");
    auto setupReport = [&](DataSet& d, int grenzwert2Width) {
        for (const ReportColumn& c : kReportColumns) {
            ds::Field& f = d.addField(str(c.name), c.type).setDisplayFormat(str(c.format));
            if (c.type == FieldType::Text)
                f.setSize(c.size);
            else if (c.type == FieldType::Decimal)
                f.setScale(c.size);
            else if (c.type == FieldType::Boolean && str(c.name).endsWith(QLatin1String("_BESTANDEN")))
                f.setBoolTexts(QStringLiteral("Ja"), QStringLiteral("Nein"));
        }
        d.addCalcField(QStringLiteral("PruefungBestanden"), FieldType::Text).setSize(40);
        d.addCalcField(QStringLiteral("Ergebnis"), FieldType::Text).setSize(20);
        for (int i = 0; i < 5; ++i)
            d.addCalcField(QStringLiteral("Bez%1").arg(i), FieldType::Text).setSize(10);
        d.addCalcField(QStringLiteral("Pruefling_Laenge_Anzeige"), FieldType::Text).setSize(20);
        d.addCalcField(QStringLiteral("Pruefberichtsnummer"), FieldType::Text).setSize(20);
        for (int i = 1; i <= 5; ++i)
            d.addCalcField(QStringLiteral("Grenzwert%1").arg(i), FieldType::Text).setSize(i == 2 ? grenzwert2Width : 20);
        d.addCalcField(QStringLiteral("Pruefling_Grenzwert3"), FieldType::Decimal).setScale(4).setDisplayFormat(str(kNumber));
        d.onCalcFields = [this](DataSet& x) { dsetReportCalcFields(x); };
    };

    dsetReportEinzel = new DataSet(QStringLiteral("dsetReportEinzel"), &Database, &Transaction, this);
    dsetReportEinzel->setSelectSQL(reportSelect + QStringLiteral("WHERE PRUEFUNG_ID =:PRUEFUNG_ID AND PRUEFLING_ID =:PRUEFLING_ID"));
    setupReport(*dsetReportEinzel, 30);

    dsetReportGesamt = new DataSet(QStringLiteral("dsetReportGesamt"), &Database, &Transaction, this);
    dsetReportGesamt->setSelectSQL(reportSelect + QStringLiteral("WHERE PRUEFUNG_ID =:PRUEFUNG_ID ORDER BY PRUEFLING_NUMMER"));
    setupReport(*dsetReportGesamt, 20);
    dsetReportGesamt->onFilterRecord = [this](DataSet& x) {
        bool accept = true;
        dsetReportGesamtFilterRecord(x, accept);
        return accept;
    };

    // -- one limit row each
    DataSet** limits[] = {&dsetGrenzwert1, &dsetGrenzwert2, &dsetGrenzwert3, &dsetGrenzwert4, &dsetGrenzwert5};
    for (int k = 0; k < 5; ++k) {
        DataSet* d = new DataSet(QStringLiteral("dsetGrenzwert%1").arg(k + 1), &Database, &Transaction, this);
        const bool withWertI = k == 2;
        d->setSelectSQL(QStringLiteral("SELECT ID, BEZEICHNUNG, BEZ1, WERT, BEZ2%1 FROM GRENZWERTE WHERE ID = %2")
                            .arg(withWertI ? QStringLiteral(", WERT_I") : QString())
                            .arg(k));
        d->addField(QStringLiteral("ID"), FieldType::Integer);
        d->addField(QStringLiteral("BEZEICHNUNG"), FieldType::Text).setSize(50);
        d->addField(QStringLiteral("BEZ1"), FieldType::Text).setSize(20);
        d->addField(QStringLiteral("WERT"), FieldType::Decimal).setScale(4).setDisplayFormat(str(kNumber));
        d->addField(QStringLiteral("BEZ2"), FieldType::Text).setSize(20);
        if (withWertI)
            d->addField(QStringLiteral("WERT_I"), FieldType::Decimal).setScale(4).setDisplayFormat(QStringLiteral("#,##0.0000"));
        *limits[k] = d;
    }
    dsrcGrenzwert1 = new DataSource(dsetGrenzwert1, this);
}

void TfrmDM::openReportDataSets()
{
    dsetGrenzwert1->open();
}

void TfrmDM::openGrenzwertDataSets()
{
    for (DataSet* d : {dsetGrenzwert1, dsetGrenzwert2, dsetGrenzwert3, dsetGrenzwert4, dsetGrenzwert5})
        d->open();
}

void TfrmDM::refreshPrueflingeGemessen(std::optional<int> pruefungId)
{
    dsetPrueflingeGemessen->close();
    dsetPrueflingeBestanden->close();
    FPrueflingStatus->read(&Database, &Transaction, pruefungId);
    if (!pruefungId)
        return;
    dsetPrueflingeGemessen->setParam(0, fb::Value(*pruefungId));
    dsetPrueflingeBestanden->setParam(0, fb::Value(*pruefungId));
    dsetPrueflingeGemessen->open();
    dsetPrueflingeBestanden->open();
}

void TfrmDM::setNurOffene(bool on)
{
    if (on == FNurOffene)
        return;
    FNurOffene = on;
    applyRefilter();
}

void TfrmDM::scheduleRefilter()
{
    QMetaObject::invokeMethod(this, [this] { applyRefilter(); }, Qt::QueuedConnection);
}

void TfrmDM::applyRefilter()
{
    FRefilterPending = false;
    if (!dsetPrueflinge->isActive())
        return;
    // moving the list would save an item or a measurement in the middle of its input
    if (dsetPrueflinge->isEditing() || dsetPruefschritte->isEditing()) {
        FRefilterPending = true;
        return;
    }
    dsetPrueflinge->refilter();
}

void TfrmDM::dsetPrueflingeGemessenCalcFields(DataSet& d)
{
    // The passed count is read with the same inspection each time the total is read.
    dsetPrueflingeBestanden->close();
    dsetPrueflingeBestanden->setParam(0, d.param(0));
    dsetPrueflingeBestanden->open();

    const qint64 m = d.field(0).asInteger();
    const qint64 p = dsetPrueflingeBestanden->isEmpty() ? 0 : dsetPrueflingeBestanden->field(0).asInteger();
    d.fieldByName(QStringLiteral("Bestanden")).setAsInteger(p);

    float rate = 0;
    if (m > 0) {
        // division first, then held in single precision; a result that is no number is 0
        const double r = (100.0 / double(m)) * double(m - p);
        rate = std::isfinite(r) ? float(r) : 0.0f;
    }
    d.fieldByName(QStringLiteral("Fehlerhaft")).setAsInteger(m - p);
    d.fieldByName(QStringLiteral("Fehlerquote")).setAsFloat(double(rate));
}

void TfrmDM::dsetReportCalcFields(DataSet& d)
{
    // Our rows are computed when they are read, so the limit rows whose units they show
    // must be open by then, whichever order the caller opens things in.
    if (Database.isOpen())
        for (DataSet* g : {dsetGrenzwert1, dsetGrenzwert2, dsetGrenzwert3, dsetGrenzwert4, dsetGrenzwert5})
            if (!g->isActive())
                g->open();

    // 1. verdict
    if (reportVerdict(d)) {
        setText(d, "PruefungBestanden", QStringLiteral("Die Prüfung wurde bestanden"));
        setText(d, "Ergebnis", QStringLiteral("Keine Mängel"));
    } else {
        setText(d, "PruefungBestanden", QStringLiteral("Die Prüfung wurde nicht bestanden"));
        setText(d, "Ergebnis", QStringLiteral("Defekt"));
    }

    // 2. units only for values that were measured
    const struct {
        const char* value;
        const char* label;
        DataSet* limit;
    } units[] = {
        {"SCHUTZLEITWIDERSTAND", "Bez0", dsetGrenzwert1},
        {"ISOLATIONSPRUEFUNG", "Bez1", dsetGrenzwert2},
        {"ERSATZABLEITSTROM", "Bez2", dsetGrenzwert3},
        {"DIFFERENZSTROM", "Bez3", dsetGrenzwert4},
        {"BERUEHRUNGSTROM", "Bez4", dsetGrenzwert5},
    };
    for (const auto& u : units)
        if (!valueOf(d, u.value).isNull())
            d.fieldByName(str(u.label)).setValue(u.limit->fieldByName(QStringLiteral("BEZ2")).value());

    // 3. cable length, only for items flagged as having a long cable
    const ds::Field& laenge = d.fieldByName(QStringLiteral("PRUEFLING_LAENGE"));
    if (valueOf(d, "PRUEFLING_VARIABEL").toInt64() == 1 && !laenge.isNull())
        setText(d, "Pruefling_Laenge_Anzeige",
                QStringLiteral("Leitungslänge ") + laenge.asDecimal().toPlainString(QLatin1Char(',')) + QStringLiteral(" m"));

    // 4. report number: item number and inspection
    const ds::Field& nummer = d.fieldByName(QStringLiteral("PRUEFLING_NUMMER"));
    setText(d, "Pruefberichtsnummer",
            (nummer.isNull() ? QString() : nummer.asDecimal().toPlainString()) + QLatin1Char('-')
                + QString::number(d.fieldByName(QStringLiteral("PRUEFUNG_ID")).asInteger()));

    // 5. limit texts of the item's protection class, compared exactly
    const QString klasse = valueOf(d, "PRUEFLING_SCHUTZKLASSE").toString();
    const TRecGrenzwert e0 = GetGrenzwert(0), e1 = GetGrenzwert(1), e2 = GetGrenzwert(2), e3 = GetGrenzwert(3), e4 = GetGrenzwert(4);
    if (klasse == QLatin1String("I")) {
        setText(d, "Grenzwert1", limitText(e0, d.fieldByName(QStringLiteral("PRUEFLING_GRENZWERT0")).asDecimal().toDouble()));
        setText(d, "Grenzwert2", limitText(e1, e1.Wert_I));
        setText(d, "Grenzwert3", QStringLiteral("Max ") + twoPlaces(e2.Wert_I) + QStringLiteral(" mA"));
        setText(d, "Grenzwert4", limitText(e3, e3.Wert_I));
        setText(d, "Grenzwert5", limitText(e4, e4.Wert_I));
    } else if (klasse == QLatin1String("II")) {
        setText(d, "Grenzwert2", limitText(e1, e1.Wert_II));
        setText(d, "Grenzwert3", limitText(e2, e2.Wert_II));
        setText(d, "Grenzwert4", limitText(e3, e3.Wert_II));
    } else if (klasse == QLatin1String("III")) {
        setText(d, "Grenzwert2", limitText(e1, e1.Wert_III));
    } else {
        d.fieldByName(QStringLiteral("Pruefling_Grenzwert3")).setAsFloat(e2.Wert);
    }
}

void TfrmDM::dsetReportGesamtFilterRecord(DataSet& d, bool& Accept)
{
    const int mode = d.tag;
    // The protocol's own verdict decides, so "passed" never lists a protocol that says
    // "Die Prüfung wurde nicht bestanden", whatever the item's class.
    if (mode == 1)
        Accept = reportVerdict(d);
    else if (mode == 2)
        Accept = !reportVerdict(d);
    else
        Accept = true;
}
