// Test items, limit values and evaluation, measurement records.
#include "app/core/clock.h"
#include "app/core/dialogs.h"
#include "data/bewertung.h"
#include "data/dataset/refusal.h"
#include "data/frmdm.h"
#include "data/grenzwertlaenge.h"
#include "db/fb/servererrors.h"

#include <QScopedValueRollback>

#include <cmath>

using ds::DataSet;
using ds::DataSource;
using ds::Field;
using ds::FieldType;
using ds::State;

namespace {

QString lit(const char* s)
{
    return QString::fromLatin1(s);
}

// The verdict of a value as a record holds it: the number (or NULL) and its bound mark text.
Urteil urteilMitZeichen(Messwert m, const fb::Value& value, const QString& zeichen, const PrueflingDaten& p, const TRecGrenzwert& g)
{
    return bewerte(m, value.isNull() ? std::nullopt : std::optional<double>(value.toDouble()), zeichen.isEmpty() ? QChar() : zeichen.at(0), p, g);
}

const QStringList& prueflingeColumns()
{
    static const QStringList c = lit("ID,BEZEICHNUNG,NUMMER,SCHUTZKLASSE,ORT,PRUEFINTERVAL,OBJEKTE_ID,GRENZWERT0,"
                                     "SERIENNR,HERSTELLER,BEMERKUNG,VARIABEL,LAENGE,QUERSCHNITT,HEIZLEISTUNG,"
                                     "EIGENE_GRENZE_FUER,EIGENE_GRENZE,EIGENE_GRENZE_GRUND")
                                     .split(QLatin1Char(','));
    return c;
}

const QStringList& pruefschritteColumns()
{
    // each measured value with its flag and bound mark, in the order of the fields below
    static const QStringList c = QStringList{lit("PRUEFLINGE_ID"), lit("PRUEFUNGEN_ID"), lit("PRUEFDATUM"), lit(kSichtFlag)}
                                 + messwertSpalten(true)
                                 + QStringList{lit(kFunktionFlag), lit("BEMERKUNG"), lit(kVerfahrenSpalte), lit(kPruefspannungSpalte)};
    return c;
}

// Inspection interval of a test item, in months.
constexpr int kMinIntervall = 1;
constexpr int kMaxIntervall = 120;

} // namespace

// Protective conductor limit for a cable length: 0,30 Ohm up to 5 m, then 0,10 Ohm per
// further 7,5 m, at most 1,00 Ohm.
fb::Decimal grenzwertFuerLaenge(const fb::Value& laenge)
{
    qint64 hundredths = 30;
    if (!laenge.isNull()) {
        const long double l = laenge.toDouble();
        if (l > 5) {
            const double v = double(((l - 5) / 7.5L) * 0.1L + 0.3L);
            // v * 100 is exact in extended precision (53 + 7 bits); only a double that is
            // exactly half-way between two hundredths goes to the even one
            const long double x = (long double)v * 100;
            const long double lower = std::floor(x);
            long double r;
            if (x - lower == 0.5L)
                r = std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
            else
                r = std::round(x);
            hundredths = r > 100 ? 100 : qint64(r);
        }
    }
    return fb::Decimal(hundredths * 100, 4);
}

void TfrmDM::createPruefDataSets()
{
    // -- test items of the chosen object
    dsetPrueflinge = new DataSet(QStringLiteral("dsetPrueflinge"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetPrueflinge;
        // setPrueflingeSQL adds the object condition and the order before the first open
        d.setSelectSQL(QStringLiteral("SELECT ") + prueflingeColumns().join(QLatin1Char(',')) + QStringLiteral(" FROM PRUEFLINGE"));
        d.setTableStatements(QStringLiteral("PRUEFLINGE"), prueflingeColumns());
        d.setGenerator(QStringLiteral("SEQ_PRUEFLINGE"), QStringLiteral("ID"));
        d.addField(QStringLiteral("ID"), FieldType::Integer);
        d.addField(QStringLiteral("BEZEICHNUNG"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("NUMMER"), FieldType::Decimal).setScale(0);
        d.addField(QStringLiteral("SCHUTZKLASSE"), FieldType::Text).setSize(10);
        d.addField(QStringLiteral("ORT"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("PRUEFINTERVAL"), FieldType::Integer)
            .setOnChange([this](Field& f) { dsetPrueflingePRUEFINTERVALChange(f); });
        d.addField(QStringLiteral("OBJEKTE_ID"), FieldType::Integer);
        d.addField(QStringLiteral("GRENZWERT0"), FieldType::Decimal)
            .setScale(4)
            .setDisplayFormat(QStringLiteral("#,##0.00"))
            .setEditFormat(QStringLiteral("0.00"))
            .setDefaultExpression(QStringLiteral("0,3000"))
            .setOnChange([this](Field& f) { dsetPrueflingeGRENZWERT0Change(f); });
        d.addField(QStringLiteral("SERIENNR"), FieldType::Text).setSize(80);
        d.addField(QStringLiteral("HERSTELLER"), FieldType::Text).setSize(80);
        d.addField(QStringLiteral("BEMERKUNG"), FieldType::Text).setSize(80);
        d.addField(QStringLiteral("VARIABEL"), FieldType::Boolean).setDefaultExpression(QStringLiteral("False"));
        d.addField(QStringLiteral("LAENGE"), FieldType::Decimal)
            .setScale(4)
            .setDisplayFormat(QStringLiteral("#,##0.0"))
            .setEditFormat(QStringLiteral("0.0"))
            .setOnChange([this](Field& f) { dsetPrueflingeLAENGEChange(f); });
        // the cord's cross-section and the heating power: judged by the current standards
        d.addField(QStringLiteral("QUERSCHNITT"), FieldType::Decimal)
            .setScale(4)
            .setDisplayFormat(QStringLiteral("#,##0.00"))
            .setEditFormat(QStringLiteral("0.00"))
            .setDefaultExpression(QStringLiteral("1,5000"))
            .setOnChange([this](Field& f) { dsetPrueflingeQUERSCHNITTChange(f); });
        d.addField(QStringLiteral("HEIZLEISTUNG"), FieldType::Decimal)
            .setScale(4)
            .setDisplayFormat(QStringLiteral("#,##0.0#"))
            .setEditFormat(QStringLiteral("0.0#"))
            .setOnChange([this](Field& f) { dsetPrueflingeHEIZLEISTUNGChange(f); });
        // a limit of its own for one value, with the reason the protocol prints
        d.addField(QStringLiteral("EIGENE_GRENZE_FUER"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("EIGENE_GRENZE"), FieldType::Decimal)
            .setScale(4)
            .setDisplayFormat(QStringLiteral("#,##0.00"))
            .setEditFormat(QStringLiteral("0.00"));
        d.addField(QStringLiteral("EIGENE_GRENZE_GRUND"), FieldType::Text).setSize(200);
        d.afterOpen = [this](DataSet& x) { dsetPrueflingeAfterOpen(x); };
        d.afterScroll = [this](DataSet& x) { dsetPrueflingeAfterScroll(x); };
        d.onNewRecord = [this](DataSet& x) { dsetPrueflingeNewRecord(x); };
        d.beforePost = [this](DataSet& x) { dsetPrueflingeBeforePost(x); };
        d.afterPost = [this](DataSet& x) { dsetPrueflingeAfterPost(x); };
        d.afterDelete = [this](DataSet& x) { dsetPrueflingeAfterDelete(x); };
    }
    dsrcPrueflinge = new DataSource(dsetPrueflinge, this);
    dsrcPrueflinge->setAutoEdit(false);
    dsrcPrueflinge->onStateChange = [this](DataSource& s) { dsrcPrueflingeStateChange(s); };

    // -- measurements of the current test item, newest first
    const QStringList& pc = pruefschritteColumns();
    const QString pcList = pc.join(QLatin1Char(','));
    dsetPruefschritte = new DataSet(QStringLiteral("dsetPruefschritte"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetPruefschritte;
        d.setSelectSQL(QStringLiteral("SELECT ") + pcList
                       + QStringLiteral(" FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID =:ID ORDER BY PRUEFDATUM DESC"));
        QStringList params, sets;
        for (const QString& c : pc) {
            params << QLatin1Char(':') + c;
            // the key columns are never written: a measurement stays with its item and inspection
            if (c != QLatin1String("PRUEFLINGE_ID") && c != QLatin1String("PRUEFUNGEN_ID"))
                sets << c + QStringLiteral(" = :") + c;
        }
        const QString keyWhere = QStringLiteral(" WHERE PRUEFLINGE_ID = :OLD_PRUEFLINGE_ID AND PRUEFUNGEN_ID = :OLD_PRUEFUNGEN_ID");
        d.setInsertSQL(QStringLiteral("INSERT INTO PRUEFSCHRITTE (%1) VALUES (%2)").arg(pc.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        d.setUpdateSQL(QStringLiteral("UPDATE PRUEFSCHRITTE SET ") + sets.join(QStringLiteral(", ")) + keyWhere);
        d.setDeleteSQL(QStringLiteral("DELETE FROM PRUEFSCHRITTE") + keyWhere);
        d.setRefreshSQL(QStringLiteral("SELECT ") + pcList
                        + QStringLiteral(" FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID =:ID"
                                         " AND PRUEFSCHRITTE.PRUEFLINGE_ID = :OLD_PRUEFLINGE_ID"
                                         " AND PRUEFSCHRITTE.PRUEFUNGEN_ID = :OLD_PRUEFUNGEN_ID"));
        d.setMasterSource(dsrcPrueflinge);

        auto wert = [&](const MesswertInfo& m) {
            const Messwert id = m.id;
            d.addField(lit(m.spalte), FieldType::Decimal)
                .setScale(4)
                .setLabel(QString::fromUtf8(m.listenTitel))
                .setWidth(m.listenBreite)
                .setDisplayFormat(QStringLiteral("#,##0.00"))
                .setEditFormat(QStringLiteral("0.00"))
                .setOnChange([this, id](Field& f) { messwertChange(id, f); });
            d.addField(lit(m.flag), FieldType::Boolean)
                .setWidth(m.flagBreite)
                .setVisible(false)
                .setBoolTexts(QStringLiteral("Ja"), QStringLiteral("Nein"))
                .setDefaultExpression(QStringLiteral("Nein"))
                .setOnChange([this, id](Field&) {
                    // ticked or unticked by hand, not by the rule
                    if (!FBewertet)
                        FFlagsVonHand.insert(int(id));
                });
            d.addField(lit(m.zeichen), FieldType::Text)
                .setSize(1)
                .setVisible(false)
                .setOnChange([this, id](Field&) { bewerteMesswertFeld(id); });
        };
        d.addField(QStringLiteral("PRUEFLINGE_ID"), FieldType::Integer).setVisible(false);
        d.addField(QStringLiteral("PRUEFUNGEN_ID"), FieldType::Integer).setVisible(false);
        d.addField(QStringLiteral("PRUEFDATUM"), FieldType::DateTime)
            .setLabel(QStringLiteral("Prüfdatum"))
            .setWidth(20)
            .setDisplayFormat(QStringLiteral("dd.mm.yyyy HH:mm"))
            .setDefaultExpression(QStringLiteral("current_timestamp"));
        d.addField(QStringLiteral("SICHTPRUEFUNG_BESTANDEN"), FieldType::Boolean)
            .setLabel(QStringLiteral("Sichtprüfung"))
            .setWidth(9)
            .setBoolTexts(QStringLiteral("Bestanden"), QStringLiteral("Fehler"))
            .setDefaultExpression(QStringLiteral("Fehler"));
        for (const MesswertInfo& m : messwerte())
            wert(m);
        d.addField(QStringLiteral("FUNKTIONSPRUEFUNG_BESTANDEN"), FieldType::Boolean)
            .setLabel(QStringLiteral("Funktionsprüfung"))
            .setBoolTexts(QStringLiteral("Bestanden"), QStringLiteral("Fehler"))
            .setDefaultExpression(QStringLiteral("Fehler"));
        d.addField(QStringLiteral("BEMERKUNG"), FieldType::Memo).setVisible(false);
        d.addField(lit(kVerfahrenSpalte), FieldType::Text).setSize(20).setVisible(false).setOnChange([](Field& f) {
            if (!f.isNull() && !schutzleiterstromVerfahren().contains(f.asString()))
                ds::refuse(QStringLiteral("Bitte ein angebotenes Messverfahren wählen."), IDialogs::Warning);
        });
        d.addField(lit(kPruefspannungSpalte), FieldType::Integer).setVisible(false).setOnChange([](Field& f) {
            if (!f.isNull() && !pruefspannungen().contains(f.asString()))
                ds::refuse(QStringLiteral("Bitte eine angebotene Prüfspannung wählen (500 V oder 250 V)."), IDialogs::Warning);
        });
        d.addCalcField(QStringLiteral("Pruefung_Bestanden"), FieldType::Boolean)
            .setBoolTexts(QStringLiteral("Bestanden"), QStringLiteral("nicht bestanden"));
        d.beforeInsert = [this](DataSet& x) { dsetPruefschritteBeforeInsert(x); };
        d.onNewRecord = [this](DataSet& x) { dsetPruefschritteNewRecord(x); };
        // judged once more by the item as it is now, whatever changed since the typing
        d.beforePost = [this](DataSet&) { bewerteMessungNeu(true); };
        d.beforeLeave = [this](DataSet& x) { dsetPruefschritteBeforeLeave(x); };
        d.onCalcFields = [this](DataSet& x) { dsetPruefschritteCalcFields(x); };
        d.afterPost = [this](DataSet& x) { dsetPruefschritteUpDateGemessen(x); };
        d.afterDelete = [this](DataSet& x) { dsetPruefschritteUpDateGemessen(x); };
    }
    dsrcPruefschritte = new DataSource(dsetPruefschritte, this);
    // a stored measurement changes only through "Messung bearbeiten", never by typing
    dsrcPruefschritte->setAutoEdit(false);
    dsrcPruefschritte->onStateChange = [this](DataSource& s) { dsrcPruefschritteStateChange(s); };

    // -- comparison records: the one before the current measurement, the newest of the item
    auto vergleich = [&](const QString& name, const QString& where, DataSource* master) {
        auto* d = new DataSet(name, &Database, &Transaction, this);
        d->setSelectSQL(QStringLiteral("SELECT FIRST 1 ") + pcList + QStringLiteral(" FROM PRUEFSCHRITTE ") + where
                        + QStringLiteral(" ORDER BY PRUEFDATUM DESC"));
        d->setMasterSource(master);
        d->addField(QStringLiteral("PRUEFLINGE_ID"), FieldType::Integer);
        d->addField(QStringLiteral("PRUEFUNGEN_ID"), FieldType::Integer);
        d->addField(QStringLiteral("PRUEFDATUM"), FieldType::DateTime).setDisplayFormat(QStringLiteral("dd.mm.yyyy hh:mm AMPM"));
        d->addField(QStringLiteral("SICHTPRUEFUNG_BESTANDEN"), FieldType::Boolean)
            .setBoolTexts(QStringLiteral("Bestanden"), QStringLiteral("Fehler"));
        for (const MesswertInfo& m : messwerte()) {
            d->addField(lit(m.spalte), FieldType::Decimal)
                .setScale(4)
                .setDisplayFormat(QStringLiteral("#,##0.00"))
                .setEditFormat(QStringLiteral("0.0000"));
            d->addField(lit(m.flag), FieldType::Boolean);
            d->addField(lit(m.zeichen), FieldType::Text).setSize(1);
        }
        d->addField(QStringLiteral("FUNKTIONSPRUEFUNG_BESTANDEN"), FieldType::Boolean)
            .setBoolTexts(QStringLiteral("Bestanden"), QStringLiteral("Fehler"));
        d->addField(QStringLiteral("BEMERKUNG"), FieldType::Memo);
        d->addField(lit(kVerfahrenSpalte), FieldType::Text).setSize(20);
        d->addField(lit(kPruefspannungSpalte), FieldType::Integer);
        return d;
    };
    dsetPruefschrittVorher = vergleich(QStringLiteral("dsetPruefschrittVorher"),
                                       QStringLiteral("WHERE PRUEFLINGE_ID =:PRUEFLINGE_ID AND PRUEFDATUM <:PRUEFDATUM"),
                                       dsrcPruefschritte);
    dsetPruefschrittLetzter = vergleich(QStringLiteral("dsetPruefschrittLetzter"), QStringLiteral("WHERE PRUEFLINGE_ID =:ID"), dsrcPrueflinge);
    dsrcPruefschrittVorher = new DataSource(dsetPruefschrittVorher, this);

    // -- the two checks
    qryCheckPruefling = std::make_unique<ds::Query>(&Database, &Transaction);
    qryCheckPruefling->setSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("COUNT(*)"), QStringLiteral("FROM"),
                                          QStringLiteral("Prueflinge"), QStringLiteral("WHERE"), QStringLiteral("ID !=:id"),
                                          QStringLiteral("AND OBJEKTE_ID =:objekte_id"), QStringLiteral("AND NUMMER =:nummer")}
                                  .join(QLatin1Char('\n')));
    qryCheckPruefschritt = std::make_unique<ds::Query>(&Database, &Transaction);
    qryCheckPruefschritt->setSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("COUNT(*)"), QStringLiteral("FROM"),
                                             QStringLiteral("PRUEFSCHRITTE"), QStringLiteral("WHERE"),
                                             QStringLiteral("PRUEFLINGE_ID =:prueflinge_id AND"),
                                             QStringLiteral("PRUEFUNGEN_ID =:pruefungen_id")}
                                     .join(QLatin1Char('\n')));
}

void TfrmDM::openPruefDataSets()
{
    setPrueflingeSQL();
    // after the test items: loading resets entry 0 to the table's value
    FGrenzwerte->setDefaults();
}

// ------------------------------------------------------------------ test items

void TfrmDM::setPrueflingeSQL()
{
    // The sort state ends up in the statement text, so only known words get there.
    if (!prueflingeColumns().contains(FPrueflingeSortField))
        throw ds::DataError(QStringLiteral("Nach \"%1\" kann die Prüflingsliste nicht sortiert werden.").arg(FPrueflingeSortField));
    if (FPrueflingeSortDir != QLatin1String("ASC") && FPrueflingeSortDir != QLatin1String("DESC"))
        throw ds::DataError(QStringLiteral("Unbekannte Sortierrichtung \"%1\".").arg(FPrueflingeSortDir));

    // A measurement being entered belongs to the current item and is closed with the
    // items: the user is asked first; a refused save or "Abbrechen" stops here and keeps
    // the input.
    if (dsetPruefschritte->isEditing())
        dsetPruefschritte->settleEditing();
    // An item being edited is saved first, as on any move; closing would drop it.
    dsetPrueflinge->checkBrowseMode();
    dsetPrueflinge->close();
    QString sql = QStringLiteral("SELECT ") + prueflingeColumns().join(QLatin1Char(','))
        + QStringLiteral(" FROM PRUEFLINGE WHERE OBJEKTE_ID = :ID  ORDER BY ");
    if (FPrueflingeSortField == QLatin1String("BEZEICHNUNG") || FPrueflingeSortField == QLatin1String("ORT"))
        sql += FPrueflingeSortField + QStringLiteral(" COLLATE DE_DE ") + FPrueflingeSortDir + QStringLiteral(" ,NUMMER ") + FPrueflingeSortDir;
    else
        sql += FPrueflingeSortField + QLatin1Char(' ') + FPrueflingeSortDir;
    dsetPrueflinge->setSelectSQL(sql);
    if (const std::optional<int> objekt = FSelection->objektId())
        dsetPrueflinge->setParam(0, *objekt);
    dsetPrueflinge->open();
}

int TfrmDM::checkPruefling(int Id, int ObjekteId, const QString& Nummer)
{
    if (!qryCheckPruefling->isPrepared())
        qryCheckPruefling->prepare();
    qryCheckPruefling->setParam(0, Id);
    qryCheckPruefling->setParam(1, ObjekteId);
    qryCheckPruefling->setParam(2, Nummer);
    qryCheckPruefling->exec();
    const int n = qryCheckPruefling->eof() ? -1 : qryCheckPruefling->value(0).toInt();
    qryCheckPruefling->close();
    return n;
}

void TfrmDM::dsetPrueflingeAfterOpen(DataSet&)
{
    for (DataSet* d : {dsetPruefschritte, dsetPruefschrittVorher, dsetPruefschrittLetzter, dsetGrenzwert1})
        if (d && !d->isActive())
            d->open();
}

void TfrmDM::dsetPrueflingeAfterScroll(DataSet& d)
{
    FSelection->noteCurrentPruefling();
    if (frmMessobjekt) {
        frmMessobjekt->showImage(d.fieldByName(QStringLiteral("SCHUTZKLASSE")).asString());
        // without a test item there is no limit of its own to follow
        if (!d.isEmpty())
            SetGrenzwertValue(0, d.fieldByName(QStringLiteral("GRENZWERT0")).asFloat());
    }
    if (frmMessung && frmMessung->isWindowVisible())
        frmMessung->setGrenzwerte();
}

void TfrmDM::dsetPrueflingeNewRecord(DataSet& d)
{
    // An item without an object could never be saved (the object is required).
    const std::optional<int> objekt = FSelection->objektId();
    if (!objekt)
        ds::refuse(QStringLiteral("Bitte zuerst ein Objekt auswählen."));
    d.fieldByName(QStringLiteral("OBJEKTE_ID")).setAsInteger(*objekt);
    // a stored default outside the allowed months counts as 3, as the defaults window shows it
    int intervall = FSettings->DefaultIntervallPruefling();
    if (intervall < kMinIntervall || intervall > kMaxIntervall)
        intervall = 3;
    d.fieldByName(QStringLiteral("PRUEFINTERVAL")).setAsInteger(intervall);
    d.fieldByName(QStringLiteral("NUMMER")).setAsDecimal(FFirebirdExt->NextPrueflingNummer(*objekt));
}

void TfrmDM::dsetPrueflingeBeforePost(DataSet& d)
{
    const int id = int(d.fieldByName(QStringLiteral("ID")).asInteger());
    const int objekteId = int(d.fieldByName(QStringLiteral("OBJEKTE_ID")).asInteger());
    const Field& nummer = d.fieldByName(QStringLiteral("NUMMER"));
    if (nummer.isNull())
        ds::refuse(QStringLiteral("Bitte eine Nummer für den Prüfling eingeben."), IDialogs::Warning);
    const QString nummerText = nummer.asString();
    if (d.fieldByName(QStringLiteral("QUERSCHNITT")).isNull())
        ds::refuse(QStringLiteral("Bitte den Querschnitt der Leitung eingeben (mm², üblich 1,5)."), IDialogs::Warning);
    checkEigenerGrenzwert(d);
    if (!d.fieldByName(QStringLiteral("VARIABEL")).asBoolean())
        d.fieldByName(QStringLiteral("LAENGE")).clear();
    // Through a server another inspector may post the same number at the same moment: the
    // object's row is locked in this transaction first, so the check and the write that
    // follows it are never interleaved with another's (the lock ends with the commit).
    if (Database.isRemote())
        lockObjektForNumber(objekteId);
    if (checkPruefling(id, objekteId, nummerText) > 0) {
        if (Database.isRemote())
            Transaction.commitRetaining(); // nothing was written; only the lock ends
        ds::refuse(QStringLiteral("Nummer '") + nummerText + QStringLiteral("' ist schon vergeben..."), IDialogs::Warning);
    }
    // A new class or limit: the item's stored measurements are judged by it, in the same
    // transaction as the item, so no protocol prints the new limit beside an old verdict.
    FGespeicherteNeuBewertet = false;
    if (d.state() == State::Edit && FPrueflingBeimBearbeiten && FPrueflingBeimBearbeiten->first == id) {
        PrueflingDaten alt = FPrueflingBeimBearbeiten->second, neu = aktuellerPruefling();
        // each stored measurement is judged by its own inspection's rules below
        alt.grundlage = neu.grundlage;
        if (alt != neu)
            FGespeicherteNeuBewertet = bewerteGespeicherteMessungen(id, alt, neu);
    }
}

bool TfrmDM::bewerteGespeicherteMessungen(int prueflingId, const PrueflingDaten& altDaten, const PrueflingDaten& neuDaten)
{
    // flags as -1 (none), 0 (failed), 1 (passed)
    auto flagOf = [this](Messwert m, const fb::Value& v, const QString& zeichen, const PrueflingDaten& p) {
        const Urteil u = urteilMitZeichen(m, v, zeichen, p, GetGrenzwert(int(m)));
        return u.art == Urteil::Unbestimmt || u.art == Urteil::NichtBestanden ? 0 : u.art == Urteil::Bestanden ? 1 : -1;
    };
    struct Neu {
        int pruefung;
        std::array<int, kMesswerte> flags;
    };
    std::vector<Neu> changed;
    {
        ds::Query q(&Database, &Transaction);
        QStringList spalten;
        for (const QString& c : messwertSpalten(true))
            spalten << lit("s.") + c;
        q.setSQL(QStringLiteral("SELECT s.PRUEFUNGEN_ID, %1, u.PRUEFGRUNDLAGE FROM PRUEFSCHRITTE s"
                                " JOIN PRUEFUNGEN u ON u.ID = s.PRUEFUNGEN_ID WHERE s.PRUEFLINGE_ID = ?")
                     .arg(spalten.join(lit(", "))));
        q.setParam(0, fb::Value(prueflingId));
        q.exec();
        for (; !q.eof(); q.next()) {
            Neu n{q.value(0).toInt(), {}};
            bool differs = false;
            // judged by the rules of the inspection the measurement belongs to
            PrueflingDaten alt = altDaten, neu = neuDaten;
            alt.grundlage = neu.grundlage = pruefgrundlageVon(q.value(1 + 3 * kMesswerte).toString());
            for (const MesswertInfo& m : messwerte()) {
                const int c = 1 + 3 * int(m.id);
                const fb::Value value = q.value(c);
                const int stored = q.value(c + 1).isNull() ? -1 : int(q.value(c + 1).toBool());
                const QString zeichen = q.value(c + 2).toString().trimmed();
                const int vorher = flagOf(m.id, value, zeichen, alt), jetzt = flagOf(m.id, value, zeichen, neu);
                int f = stored;
                if (stored == vorher)
                    f = jetzt; // judged by the rule: judged again
                else if (stored == 0 || jetzt == 0)
                    f = 0; // a failure marked by hand stays, and a pass by hand yields to a failing limit
                n.flags[size_t(m.id)] = f;
                differs = differs || f != stored;
            }
            if (differs)
                changed.push_back(n);
        }
        q.close();
    }
    if (changed.empty())
        return false;
    QStringList sets;
    for (const MesswertInfo& m : messwerte())
        sets << lit(m.flag) + lit(" = ?");
    fb::Statement st(&Database, &Transaction);
    st.prepare(QStringLiteral("UPDATE PRUEFSCHRITTE SET %1 WHERE PRUEFLINGE_ID = ? AND PRUEFUNGEN_ID = ?").arg(sets.join(lit(", "))));
    for (const Neu& n : changed) {
        for (int i = 0; i < kMesswerte; ++i)
            st.setParam(i, n.flags[size_t(i)] < 0 ? fb::Value() : fb::Value::fromBool(n.flags[size_t(i)] == 1));
        st.setParam(kMesswerte, fb::Value(prueflingId));
        st.setParam(kMesswerte + 1, fb::Value(n.pruefung));
        st.execute();
    }
    return true;
}

void TfrmDM::lockObjektForNumber(int objekteId)
{
    try {
        fb::Statement st(&Database, &Transaction);
        st.prepare(QStringLiteral("SELECT ID FROM OBJEKTE WHERE ID = :ID WITH LOCK"));
        st.setParam(0, fb::Value(objekteId));
        st.execute();
        st.fetch();
        st.closeCursor();
    } catch (const fb::Error& e) {
        // a lost server is no lock: the data set says so and offers to connect again
        if (fb::isConnectionLost(e))
            throw;
        // Another inspector is saving a test item of this object right now.
        dialogs().beep();
        dialogs().message(nullptr,
                          QStringLiteral("Ein anderer Benutzer speichert gerade einen Prüfling dieses Objekts. "
                                         "Bitte noch einmal speichern.\n")
                              + e.text(),
                          QString(), IDialogs::Error);
        throw ds::Abort();
    }
}

void TfrmDM::dsetPrueflingeAfterDelete(DataSet&)
{
    if (dsetAnzahlPrueflinge->isActive())
        dsetAnzahlPrueflinge->reopen();
}

void TfrmDM::dsetPrueflingeAfterPost(DataSet& d)
{
    // "Anzahl Prüflinge" counts the new item at once
    if (dsetAnzahlPrueflinge->isActive() && d.fieldByName(QStringLiteral("OBJEKTE_ID")).asInteger() == FSelection->objektId().value_or(-1))
        dsetAnzahlPrueflinge->reopen();
    // a measurement open on this item is judged by the class and limit just saved, and the
    // window shows those limits
    if (dsetPruefschritte->isEditing())
        bewerteMessungNeu(false);
    // stored measurements judged again: the lists, counts and status show it
    if (FGespeicherteNeuBewertet) {
        FGespeicherteNeuBewertet = false;
        if (!dsetPruefschritte->isEditing() && dsetPruefschritte->isActive())
            dsetPruefschritte->reopen();
        refreshPrueflingeGemessen(FSelection->pruefungId());
    }
    if (frmMessung && frmMessung->isWindowVisible())
        frmMessung->setGrenzwerte();
    if (!frmMessobjekt)
        return;
    frmMessobjekt->fillBezeichnungen();
    frmMessobjekt->fillOrte();
    SetGrenzwertValue(0, d.fieldByName(QStringLiteral("GRENZWERT0")).asFloat());
}

void TfrmDM::dsetPrueflingeGRENZWERT0Change(Field& f)
{
    if (!f.isNull() && f.asDecimal() > fb::Decimal(1, 0))
        ds::refuse(QStringLiteral("Schutzleiterwiderstand darf nicht größer als 1,00 Ohm sein!"), IDialogs::Warning);
}

void TfrmDM::dsetPrueflingePRUEFINTERVALChange(Field& f)
{
    if (f.isNull())
        return;
    const qint64 v = f.asInteger();
    if (v < kMinIntervall || v > kMaxIntervall)
        ds::refuse(QStringLiteral("Das Prüfintervall muss zwischen %1 und %2 Monaten liegen.").arg(kMinIntervall).arg(kMaxIntervall));
}

void TfrmDM::dsetPrueflingeLAENGEChange(Field& f)
{
    if (!f.isNull() && f.asDecimal() < fb::Decimal(0, 0))
        ds::refuse(QStringLiteral("Die Leitungslänge darf nicht negativ sein."), IDialogs::Warning);
    if (!dsetPrueflinge->isEditing())
        return;
    dsetPrueflinge->fieldByName(QStringLiteral("GRENZWERT0")).setAsDecimal(grenzwertFuerLaenge(f.value()));
}

void TfrmDM::checkEigenerGrenzwert(DataSet& d)
{
    const QString fuer = d.fieldByName(QStringLiteral("EIGENE_GRENZE_FUER")).asString().trimmed();
    const Field& wert = d.fieldByName(QStringLiteral("EIGENE_GRENZE"));
    const QString grund = d.fieldByName(QStringLiteral("EIGENE_GRENZE_GRUND")).asString().trimmed();
    if (fuer.isEmpty() && wert.isNull() && grund.isEmpty())
        return;
    // a limit nobody can account for never judges
    if (fuer.isEmpty() || wert.isNull() || grund.isEmpty())
        ds::refuse(QStringLiteral("Ein eigener Grenzwert braucht den Messwert, für den er gilt, den Grenzwert und die Begründung "
                                  "(z. B. die Produktnorm, die ihn erlaubt)."),
                   IDialogs::Warning);
    bool known = false;
    for (const MesswertInfo& m : messwerte())
        known = known || titelVon(m.id) == fuer;
    if (!known)
        ds::refuse(QStringLiteral("„%1“ ist kein Messwert, für den ein eigener Grenzwert gelten kann.").arg(fuer), IDialogs::Warning);
    if (wert.asDecimal() <= fb::Decimal(0, 0))
        ds::refuse(QStringLiteral("Der eigene Grenzwert muss größer als 0 sein."), IDialogs::Warning);
}

void TfrmDM::dsetPrueflingeQUERSCHNITTChange(Field& f)
{
    if (!f.isNull() && (f.asDecimal() < fb::Decimal(5, 1) || f.asDecimal() > fb::Decimal(300, 0)))
        ds::refuse(QStringLiteral("Der Querschnitt muss zwischen 0,5 und 300 mm² liegen."), IDialogs::Warning);
}

void TfrmDM::dsetPrueflingeHEIZLEISTUNGChange(Field& f)
{
    if (!f.isNull() && (f.asDecimal() < fb::Decimal(0, 0) || f.asDecimal() > fb::Decimal(1000, 0)))
        ds::refuse(QStringLiteral("Die Heizleistung muss zwischen 0 und 1000 kW liegen."), IDialogs::Warning);
}

void TfrmDM::dsrcPrueflingeStateChange(DataSource& s)
{
    if (FRefilterPending && s.state() == State::Browse)
        scheduleRefilter();
    // what the item's stored measurements were judged by, for a change of class or limit
    FPrueflingBeimBearbeiten.reset();
    if (s.state() == State::Edit)
        FPrueflingBeimBearbeiten = std::make_pair(int(dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger()), aktuellerPruefling());
    if (!frmMessobjekt)
        return;
    // A new item without a chosen object is refused right away; no window for it.
    const bool show = s.state() == State::Edit
        || (s.state() == State::Insert && FSelection->objektId().has_value());
    if (show)
        frmMessobjekt->showWindow();
}

// ------------------------------------------------------------------ evaluation

bool TfrmDM::calcPruefungBestanden(DataSet& d)
{
    auto flag = [&d](const QString& name) -> std::optional<bool> {
        const fb::Value v = d.fieldByName(name).value();
        return v.isNull() ? std::nullopt : std::optional<bool>(v.toBool());
    };
    std::array<std::optional<bool>, kMesswerte> flags;
    for (const MesswertInfo& m : messwerte())
        flags[size_t(m.id)] = flag(lit(m.flag));
    return messungBestanden(flag(lit(kSichtFlag)), flags, flag(lit(kFunktionFlag)));
}

PrueflingDaten TfrmDM::aktuellerPruefling()
{
    // the inspection of the measurement shown, else the chosen one
    std::optional<int> pruefung = FSelection->pruefungId();
    if (dsetPruefschritte->isActive() && (dsetPruefschritte->isEditing() || !dsetPruefschritte->isEmpty())) {
        const Field& k = dsetPruefschritte->fieldByName(QStringLiteral("PRUEFUNGEN_ID"));
        if (!k.isNull())
            pruefung = int(k.asInteger());
    }
    const fb::Value grundlage = pruefgrundlageDerPruefung(pruefung);
    if (!dsetPrueflinge->isActive() || dsetPrueflinge->isEmpty()) {
        PrueflingDaten p = prueflingDaten([](const QString&) { return fb::Value(); }, grundlage);
        p.grenzwert0 = grenzwertFuerLaenge(fb::Value()).toDouble();
        return p;
    }
    PrueflingDaten p = prueflingDaten([this](const QString& c) { return dsetPrueflinge->fieldByName(c).value(); }, grundlage);
    if (dsetPrueflinge->fieldByName(QStringLiteral("GRENZWERT0")).isNull())
        p.grenzwert0 = grenzwertFuerLaenge(fb::Value()).toDouble();
    return p;
}

fb::Value TfrmDM::pruefgrundlageDerPruefung(std::optional<int> pruefungId)
{
    if (!pruefungId || !Database.isOpen())
        return fb::Value();
    ds::Query q(&Database, &Transaction);
    q.setSQL(QStringLiteral("SELECT PRUEFGRUNDLAGE FROM PRUEFUNGEN WHERE ID = ?"));
    q.setParam(0, fb::Value(*pruefungId));
    q.exec();
    const fb::Value v = q.eof() ? fb::Value() : q.value(0);
    q.close();
    return v;
}

void TfrmDM::messwertChange(Messwert m, Field& value)
{
    // a resistance or current below zero is a typing error, never a passed value
    if (!value.isNull() && value.asDecimal() < fb::Decimal(0, 0))
        ds::refuse(QStringLiteral("Der Wert für \"%1\" darf nicht negativ sein.").arg(titelVon(m)), IDialogs::Warning);
    // a value typed or copied is exact: a bound an instrument wrote no longer stands
    Field& zeichen = value.dataSet()->fieldByName(zeichenVon(m));
    if (!zeichen.isNull()) {
        QScopedValueRollback<bool> judging(FBewertet, true);
        zeichen.clear();
    }
    bewerteMesswertFeld(m);
}

void TfrmDM::bewerteMesswertFeld(Messwert m)
{
    DataSet& d = *dsetPruefschritte;
    const Field& value = d.fieldByName(spalteVon(m));
    const QString zeichen = d.fieldByName(zeichenVon(m)).asString();
    const Urteil u = urteilMitZeichen(m, value.value(), zeichen, aktuellerPruefling(), GetGrenzwert(int(m)));
    QScopedValueRollback<bool> judging(FBewertet, true);
    Field& flag = d.fieldByName(flagVon(m));
    // a bound that says nothing about the limit is no pass
    const std::optional<bool> f = u.art == Urteil::Unbestimmt ? std::optional<bool>(false) : u.flag();
    if (f)
        flag.setAsBoolean(*f);
    else
        flag.clear();
    FFlagsVonHand.remove(int(m));
}

void TfrmDM::bewerteMessungNeu(bool sichern)
{
    DataSet& d = *dsetPruefschritte;
    if (!d.isEditing())
        return;
    const PrueflingDaten p = aktuellerPruefling();
    for (const MesswertInfo& info : messwerte()) {
        const Messwert m = info.id;
        const Field& value = d.fieldByName(lit(info.spalte));
        Field& flag = d.fieldByName(lit(info.flag));
        if (FFlagsVonHand.contains(int(m)) && !flag.isNull()) {
            // A failure the inspector marked by hand stands; a pass by hand stands only
            // where no limit says otherwise.
            if (!flag.asBoolean())
                continue;
            const QString zeichen = d.fieldByName(lit(info.zeichen)).asString();
            const Urteil u = urteilMitZeichen(m, value.value(), zeichen, p, GetGrenzwert(int(m)));
            if (u.art == Urteil::NichtAnwendbar)
                continue;
            if (u.art != Urteil::Bestanden) {
                bewerteMesswertFeld(m);
                if (sichern) {
                    const QString grenze = grenzeText(m, p, GetGrenzwert(int(m)));
                    ds::refuse(value.isNull()
                                   ? QStringLiteral("„%1“ ist als bestanden markiert, aber es ist kein Messwert eingetragen. "
                                                    "Ohne Messwert kann der Wert nicht als bestanden gesichert werden.")
                                         .arg(titelVon(m))
                                   : QStringLiteral("„%1“ %2 hält den Grenzwert %3 nicht ein und kann nicht als bestanden "
                                                    "gesichert werden. Der Haken wurde entfernt.")
                                         .arg(titelVon(m), value.displayText(), grenze),
                               IDialogs::Warning);
                }
            }
            continue;
        }
        bewerteMesswertFeld(m);
    }
}

void TfrmDM::dsetPruefschritteSCHUTZLEITWIDERSTANDChange(Field& f)
{
    messwertChange(Messwert::Schutzleiter, f);
}

void TfrmDM::dsetPruefschritteISOLATIONSPRUEFUNGChange(Field& f)
{
    messwertChange(Messwert::Isolation, f);
}

void TfrmDM::dsetPruefschritteERSATZABLEITSTROMChange(Field& f)
{
    messwertChange(Messwert::Ersatzableit, f);
}

void TfrmDM::dsetPruefschritteDIFFERENZSTROMChange(Field& f)
{
    messwertChange(Messwert::Differenz, f);
}

void TfrmDM::dsetPruefschritteBERUEHRUNGSTROMChange(Field& f)
{
    messwertChange(Messwert::Beruehrung, f);
}

void TfrmDM::dsetPruefschritteBeforeLeave(DataSet& d)
{
    // Another item picked, the list read again: typed values are never stored or dropped
    // without asking, as the window's close box asks.
    const int answer = dialogs().message(nullptr, QStringLiteral("Daten in Bearbeitung...\r\nSichern?"), QString(),
                                         IDialogs::Question, IDialogs::Yes | IDialogs::No | IDialogs::Cancel, IDialogs::Cancel);
    if (answer == IDialogs::Yes)
        d.post();
    else if (answer == IDialogs::No)
        d.cancel();
    else
        throw ds::Abort();
}

// ------------------------------------------------------------------ measurements

int TfrmDM::checkPruefschritt(int PrueflingId, int PruefungId)
{
    if (!qryCheckPruefschritt->isPrepared())
        qryCheckPruefschritt->prepare();
    qryCheckPruefschritt->setParam(0, PrueflingId);
    qryCheckPruefschritt->setParam(1, PruefungId);
    qryCheckPruefschritt->exec();
    const int n = qryCheckPruefschritt->eof() ? -1 : qryCheckPruefschritt->value(0).toInt();
    qryCheckPruefschritt->close();
    return n;
}

QString TfrmDM::pruefungTitel(int pruefungId)
{
    if (!Database.isOpen())
        return QString();
    ds::Query q(&Database, &Transaction);
    q.setSQL(QStringLiteral("SELECT BEZEICHNUNG, DATUM FROM PRUEFUNGEN WHERE ID = ?"));
    q.setParam(0, fb::Value(pruefungId));
    q.exec();
    if (q.eof())
        return QString();
    const QString name = q.value(0).toString();
    const QDateTime datum = q.value(1).toDateTime();
    q.close();
    if (!datum.isValid())
        return name;
    return QStringLiteral("%1 vom %2").arg(name, datum.date().toString(QStringLiteral("dd.MM.yyyy")));
}

std::pair<int, int> TfrmDM::neueMessungKeys()
{
    const std::optional<int> pruefung = FSelection->pruefungId();
    if (!pruefung)
        ds::refuse(QStringLiteral("Ohne ausgewählte Prüfung nicht möglich!"), IDialogs::Information, ds::Sound::Exclamation);
    // A measurement needs a saved test item to belong to.
    if (!dsetPrueflinge->isActive() || dsetPrueflinge->isEmpty())
        ds::refuse(QStringLiteral("Ohne ausgewählten Prüfling nicht möglich!"), IDialogs::Information, ds::Sound::Exclamation);
    if (dsetPrueflinge->state() == State::Insert)
        ds::refuse(QStringLiteral("Bitte den neuen Prüfling zuerst sichern."), IDialogs::Information, ds::Sound::Exclamation);
    const int pruefling = int(dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger());
    // Filed under another object's inspection, no protocol would ever show it.
    {
        ds::Query q(&Database, &Transaction);
        q.setSQL(QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN P JOIN PRUEFLINGE L ON L.OBJEKTE_ID = P.OBJEKTE_ID"
                                " WHERE P.ID = ? AND L.ID = ?"));
        q.setParam(0, fb::Value(*pruefung));
        q.setParam(1, fb::Value(pruefling));
        q.exec();
        const bool sameObjekt = !q.eof() && q.value(0).toInt() > 0;
        q.close();
        if (!sameObjekt)
            ds::refuse(QStringLiteral("Die gewählte Prüfung gehört nicht zum Objekt dieses Prüflings.\r"
                                      "Bitte eine Prüfung dieses Objekts auswählen."),
                       IDialogs::Information, ds::Sound::Exclamation);
    }
    if (checkPruefschritt(pruefling, *pruefung) > 0)
        ds::refuse(QStringLiteral("Keine neue Messung möglich!\rPrüfling wurde schon gemessen!\rSie können die Messung nur bearbeiten..."), IDialogs::Information, ds::Sound::Exclamation);
    return {pruefling, *pruefung};
}

void TfrmDM::dsetPruefschritteBeforeInsert(DataSet&)
{
    // Refused here, no half-made row shows in the list behind the message.
    neueMessungKeys();
}

void TfrmDM::dsetPruefschritteNewRecord(DataSet& d)
{
    const auto [pruefling, pruefung] = neueMessungKeys();
    d.fieldByName(QStringLiteral("PRUEFLINGE_ID")).setAsInteger(pruefling);
    d.fieldByName(QStringLiteral("PRUEFUNGEN_ID")).setAsInteger(pruefung);
    d.fieldByName(QStringLiteral("PRUEFDATUM")).setAsDateTime(Clock::now());
    d.fieldByName(QStringLiteral("SICHTPRUEFUNG_BESTANDEN")).setAsBoolean(true);
    {
        QScopedValueRollback<bool> judging(FBewertet, true);
        for (const MesswertInfo& m : messwerte())
            d.fieldByName(lit(m.flag)).clear();
    }
    d.fieldByName(QStringLiteral("FUNKTIONSPRUEFUNG_BESTANDEN")).setAsBoolean(true);
    if (frmMessung)
        frmMessung->showWindow();
}

void TfrmDM::dsetPruefschritteCalcFields(DataSet& d)
{
    d.fieldByName(QStringLiteral("Pruefung_Bestanden")).setAsBoolean(calcPruefungBestanden(d));
}

void TfrmDM::dsetPruefschritteUpDateGemessen(DataSet&)
{
    // without a chosen inspection the statistics show nothing rather than another one's counts
    refreshPrueflingeGemessen(FSelection->pruefungId());
}

void TfrmDM::dsrcPruefschritteStateChange(DataSource& s)
{
    // flags set by hand belong to one round of editing
    FFlagsVonHand.clear();
    if (FRefilterPending && s.state() == State::Browse)
        scheduleRefilter();
    if (s.state() == State::Insert) {
        // a new measurement is compared with the item's newest stored one
        dsrcPruefschrittVorher->setDataSet(dsetPruefschrittLetzter);
        if (frmMessung)
            frmMessung->setVergleichTitel(QStringLiteral("Letzte Messung"));
        return;
    }
    dsrcPruefschrittVorher->setDataSet(dsetPruefschrittVorher);
    if (!frmMessung)
        return;
    frmMessung->setVergleichTitel(QStringLiteral("Vorherige Messung"));
    if (s.state() == State::Edit)
        frmMessung->showWindow();
    else if (frmMessung->isWindowVisible())
        // saved or dropped, here or by another path (another item picked): the window
        // never goes on to show, and take input for, another record
        frmMessung->closeWindow();
}
