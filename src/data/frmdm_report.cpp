// Inspection statistics and report data: the counts beside the test item list, the rows of
// the printed protocols with their computed texts, the result filter and the limit rows.
#include "data/dataset/formats.h"
#include "data/bewertung.h"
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

QString str(const char* s)
{
    return QString::fromLatin1(s);
}

fb::Value valueOf(const DataSet& d, const char* name)
{
    return d.fieldByName(str(name)).value();
}

// "%0.2f" with the decimal comma.
QString twoPlaces(double v)
{
    return ds::formatFixed(v, 0, 2);
}

// The bound marks of the values: read beside the view, which stays as it is.
QString markColumns()
{
    QString c;
    for (const MesswertInfo& m : messwerte())
        c += QStringLiteral(", z.") + QString::fromLatin1(m.zeichen);
    return c;
}

// What judging needs beyond the view's columns: the item's cord and heating, the
// inspection's rules; read beside the view as well.
const char* const kExtraColumns = ", i.QUERSCHNITT AS PRUEFLING_QUERSCHNITT, i.HEIZLEISTUNG AS PRUEFLING_HEIZLEISTUNG"
                                  ", i.EIGENE_GRENZE_FUER AS PRUEFLING_EIGENE_GRENZE_FUER"
                                  ", i.EIGENE_GRENZE AS PRUEFLING_EIGENE_GRENZE"
                                  ", i.EIGENE_GRENZE_GRUND AS PRUEFLING_EIGENE_GRENZE_GRUND"
                                  ", u.PRUEFGRUNDLAGE AS PRUEFUNG_PRUEFGRUNDLAGE, u.PRUEFANLASS AS PRUEFUNG_PRUEFANLASS"
                                  ", u.KALIBRIERUNG_BIS AS PRUEFUNG_KALIBRIERUNG_BIS"
                                  ", z.SCHUTZLEITERSTROM_VERFAHREN, z.ISOLATION_PRUEFSPANNUNG";
const char* const kExtraJoins = " LEFT JOIN PRUEFLINGE i ON i.ID = p.PRUEFLING_ID LEFT JOIN PRUEFUNGEN u ON u.ID = p.PRUEFUNG_ID ";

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
    dsetPrueflingeBestanden->setSelectSQL((QStringList{gemessen} + statistikBestandenBedingungen()).join(QLatin1Char('\n')));
    dsrcPrueflingeBestanden = new DataSource(dsetPrueflingeBestanden, this);

    // -- report rows: one measurement, or every measurement of an inspection
    QStringList columns;
    for (const ReportColumn& c : kReportColumns)
        columns << QStringLiteral("p.") + str(c.name);
    const QString reportSelect = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + markColumns() + str(kExtraColumns)
        + QStringLiteral(" FROM pruefprotokoll p LEFT JOIN PRUEFSCHRITTE z"
                         " ON z.PRUEFLINGE_ID = p.PRUEFLING_ID AND z.PRUEFUNGEN_ID = p.PRUEFUNG_ID")
        + str(kExtraJoins);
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
        for (const MesswertInfo& m : messwerte())
            d.addField(str(m.zeichen), FieldType::Text).setSize(1);
        d.addField(QStringLiteral("PRUEFLING_QUERSCHNITT"), FieldType::Decimal).setScale(4).setDisplayFormat(str(kNumber));
        d.addField(QStringLiteral("PRUEFLING_HEIZLEISTUNG"), FieldType::Decimal).setScale(4).setDisplayFormat(QStringLiteral("#,##0.0#"));
        d.addField(QStringLiteral("PRUEFLING_EIGENE_GRENZE_FUER"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("PRUEFLING_EIGENE_GRENZE"), FieldType::Decimal).setScale(4).setDisplayFormat(str(kNumber));
        d.addField(QStringLiteral("PRUEFLING_EIGENE_GRENZE_GRUND"), FieldType::Text).setSize(200);
        d.addField(QStringLiteral("PRUEFUNG_PRUEFGRUNDLAGE"), FieldType::Text).setSize(60);
        d.addField(QStringLiteral("PRUEFUNG_PRUEFANLASS"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("PRUEFUNG_KALIBRIERUNG_BIS"), FieldType::DateTime).setDisplayFormat(str(kDate));
        d.addField(str(kVerfahrenSpalte), FieldType::Text).setSize(20);
        d.addField(str(kPruefspannungSpalte), FieldType::Integer);
        // the rules and the reason of the test, the instrument's next calibration: printed only
        // where the inspection names them, so older protocols print as they always did
        d.addCalcField(QStringLiteral("PruefgrundlageZeile"), FieldType::Text).setSize(160);
        d.addCalcField(QStringLiteral("KalibrierungZeile"), FieldType::Text).setSize(60);
        d.addCalcField(QStringLiteral("EigenerGrenzwertHinweis"), FieldType::Text).setSize(300);
        // the captions of the two rows, naming method and voltage where they were recorded
        d.addCalcField(QStringLiteral("TitelIsolation"), FieldType::Text).setSize(40);
        d.addCalcField(QStringLiteral("TitelSchutzleiterstrom"), FieldType::Text).setSize(40);
        d.addCalcField(QStringLiteral("PruefungBestanden"), FieldType::Text).setSize(40);
        d.addCalcField(QStringLiteral("Ergebnis"), FieldType::Text).setSize(20);
        for (int i = 0; i < 5; ++i)
            d.addCalcField(QStringLiteral("Bez%1").arg(i), FieldType::Text).setSize(10);
        d.addCalcField(QStringLiteral("Pruefling_Laenge_Anzeige"), FieldType::Text).setSize(20);
        d.addCalcField(QStringLiteral("Pruefberichtsnummer"), FieldType::Text).setSize(20);
        for (int i = 1; i <= 5; ++i)
            d.addCalcField(QStringLiteral("Grenzwert%1").arg(i), FieldType::Text).setSize(i == 2 ? grenzwert2Width : 20);
        d.addCalcField(QStringLiteral("Pruefling_Grenzwert3"), FieldType::Decimal).setScale(4).setDisplayFormat(str(kNumber));
        // the next test: none for a failed item, which may be used only after repair
        d.addCalcField(QStringLiteral("NaechstePruefung"), FieldType::Text).setSize(40);
        d.addCalcField(QStringLiteral("Verwendungshinweis"), FieldType::Text).setSize(120);
        d.onCalcFields = [this](DataSet& x) { dsetReportCalcFields(x); };
    };

    dsetReportEinzel = new DataSet(QStringLiteral("dsetReportEinzel"), &Database, &Transaction, this);
    dsetReportEinzel->setSelectSQL(reportSelect + QStringLiteral("WHERE p.PRUEFUNG_ID =:PRUEFUNG_ID AND p.PRUEFLING_ID =:PRUEFLING_ID"));
    setupReport(*dsetReportEinzel, 30);

    dsetReportGesamt = new DataSet(QStringLiteral("dsetReportGesamt"), &Database, &Transaction, this);
    dsetReportGesamt->setSelectSQL(reportSelect + QStringLiteral("WHERE p.PRUEFUNG_ID =:PRUEFUNG_ID ORDER BY p.PRUEFLING_NUMMER"));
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

    // 1. verdict, and the next test only for a passed item
    const bool passed = calcPruefungBestanden(d);
    if (passed) {
        setText(d, "PruefungBestanden", QStringLiteral("Die Prüfung wurde bestanden"));
        setText(d, "Ergebnis", QStringLiteral("Keine Mängel"));
        setText(d, "NaechstePruefung", d.fieldByName(QStringLiteral("PRUEFDATUM_NEXT")).displayText());
    } else {
        setText(d, "PruefungBestanden", QStringLiteral("Die Prüfung wurde nicht bestanden"));
        setText(d, "Ergebnis", QStringLiteral("Defekt"));
        setText(d, "NaechstePruefung", QStringLiteral("nach Instandsetzung"));
        setText(d, "Verwendungshinweis",
                QStringLiteral("Das Gerät darf erst nach Instandsetzung und einer neuen, bestandenen Prüfung wieder benutzt werden."));
    }

    // 2. units only for values that were measured
    for (const MesswertInfo& m : messwerte())
        if (!valueOf(d, m.spalte).isNull())
            d.fieldByName(str(m.bezFeld)).setValue(fb::Value(GetGrenzwert(int(m.id)).Bez2));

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

    // 5. rules, reason for the test and the instrument's calibration
    const PrueflingDaten p = prueflingDatenDerZeile(d);
    const QString anlass = valueOf(d, "PRUEFUNG_PRUEFANLASS").toString().trimmed();
    if (p.grundlage == Pruefgrundlage::En2021 || !anlass.isEmpty()) {
        QString zeile = QStringLiteral("Prüfgrundlage: ") + pruefgrundlageText(p.grundlage);
        if (!anlass.isEmpty())
            zeile += QStringLiteral(" · Prüfanlass: ") + anlass;
        setText(d, "PruefgrundlageZeile", zeile);
    }
    const ds::Field& kalibrierung = d.fieldByName(QStringLiteral("PRUEFUNG_KALIBRIERUNG_BIS"));
    if (!kalibrierung.isNull())
        setText(d, "KalibrierungZeile", QStringLiteral("Nächste Kalibrierung des Prüfgeräts: ") + kalibrierung.displayText());

    const fb::Value spannung = valueOf(d, kPruefspannungSpalte);
    setText(d, "TitelIsolation",
            QStringLiteral("Isolationswiderstand") + (spannung.isNull() ? QString() : QStringLiteral(" %1 V").arg(spannung.toInt())));
    const QString verfahren = valueOf(d, kVerfahrenSpalte).toString();
    setText(d, "TitelSchutzleiterstrom",
            verfahren == QLatin1String("direkt")           ? QStringLiteral("Schutzleiterstrom, direkt")
            : verfahren == QLatin1String("Differenzstrom") ? QStringLiteral("Schutzleiterstrom, Differenz")
                                                            : QStringLiteral("Ersatzableitstrom"));

    std::array<TRecGrenzwert, kMesswerte> limits;
    for (const MesswertInfo& m : messwerte())
        limits[size_t(m.id)] = GetGrenzwert(int(m.id));
    setText(d, "EigenerGrenzwertHinweis", eigeneGrenzeHinweis(p, limits));

    // 6. the limit each value is judged by for the item's class; none where no limit applies
    const Klasse klasse = klasseVon(p.schutzklasse);
    for (const MesswertInfo& m : messwerte()) {
        const TRecGrenzwert e = GetGrenzwert(int(m.id));
        QString text = grenzeText(m.id, p, e);
        if (m.id == Messwert::Ersatzableit && klasse == Klasse::I)
            text = QStringLiteral("Max ") + twoPlaces(grenzeFuer(m.id, p, e).value_or(e.Wert_I)) + QStringLiteral(" mA");
        if (m.id == Messwert::Ersatzableit && klasse == Klasse::Andere) {
            // printed through the number field with the limit row's texts
            d.fieldByName(QStringLiteral("Pruefling_Grenzwert3")).setAsFloat(e.Wert);
            continue;
        }
        setText(d, m.grenzFeld, text);
    }
}

PrueflingDaten TfrmDM::prueflingDatenDerZeile(const DataSet& d)
{
    return prueflingDaten([&d](const QString& c) { return d.fieldByName(QStringLiteral("PRUEFLING_") + c).value(); },
                          d.fieldByName(QStringLiteral("PRUEFUNG_PRUEFGRUNDLAGE")).value());
}

void TfrmDM::dsetReportGesamtFilterRecord(DataSet& d, bool& Accept)
{
    const int mode = d.tag;
    // The protocol's own verdict decides, so "passed" never lists a protocol that says
    // "Die Prüfung wurde nicht bestanden", whatever the item's class.
    if (mode == 1)
        Accept = calcPruefungBestanden(d);
    else if (mode == 2)
        Accept = !calcPruefungBestanden(d);
    else
        Accept = true;
}
