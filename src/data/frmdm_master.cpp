// Master data sets of the data module: customers, objects, inspections, contractor, settings.
#include "app/core/clock.h"
#include "app/core/dialogs.h"
#include "data/dataset/refusal.h"
#include "data/frmdm.h"

using ds::DataSet;
using ds::DataSource;
using ds::FieldType;

namespace {

QStringList cols(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

void refuseWhileEditing(std::initializer_list<DataSet*> below)
{
    for (DataSet* d : below)
        if (d && d->isEditing())
            ds::refuseDeleteWhileEdited();
}

// Every empty required box in one message, instead of the engine refusing one at a time.
void checkPruefungComplete(DataSet& d)
{
    QStringList missing;
    for (const char* name : {"BEZEICHNUNG", "DATUM", "NEXT_DATUM", "PRUEFER", "PRUEFGERAET", "SERIENNUMMER"}) {
        const ds::Field& f = d.fieldByName(QString::fromLatin1(name));
        if (f.isNull() || f.asString().trimmed().isEmpty())
            missing << ds::columnCaption(f.name());
    }
    if (missing.isEmpty())
        return;
    ds::refuse((missing.size() == 1 ? QStringLiteral("Bitte noch dieses Feld ausfüllen: ")
                                    : QStringLiteral("Bitte noch diese Felder ausfüllen: "))
                   + missing.join(QStringLiteral(", ")) + QLatin1Char('.'),
               IDialogs::Warning);
}

} // namespace

void TfrmDM::createMasterDataSets()
{
    // -- contractor
    dsetAuftragnehmer = new DataSet(QStringLiteral("dsetAuftragnehmer"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetAuftragnehmer;
        const QStringList c = cols("ID,NAME,NAME2,ZUSATZ,STRASSE,PLZ,ORT,LAND");
        d.setSelectSQL(QStringLiteral("SELECT ") + c.join(QLatin1Char(',')) + QStringLiteral(" FROM AUFTRAGNEHMER"));
        d.setTableStatements(QStringLiteral("AUFTRAGNEHMER"), c);
        d.setDeleteSQL(QString()); // the contractor record is never deleted
        d.setGenerator(QStringLiteral("SEQ_AUFTRAGNEHMER"), QStringLiteral("ID"));
        d.addField(QStringLiteral("ID"), FieldType::Integer);
        d.addField(QStringLiteral("NAME"), FieldType::Text).setSize(60);
        d.addField(QStringLiteral("NAME2"), FieldType::Text).setSize(60);
        d.addField(QStringLiteral("ZUSATZ"), FieldType::Text).setSize(60);
        d.addField(QStringLiteral("STRASSE"), FieldType::Text).setSize(60);
        d.addField(QStringLiteral("PLZ"), FieldType::Text).setSize(10);
        d.addField(QStringLiteral("ORT"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("LAND"), FieldType::Text).setSize(50);
        d.addCalcField(QStringLiteral("PlzOrt"), FieldType::Text).setSize(80);
        d.onCalcFields = [this](DataSet& x) { dsetAuftragnehmerCalcFields(x); };
    }
    dsrcAuftragnehmer = new DataSource(dsetAuftragnehmer, this);

    // -- customers
    dsetKunden = new DataSet(QStringLiteral("dsetKunden"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetKunden;
        const QStringList c = cols("ID,AKTIV,NAME,NAME2,ZUSATZ,STRASSE,PLZ,ORT,LAND,TELEFON,MOBIL,FAX,BEMERKUNG,EMAIL");
        d.setSelectSQL(QStringLiteral("SELECT ") + c.join(QLatin1Char(',')) + QStringLiteral(" FROM KUNDEN ORDER BY NAME COLLATE DE_DE"));
        d.setTableStatements(QStringLiteral("KUNDEN"), c);
        d.setGenerator(QStringLiteral("SEQ_KUNDEN"), QStringLiteral("ID"));
        d.addField(QStringLiteral("ID"), FieldType::Integer).setVisible(false);
        d.addField(QStringLiteral("AKTIV"), FieldType::Boolean).setVisible(false).setDefaultExpression(QStringLiteral("True"));
        d.addField(QStringLiteral("NAME"), FieldType::Text).setSize(60).setLabel(QStringLiteral("Name")).setWidth(27);
        d.addField(QStringLiteral("NAME2"), FieldType::Text).setSize(60).setLabel(QStringLiteral("Name2")).setVisible(false);
        d.addField(QStringLiteral("ZUSATZ"), FieldType::Text).setSize(60).setVisible(false);
        d.addField(QStringLiteral("STRASSE"), FieldType::Text).setSize(60).setLabel(QStringLiteral("Straße")).setWidth(26);
        d.addField(QStringLiteral("PLZ"), FieldType::Text).setSize(10).setLabel(QStringLiteral("Plz")).setWidth(8);
        d.addField(QStringLiteral("ORT"), FieldType::Text).setSize(50).setLabel(QStringLiteral("Ort")).setWidth(28);
        d.addField(QStringLiteral("LAND"), FieldType::Text).setSize(50).setVisible(false);
        d.addField(QStringLiteral("BEMERKUNG"), FieldType::Memo).setVisible(false);
        d.addField(QStringLiteral("EMAIL"), FieldType::Text).setSize(200).setVisible(false);
        d.addField(QStringLiteral("TELEFON"), FieldType::Text).setSize(30).setVisible(false);
        d.addField(QStringLiteral("MOBIL"), FieldType::Text).setSize(30).setVisible(false);
        d.addField(QStringLiteral("FAX"), FieldType::Text).setSize(30).setVisible(false);
        d.afterPost = [this](DataSet& x) { dsetKundenAfterPost(x); };
        // the test items and measurements follow the selection rather than a master link
        d.beforeDelete = [this](DataSet&) { refuseWhileEditing({dsetPrueflinge, dsetPruefschritte}); };
        d.afterDelete = [this](DataSet& x) { dsetKundenAfterDelete(x); };
    }
    dsrcKunden = new DataSource(dsetKunden, this);

    // -- objects of the current customer
    dsetObjekte = new DataSet(QStringLiteral("dsetObjekte"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetObjekte;
        const QStringList c = cols("ID,AKTIV,NAME,NAME2,ZUSATZ,STRASSE,PLZ,ORT,LAND,TELEFON,MOBIL,FAX,BEMERKUNG,KUNDEN_ID");
        d.setSelectSQL(QStringLiteral("SELECT ") + c.join(QLatin1Char(','))
                       + QStringLiteral(" FROM OBJEKTE WHERE KUNDEN_ID =:ID ORDER BY NAME COLLATE DE_DE"));
        d.setTableStatements(QStringLiteral("OBJEKTE"), c);
        d.setGenerator(QStringLiteral("SEQ_OBJEKTE"), QStringLiteral("ID"));
        d.setMasterSource(dsrcKunden);
        d.addField(QStringLiteral("ID"), FieldType::Integer).setVisible(false);
        d.addField(QStringLiteral("AKTIV"), FieldType::Boolean).setVisible(false).setDefaultExpression(QStringLiteral("True"));
        d.addField(QStringLiteral("NAME"), FieldType::Text).setSize(60).setLabel(QStringLiteral("Name")).setWidth(21);
        d.addField(QStringLiteral("NAME2"), FieldType::Text).setSize(60).setVisible(false);
        d.addField(QStringLiteral("ZUSATZ"), FieldType::Text).setSize(60).setVisible(false);
        d.addField(QStringLiteral("STRASSE"), FieldType::Text).setSize(60).setLabel(QStringLiteral("Straße")).setWidth(24);
        d.addField(QStringLiteral("PLZ"), FieldType::Text).setSize(10).setLabel(QStringLiteral("Plz")).setWidth(8);
        d.addField(QStringLiteral("ORT"), FieldType::Text).setSize(50).setLabel(QStringLiteral("Ort")).setWidth(29);
        d.addField(QStringLiteral("LAND"), FieldType::Text).setSize(50).setVisible(false);
        d.addField(QStringLiteral("TELEFON"), FieldType::Text).setSize(30).setVisible(false);
        d.addField(QStringLiteral("MOBIL"), FieldType::Text).setSize(30).setVisible(false);
        d.addField(QStringLiteral("FAX"), FieldType::Text).setSize(30).setVisible(false);
        d.addField(QStringLiteral("BEMERKUNG"), FieldType::Memo).setVisible(false);
        d.addField(QStringLiteral("KUNDEN_ID"), FieldType::Integer).setVisible(false);
        d.beforeInsert = [this](DataSet& x) { dsetObjekteBeforeInsert(x); };
        d.onNewRecord = [this](DataSet& x) { dsetObjekteNewRecord(x); };
        d.afterPost = [this](DataSet& x) { dsetObjekteAfterPost(x); };
        d.beforeDelete = [this](DataSet&) { refuseWhileEditing({dsetPrueflinge, dsetPruefschritte}); };
        d.afterDelete = [this](DataSet& x) { dsetObjekteAfterDelete(x); };
    }
    dsrcObjekte = new DataSource(dsetObjekte, this);

    // -- inspections of the current object, by date and by name
    const QStringList pc = cols("ID,BEZEICHNUNG,DATUM,NEXT_DATUM,PRUEFER,SERIENNUMMER,PRUEFGERAET,BEMERKUNG,OBJEKTE_ID,PRUEFGRUNDLAGE,PRUEFANLASS,KALIBRIERUNG_BIS");
    const QString pruefSelect = QStringLiteral("SELECT ") + pc.join(QLatin1Char(','))
        + QStringLiteral(" FROM PRUEFUNGEN WHERE OBJEKTE_ID =:ID ORDER BY ");
    dsetPruefungen = new DataSet(QStringLiteral("dsetPruefungen"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetPruefungen;
        d.setSelectSQL(pruefSelect + QStringLiteral("DATUM"));
        d.setTableStatements(QStringLiteral("PRUEFUNGEN"), pc);
        d.setRefreshSQL(QStringLiteral("SELECT ") + pc.join(QLatin1Char(','))
                        + QStringLiteral(" FROM PRUEFUNGEN WHERE OBJEKTE_ID =:ID AND PRUEFUNGEN.ID = :OLD_ID"));
        d.setGenerator(QStringLiteral("SEQ_PRUEFUNGEN"), QStringLiteral("ID"));
        d.setMasterSource(dsrcObjekte);
        d.addField(QStringLiteral("ID"), FieldType::Integer);
        d.addField(QStringLiteral("BEZEICHNUNG"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("DATUM"), FieldType::DateTime).setDisplayFormat(QStringLiteral("dd.mm.yyyy HH:mm"));
        d.addField(QStringLiteral("NEXT_DATUM"), FieldType::DateTime).setDisplayFormat(QStringLiteral("dd.mm.yyyy HH:mm"));
        d.addField(QStringLiteral("PRUEFER"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("SERIENNUMMER"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("PRUEFGERAET"), FieldType::Text).setSize(60);
        d.addField(QStringLiteral("BEMERKUNG"), FieldType::Memo);
        d.addField(QStringLiteral("OBJEKTE_ID"), FieldType::Integer);
        d.addField(QStringLiteral("PRUEFGRUNDLAGE"), FieldType::Text).setSize(60);
        d.addField(QStringLiteral("PRUEFANLASS"), FieldType::Text).setSize(50);
        d.addField(QStringLiteral("KALIBRIERUNG_BIS"), FieldType::DateTime).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    }
    dsrcPruefungen = new DataSource(dsetPruefungen, this);

    dsetPruefungen2 = new DataSet(QStringLiteral("dsetPruefungen2"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetPruefungen2;
        d.setSelectSQL(pruefSelect + QStringLiteral("BEZEICHNUNG COLLATE DE_DE"));
        d.setTableStatements(QStringLiteral("PRUEFUNGEN"), pc);
        d.setGenerator(QStringLiteral("SEQ_PRUEFUNGEN"), QStringLiteral("ID"));
        d.setMasterSource(dsrcObjekte);
        d.addField(QStringLiteral("ID"), FieldType::Integer).setVisible(false);
        d.addField(QStringLiteral("BEZEICHNUNG"), FieldType::Text).setSize(50).setLabel(QStringLiteral("Bezeichnung")).setWidth(24);
        d.addField(QStringLiteral("DATUM"), FieldType::DateTime).setLabel(QStringLiteral("Datum")).setWidth(14)
            .setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
        d.addField(QStringLiteral("NEXT_DATUM"), FieldType::DateTime).setLabel(QStringLiteral("Nächste Prüfung")).setWidth(16)
            .setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
        d.addField(QStringLiteral("PRUEFER"), FieldType::Text).setSize(50).setLabel(QStringLiteral("Prüfer")).setWidth(31);
        d.addField(QStringLiteral("SERIENNUMMER"), FieldType::Text).setSize(50).setVisible(false);
        d.addField(QStringLiteral("PRUEFGERAET"), FieldType::Text).setSize(60).setVisible(false);
        d.addField(QStringLiteral("BEMERKUNG"), FieldType::Memo).setVisible(false);
        d.addField(QStringLiteral("OBJEKTE_ID"), FieldType::Integer).setVisible(false);
        d.addField(QStringLiteral("PRUEFGRUNDLAGE"), FieldType::Text)
            .setSize(60)
            .setVisible(false)
            .setOnChange([this](ds::Field& f) { dsetPruefungen2PRUEFGRUNDLAGEChange(f); });
        d.addField(QStringLiteral("PRUEFANLASS"), FieldType::Text).setSize(50).setVisible(false);
        d.addField(QStringLiteral("KALIBRIERUNG_BIS"), FieldType::DateTime)
            .setVisible(false)
            .setDisplayFormat(QStringLiteral("dd.mm.yyyy"))
            .setEditFormat(QStringLiteral("dd.mm.yyyy"));
        d.beforeInsert = [this](DataSet& x) { dsetPruefungen2BeforeInsert(x); };
        d.onNewRecord = [this](DataSet& x) { dsetPruefungen2NewRecord(x); };
        d.beforePost = checkPruefungComplete;
        d.afterPost = [this](DataSet& x) { dsetPruefungen2AfterPost(x); };
        d.beforeDelete = [this](DataSet&) { refuseWhileEditing({dsetPruefschritte}); };
        d.afterDelete = [this](DataSet& x) { dsetPruefungen2AfterDelete(x); };
    }
    dsrcPruefungen2 = new DataSource(dsetPruefungen2, this);

    // -- the key/value table; opened by its window only
    dsetDbSettings = new DataSet(QStringLiteral("dsetDbSettings"), &Database, &Transaction, this);
    {
        DataSet& d = *dsetDbSettings;
        const QStringList c = cols("ID,BEZEICHNUNG,WERT");
        d.setSelectSQL(QStringLiteral("SELECT ID,BEZEICHNUNG,WERT FROM SETTINGS"));
        d.setTableStatements(QStringLiteral("SETTINGS"), c);
        d.addField(QStringLiteral("ID"), FieldType::Integer).setWidth(4);
        d.addField(QStringLiteral("BEZEICHNUNG"), FieldType::Text).setSize(128).setLabel(QStringLiteral("Bezeichnung")).setWidth(40);
        d.addField(QStringLiteral("WERT"), FieldType::Text).setSize(128).setLabel(QStringLiteral("Wert")).setWidth(30);
    }
    dsrcDbSettings = new DataSource(dsetDbSettings, this);
}

namespace {

std::optional<int> key(DataSet& d, const char* field)
{
    const ds::Field& f = d.fieldByName(QString::fromLatin1(field));
    if (f.isNull())
        return std::nullopt;
    return int(f.asInteger());
}

} // namespace

// A record saved in its window becomes the selection, with the lists below it read for it:
// what the user enters next lands where he sees it.
void TfrmDM::dsetKundenAfterPost(DataSet& d)
{
    FSelection->select({key(d, "ID"), std::nullopt, std::nullopt, std::nullopt});
}

void TfrmDM::dsetObjekteBeforeInsert(DataSet&)
{
    if (!dsetKunden->isActive() || dsetKunden->isEmpty()) {
        dialogs().beep();
        dialogs().message(nullptr, QStringLiteral("Bitte zuerst einen Kunden anlegen."), QString(), IDialogs::Information);
        throw ds::Abort();
    }
}

void TfrmDM::dsetObjekteNewRecord(DataSet& d)
{
    // Without a current customer the empty key reads as 0, which the foreign key refuses.
    d.fieldByName(QStringLiteral("KUNDEN_ID")).setAsInteger(dsetKunden->fieldByName(QStringLiteral("ID")).asInteger());
}

void TfrmDM::dsetObjekteAfterPost(DataSet& d)
{
    FSelection->select({key(d, "KUNDEN_ID"), key(d, "ID"), std::nullopt, std::nullopt});
}

void TfrmDM::dsetPruefungen2BeforeInsert(DataSet&)
{
    if (!dsetObjekte->isActive() || dsetObjekte->isEmpty()) {
        dialogs().beep();
        dialogs().message(nullptr, QStringLiteral("Bitte zuerst ein Objekt anlegen."), QString(), IDialogs::Information);
        throw ds::Abort();
    }
}

void TfrmDM::dsetPruefungen2NewRecord(DataSet& d)
{
    d.fieldByName(QStringLiteral("OBJEKTE_ID")).setAsInteger(dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger());
    const QDate today = Clock::today();
    d.fieldByName(QStringLiteral("DATUM")).setAsDateTime(fb::wallClock(today));
    // QDate::addMonths keeps the day, or takes the month's last day where it does not exist
    d.fieldByName(QStringLiteral("NEXT_DATUM")).setAsDateTime(fb::wallClock(today.addMonths(12)));
    // The instrument and usually the inspector stay from one inspection of an object to the
    // next: taken from its latest inspection, so a new one is not refused box by box.
    fb::Statement st(&Database, &Transaction);
    // The instrument's calibration date goes with it, and the reason for the test is usually
    // the same again.
    st.prepare(QStringLiteral("SELECT FIRST 1 PRUEFER, SERIENNUMMER, PRUEFGERAET, KALIBRIERUNG_BIS, PRUEFANLASS FROM PRUEFUNGEN"
                              " WHERE OBJEKTE_ID = :ID ORDER BY DATUM DESC, ID DESC"));
    st.setParam(0, fb::Value(dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger()));
    st.execute();
    if (st.fetch()) {
        for (int i = 0; i < st.columnCount(); ++i)
            if (!st.isNull(i))
                d.fieldByName(st.column(i).name).setValue(st.value(i));
    }
    st.closeCursor();
    ds::Field& anlass = d.fieldByName(QStringLiteral("PRUEFANLASS"));
    if (anlass.isNull())
        anlass.setAsString(pruefanlassTexte().front());
    // a new inspection is judged by the current standards
    d.fieldByName(QStringLiteral("PRUEFGRUNDLAGE")).setAsString(pruefgrundlageText(Pruefgrundlage::En2021));
    // On a server the login tells who inspects.
    ds::Field& pruefer = d.fieldByName(QStringLiteral("PRUEFER"));
    if (!FLoginFullName.isEmpty())
        pruefer.setAsString(FLoginFullName.left(pruefer.size() > 0 ? pruefer.size() : 50));
}

void TfrmDM::dsetPruefungen2PRUEFGRUNDLAGEChange(ds::Field& f)
{
    // The rules an inspection was judged by stay with its measurements: stored verdicts and
    // printed protocols would otherwise disagree.
    if (f.isNull() || !pruefgrundlageTexte().contains(f.asString()))
        ds::refuse(QStringLiteral("Bitte eine der angebotenen Prüfgrundlagen wählen."), IDialogs::Warning);
    const ds::Field& id = f.dataSet()->fieldByName(QStringLiteral("ID"));
    if (id.isNull())
        return;
    ds::Query q(&Database, &Transaction);
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = ?"));
    q.setParam(0, fb::Value(id.asInteger()));
    q.exec();
    const int n = q.eof() ? 0 : q.value(0).toInt();
    q.close();
    if (n > 0)
        ds::refuse(QStringLiteral("Die Prüfgrundlage kann nicht mehr geändert werden: zu dieser Prüfung sind schon "
                                  "Messungen gespeichert, und sie bleiben nach der Prüfgrundlage bewertet, nach der sie gemessen wurden."),
                   IDialogs::Warning);
}

void TfrmDM::dsetPruefungen2AfterPost(DataSet& d)
{
    FSelection->select({key(*dsetObjekte, "KUNDEN_ID"), key(d, "OBJEKTE_ID"), key(d, "ID"), std::nullopt});
}

// After a delete the selection stays where it was, or takes the first entry where its
// record went (with everything below it).
void TfrmDM::dsetKundenAfterDelete(DataSet&)
{
    FSelection->select(FSelection->keys());
}

void TfrmDM::dsetObjekteAfterDelete(DataSet&)
{
    FSelection->select(FSelection->keys());
}

void TfrmDM::dsetPruefungen2AfterDelete(DataSet&)
{
    FSelection->select(FSelection->keys());
}

void TfrmDM::dsetAuftragnehmerCalcFields(DataSet& d)
{
    d.fieldByName(QStringLiteral("PlzOrt"))
        .setValue(d.fieldByName(QStringLiteral("PLZ")).asString() + QLatin1Char(' ') + d.fieldByName(QStringLiteral("ORT")).asString());
}
