#include "db/core/tfirebird.h"

#include "db/fb/fbapi.h"

#include <QStringList>

namespace {

// Table creation statements: lower-case names (GRENZWERTE upper case), only the columns
// a table had when it was first created; later columns are added by ALTER TABLE below,
// the same statements the upgrade runs on older files.
const char* const kCreateTables[] = {
    "CREATE TABLE auftragnehmer (id INTEGER NOT NULL, name VARCHAR(60) NOT NULL, name2 VARCHAR(60), "
    "zusatz VARCHAR(60), strasse VARCHAR(60), plz VARCHAR(10), ort VARCHAR(50), land VARCHAR(50), "
    "PRIMARY KEY (id)) ;",

    "CREATE TABLE kunden (id INTEGER NOT NULL, aktiv DOM_BOOLEAN DEFAULT 1 NOT NULL, name VARCHAR(60) NOT NULL, "
    "name2 VARCHAR(60), zusatz VARCHAR(60), strasse VARCHAR(60), plz VARCHAR(10), ort VARCHAR(50), "
    "land VARCHAR(50), telefon VARCHAR(30), mobil VARCHAR(30), fax VARCHAR(30), bemerkung BLOB SUB_TYPE TEXT, "
    "email VARCHAR(200), PRIMARY KEY (id)) ;",

    "CREATE TABLE objekte (id INTEGER NOT NULL, aktiv DOM_BOOLEAN DEFAULT 1 NOT NULL, name VARCHAR(60) NOT NULL, "
    "name2 VARCHAR(60), zusatz VARCHAR(60), strasse VARCHAR(60), plz VARCHAR(10), ort VARCHAR(50), "
    "land VARCHAR(50), telefon VARCHAR(30), mobil VARCHAR(30), fax VARCHAR(30), bemerkung BLOB SUB_TYPE TEXT, "
    "kunden_id INTEGER NOT NULL, PRIMARY KEY (id)) ;",

    "CREATE TABLE pruefungen (id INTEGER NOT NULL, bezeichnung VARCHAR(50) NOT NULL, datum TIMESTAMP NOT NULL, "
    "next_datum TIMESTAMP NOT NULL, pruefer VARCHAR(50) NOT NULL, seriennummer VARCHAR(50) NOT NULL, "
    "pruefgeraet VARCHAR(60) NOT NULL, bemerkung BLOB SUB_TYPE TEXT, objekte_id INTEGER NOT NULL, "
    "PRIMARY KEY (id)) ;",

    "CREATE TABLE prueflinge (id INTEGER NOT NULL, bezeichnung VARCHAR(50), nummer DECIMAL(18,0), "
    "schutzklasse VARCHAR(10), ort VARCHAR(50), pruefinterval INTEGER NOT NULL, objekte_id INTEGER NOT NULL, "
    "PRIMARY KEY (id)) ;",

    "CREATE TABLE pruefschritte (prueflinge_id INTEGER NOT NULL, pruefungen_id INTEGER NOT NULL, "
    "pruefdatum TIMESTAMP DEFAULT current_timestamp NOT NULL, sichtpruefung_bestanden DOM_BOOLEAN, "
    "schutzleitwiderstand DECIMAL(18,4), schutzleitwiderstand_bestanden DOM_BOOLEAN, "
    "isolationspruefung DECIMAL(18,4), isolationspruefung_bestanden DOM_BOOLEAN, "
    "ersatzableitstrom DECIMAL(18,4), ersatzableitstrom_bestanden DOM_BOOLEAN, "
    "differenzstrom DECIMAL(18,4), differenzstrom_bestanden DOM_BOOLEAN, "
    "beruehrungstrom DECIMAL(18,4), beruehrungstrom_bestanden DOM_BOOLEAN, "
    "funktionspruefung_bestanden DOM_BOOLEAN, bemerkung BLOB SUB_TYPE TEXT, "
    "PRIMARY KEY (prueflinge_id, pruefungen_id)) ;",

    "CREATE TABLE GRENZWERTE (id INTEGER NOT NULL, bezeichnung VARCHAR(50) NOT NULL, bez1 VARCHAR(20), "
    "wert DECIMAL(18,4), bez2 VARCHAR(20), PRIMARY KEY (id)) ;",

    "CREATE TABLE schutzklassen (kuerzel VARCHAR(10) NOT NULL, bezeichnung VARCHAR(20) NOT NULL, "
    "PRIMARY KEY (kuerzel)) ;",
};

const char* const kView =
    "CREATE VIEW pruefprotokoll AS SELECT DISTINCT k.ID as kunde_id, k.NAME kunde_name, k.NAME2 as kunde_name2, "
    "k.ZUSATZ as kunde_zusatz, k.STRASSE, k.PLZ || ' ' || k.ORT as kunde_plzort, o.ID as objekt_id, "
    "o.NAME as objekt_name, o.NAME2 as objekt_name2, o.ZUSATZ as objekt_zusatz, o.STRASSE as objekt_strasse, "
    "o.PLZ || ' ' || o.ORT as objekt_plzort, p.ID as pruefung_id, p.BEZEICHNUNG as pruefung_bezeichnung, "
    "p.datum as pruefung_datum, p.NEXT_DATUM as pruefung_nextdatum, p.PRUEFER as pruefung_pruefer, "
    "p.seriennummer as pruefung_seriennummer, p.pruefgeraet as pruefung_pruefgeraet, l.ID as pruefling_id, "
    "l.BEZEICHNUNG as pruefling_bezeichnung, l.NUMMER as pruefling_nummer, l.schutzklasse as pruefling_schutzklasse, "
    "l.ORT as pruefling_ort, l.PRUEFINTERVAL as pruefling_pruefinterval, s.PRUEFDATUM, "
    "dateadd(month, l.PRUEFINTERVAL, s.PRUEFDATUM) as PRUEFDATUM_NEXT, s.SICHTPRUEFUNG_BESTANDEN, "
    "s.SCHUTZLEITWIDERSTAND, s.SCHUTZLEITWIDERSTAND_BESTANDEN, s.ISOLATIONSPRUEFUNG, s.ISOLATIONSPRUEFUNG_BESTANDEN, "
    "s.ERSATZABLEITSTROM, s.ERSATZABLEITSTROM_BESTANDEN, s.DIFFERENZSTROM, s.DIFFERENZSTROM_BESTANDEN, "
    "s.BERUEHRUNGSTROM, s.BERUEHRUNGSTROM_BESTANDEN, s.FUNKTIONSPRUEFUNG_BESTANDEN, s.BEMERKUNG, "
    "l.GRENZWERT0 AS PRUEFLING_GRENZWERT0, l.SERIENNR AS PRUEFLING_SERIENNR, l.HERSTELLER AS PRUEFLING_HERSTELLER, "
    "l.BEMERKUNG AS PRUEFLING_BEMERKUNG, l.VARIABEL AS PRUEFLING_VARIABEL, l.LAENGE AS PRUEFLING_LAENGE "
    "FROM KUNDEN AS K JOIN OBJEKTE AS O ON O.KUNDEN_ID = K.ID  JOIN PRUEFUNGEN AS P ON P.OBJEKTE_ID = O.ID "
    "JOIN PRUEFLINGE AS L ON L.OBJEKTE_ID = O.ID JOIN PRUEFSCHRITTE AS S ON S.PRUEFLINGE_ID = L.ID "
    "AND S.PRUEFUNGEN_ID = P.ID ";

QString lit(const char* s)
{
    return QString::fromLatin1(s);
}

} // namespace

TFirebird::TFirebird(fb::Connection* database, fb::Transaction* transaction)
    : FDatabase(database), FTransaction(transaction), FQuery(std::make_unique<fb::Statement>(database, transaction))
{
}

TFirebird::~TFirebird() = default;

QString TFirebird::viewDefinition()
{
    return lit(kView);
}

QStringList TFirebird::tableStatements()
{
    QStringList s;
    s << QStringLiteral("CREATE DOMAIN DOM_BOOLEAN SMALLINT;");
    for (const char* t : kCreateTables)
        s << lit(t);
    for (const char* seq : {"SEQ_KUNDEN", "SEQ_OBJEKTE", "SEQ_PRUEFLINGE", "SEQ_PRUEFUNGEN", "SEQ_AUFTRAGNEHMER"})
        s << QStringLiteral("CREATE SEQUENCE %1 ;").arg(lit(seq));
    s << QStringLiteral("ALTER TABLE objekte ADD CONSTRAINT objekte_kunden FOREIGN KEY (kunden_id) REFERENCES kunden (id) ON DELETE CASCADE ON UPDATE CASCADE ;")
      << QStringLiteral("ALTER TABLE pruefungen ADD CONSTRAINT pruefungen_objekte FOREIGN KEY (objekte_id) REFERENCES objekte (id) ON DELETE CASCADE ON UPDATE CASCADE ;")
      << QStringLiteral("ALTER TABLE prueflinge ADD CONSTRAINT prueflinge_objekte FOREIGN KEY (objekte_id) REFERENCES objekte (id) ON DELETE CASCADE ON UPDATE CASCADE ;")
      << QStringLiteral("ALTER TABLE pruefschritte ADD CONSTRAINT pruefschritte_prueflinge FOREIGN KEY (prueflinge_id) REFERENCES prueflinge (id) ON DELETE CASCADE ON UPDATE CASCADE ;")
      << QStringLiteral("ALTER TABLE pruefschritte ADD CONSTRAINT pruefschritte_pruefungen FOREIGN KEY (pruefungen_id) REFERENCES pruefungen (id) ON DELETE CASCADE ON UPDATE CASCADE ;");
    s << QStringLiteral("ALTER TABLE PRUEFLINGE ADD GRENZWERT0 DECIMAL(18,4) DEFAULT 0.3000 NOT NULL; ")
      << QStringLiteral("ALTER TABLE PRUEFLINGE ADD SERIENNR VARCHAR(80); ")
      << QStringLiteral("ALTER TABLE PRUEFLINGE ADD HERSTELLER VARCHAR(80); ")
      << QStringLiteral("ALTER TABLE PRUEFLINGE ADD BEMERKUNG VARCHAR(80); ")
      << QStringLiteral("ALTER TABLE PRUEFLINGE ADD VARIABEL DOM_BOOLEAN DEFAULT 0 NOT NULL; ")
      << QStringLiteral("ALTER TABLE PRUEFLINGE ADD LAENGE DECIMAL (18,4); ");
    s << viewDefinition();
    s << QStringLiteral("ALTER TABLE GRENZWERTE ADD WERT_I DECIMAL (18,4); ")
      << QStringLiteral("UPDATE GRENZWERTE SET WERT_I = WERT; ")
      << QStringLiteral("UPDATE GRENZWERTE SET WERT_I = 3.5 WHERE ID = 2; ");
    return s;
}

void TFirebird::execStatement(const QString& sql)
{
    FTransaction->start();
    FQuery->prepare(sql);
    FQuery->execute();
    FTransaction->commit();
    // After DDL a kept statement could refer to an outdated table format.
    FQuery->unprepare();
}

void TFirebird::doTables()
{
    if (!FDatabase->isOpen())
        FDatabase->open();
    const QStringList statements = tableStatements();
    for (const QString& sql : statements)
        execStatement(sql);
}

void TFirebird::doDefaults()
{
    struct Limit {
        int id;
        const char* name;
        const char* kind;
        qint64 wert; // in 1/10000
        const char* unit;
        qint64 wertI;
    };
    static const Limit limits[] = {
        {0, "Schutzleiterwiderstand", "Max.", 3000, "Ohm", 3000},
        {1, "Isolationsprüfung", "Min.", 20000, "MOhm", 20000},
        {2, "Ersatzableitstrom", "Max.", 5000, "mA", 35000},
        {3, "Differenzstrom", "Max.", 35000, "mA", 35000},
        {4, "Berührungsstrom", "Max.", 5000, "mA", 5000},
    };

    // One transaction for all initial rows: the positional insert needs GRENZWERTE to
    // have exactly its first six columns, so WERT_II and WERT_III come only afterwards.
    FTransaction->start();
    FQuery->prepare(QStringLiteral("INSERT INTO GRENZWERTE VALUES (:a,:b,:c,:d,:e, :f)"));
    for (const Limit& l : limits) {
        FQuery->setParam(0, l.id);
        FQuery->setParam(1, QString::fromUtf8(l.name));
        FQuery->setParam(2, lit(l.kind));
        FQuery->setParam(3, fb::Decimal(l.wert, 4));
        FQuery->setParam(4, lit(l.unit));
        FQuery->setParam(5, fb::Decimal(l.wertI, 4));
        FQuery->execute();
    }
    FQuery->prepare(QStringLiteral("INSERT INTO SCHUTZKLASSEN (KUERZEL, BEZEICHNUNG) VALUES (:a,:b)"));
    for (const char* k : {"I", "II", "III"}) {
        FQuery->setParam(0, lit(k));
        FQuery->setParam(1, QStringLiteral("Schutzklasse ") + lit(k));
        FQuery->execute();
    }
    FQuery->prepare(QStringLiteral("INSERT INTO AUFTRAGNEHMER (ID, NAME) VALUES (1, 'Auftraggeber...')"));
    FQuery->execute();
    FTransaction->commit();
    FQuery->unprepare();

    for (const char* sql : {"UPDATE GRENZWERTE SET WERT_I = 1 WHERE ID = 1; ",
                            "UPDATE GRENZWERTE SET WERT_I = 0.5 WHERE ID = 4; ",
                            "ALTER TABLE GRENZWERTE ADD WERT_II DECIMAL (18,4); ",
                            "ALTER TABLE GRENZWERTE ADD WERT_III DECIMAL (18,4); ",
                            "UPDATE GRENZWERTE SET WERT_II = 2 WHERE ID = 1; ",
                            "UPDATE GRENZWERTE SET WERT_II = 0.5 WHERE ID = 2; ",
                            "UPDATE GRENZWERTE SET WERT_II = 0.5 WHERE ID = 3; ",
                            "UPDATE GRENZWERTE SET WERT_III = 0.25 WHERE ID = 1; "})
        execStatement(lit(sql));
}
