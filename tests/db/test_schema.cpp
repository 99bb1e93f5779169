// The schema and initial rows of a new database file, read back from the system tables.
#include "catalog.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/core/tfirebird.h"
#include "db/core/tupdatedb.h"
#include "db/fb/fbapi.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString L(const char* s)
{
    return QString::fromUtf8(s);
}

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << L(s);
    return out;
}

// One file built by TFirebird alone (no upgrade yet), shared by the read-only checks.
class NewSchema : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString path = testenv::freshPath(QStringLiteral("neu.fdb"));
        conn = new fb::Connection;
        conn->setDatabaseName(path);
        conn->createDatabase();
        conn->close();
        disableForcedWrites(path);
        tra = new fb::Transaction(conn);
        {
            TFirebird schema(conn, tra);
            schema.doTables(); // opens the connection itself
            schema.doDefaults();
        }
        conn->close();
        pristine = testenv::freshPath(QStringLiteral("kopie.fdb"));
        QFile::copy(path, pristine);
        conn->open();
    }
    static void TearDownTestSuite()
    {
        delete tra;
        delete conn;
    }
    void TearDown() override { tra->rollback(); }
    static fb::Connection* conn;
    static fb::Transaction* tra;
    static QString pristine; // closed copy of the file, not yet upgraded
};
fb::Connection* NewSchema::conn = nullptr;
fb::Transaction* NewSchema::tra = nullptr;
QString NewSchema::pristine;

TEST_F(NewSchema, HoldsTheEightTablesAndTheViewButNoSettings)
{
    EXPECT_EQ(catalog::relations(*conn, *tra),
              list({"AUFTRAGNEHMER", "GRENZWERTE", "KUNDEN", "OBJEKTE", "PRUEFLINGE", "PRUEFPROTOKOLL",
                    "PRUEFSCHRITTE", "PRUEFUNGEN", "SCHUTZKLASSEN"}));
    EXPECT_EQ(catalog::scalar(*conn, *tra,
                              L("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PRUEFPROTOKOLL' "
                                "AND RDB$VIEW_BLR IS NOT NULL")),
              L("1"));
}

TEST_F(NewSchema, DomainIsAPlainSmallint)
{
    EXPECT_EQ(catalog::rows(*conn, *tra,
                            L("SELECT RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE, "
                              "RDB$NULL_FLAG FROM RDB$FIELDS WHERE RDB$FIELD_NAME NOT STARTING WITH 'RDB$' "
                              "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")),
              list({"DOM_BOOLEAN|7|<null>|<null>|<null>"}));
}

TEST_F(NewSchema, TablesHaveEveryColumnWithTypeNullabilityDefaultAndKey)
{
    struct Table {
        const char* name;
        QStringList columns;
        QStringList key;
    };
    const QStringList address = list({"NAME2 VARCHAR(60)", "ZUSATZ VARCHAR(60)", "STRASSE VARCHAR(60)",
                                      "PLZ VARCHAR(10)", "ORT VARCHAR(50)", "LAND VARCHAR(50)"});
    const QStringList contact = list({"TELEFON VARCHAR(30)", "MOBIL VARCHAR(30)", "FAX VARCHAR(30)",
                                      "BEMERKUNG BLOB SUB_TYPE TEXT"});
    const QStringList master = list({"ID INTEGER NOT NULL", "AKTIV DOM_BOOLEAN DEFAULT 1 NOT NULL",
                                     "NAME VARCHAR(60) NOT NULL"}) + address + contact;
    const Table tables[] = {
        {"AUFTRAGNEHMER", list({"ID INTEGER NOT NULL", "NAME VARCHAR(60) NOT NULL"}) + address, list({"ID"})},
        {"KUNDEN", master + list({"EMAIL VARCHAR(200)"}), list({"ID"})},
        {"OBJEKTE", master + list({"KUNDEN_ID INTEGER NOT NULL"}), list({"ID"})},
        {"PRUEFUNGEN",
         list({"ID INTEGER NOT NULL", "BEZEICHNUNG VARCHAR(50) NOT NULL", "DATUM TIMESTAMP NOT NULL",
               "NEXT_DATUM TIMESTAMP NOT NULL", "PRUEFER VARCHAR(50) NOT NULL",
               "SERIENNUMMER VARCHAR(50) NOT NULL", "PRUEFGERAET VARCHAR(60) NOT NULL",
               "BEMERKUNG BLOB SUB_TYPE TEXT", "OBJEKTE_ID INTEGER NOT NULL"}),
         list({"ID"})},
        {"PRUEFLINGE",
         list({"ID INTEGER NOT NULL", "BEZEICHNUNG VARCHAR(50)", "NUMMER DECIMAL(18,0)", "SCHUTZKLASSE VARCHAR(10)",
               "ORT VARCHAR(50)", "PRUEFINTERVAL INTEGER NOT NULL", "OBJEKTE_ID INTEGER NOT NULL",
               "GRENZWERT0 DECIMAL(18,4) DEFAULT 0.3000 NOT NULL", "SERIENNR VARCHAR(80)",
               "HERSTELLER VARCHAR(80)", "BEMERKUNG VARCHAR(80)", "VARIABEL DOM_BOOLEAN DEFAULT 0 NOT NULL",
               "LAENGE DECIMAL(18,4)"}),
         list({"ID"})},
        {"PRUEFSCHRITTE",
         list({"PRUEFLINGE_ID INTEGER NOT NULL", "PRUEFUNGEN_ID INTEGER NOT NULL",
               "PRUEFDATUM TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL", "SICHTPRUEFUNG_BESTANDEN DOM_BOOLEAN",
               "SCHUTZLEITWIDERSTAND DECIMAL(18,4)", "SCHUTZLEITWIDERSTAND_BESTANDEN DOM_BOOLEAN",
               "ISOLATIONSPRUEFUNG DECIMAL(18,4)", "ISOLATIONSPRUEFUNG_BESTANDEN DOM_BOOLEAN",
               "ERSATZABLEITSTROM DECIMAL(18,4)", "ERSATZABLEITSTROM_BESTANDEN DOM_BOOLEAN",
               "DIFFERENZSTROM DECIMAL(18,4)", "DIFFERENZSTROM_BESTANDEN DOM_BOOLEAN",
               "BERUEHRUNGSTROM DECIMAL(18,4)", "BERUEHRUNGSTROM_BESTANDEN DOM_BOOLEAN",
               "FUNKTIONSPRUEFUNG_BESTANDEN DOM_BOOLEAN", "BEMERKUNG BLOB SUB_TYPE TEXT"}),
         list({"PRUEFLINGE_ID", "PRUEFUNGEN_ID"})},
        {"GRENZWERTE",
         list({"ID INTEGER NOT NULL", "BEZEICHNUNG VARCHAR(50) NOT NULL", "BEZ1 VARCHAR(20)", "WERT DECIMAL(18,4)",
               "BEZ2 VARCHAR(20)", "WERT_I DECIMAL(18,4)", "WERT_II DECIMAL(18,4)", "WERT_III DECIMAL(18,4)"}),
         list({"ID"})},
        {"SCHUTZKLASSEN", list({"KUERZEL VARCHAR(10) NOT NULL", "BEZEICHNUNG VARCHAR(20) NOT NULL"}),
         list({"KUERZEL"})},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(catalog::columns(*conn, *tra, L(t.name)), t.columns);
        EXPECT_EQ(catalog::primaryKey(*conn, *tra, L(t.name)), t.key);
    }
    // Text columns take the database's character set.
    EXPECT_EQ(catalog::rows(*conn, *tra,
                            L("SELECT DISTINCT cs.RDB$CHARACTER_SET_NAME FROM RDB$RELATION_FIELDS rf "
                              "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                              "JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
                              "WHERE rf.RDB$SYSTEM_FLAG = 0 AND f.RDB$FIELD_TYPE IN (37, 261) "
                              "AND f.RDB$FIELD_SUB_TYPE IN (0, 1)")),
              list({"ISO8859_1"}));
}

TEST_F(NewSchema, FiveSequencesStartAtOne)
{
    const QStringList names =
        list({"SEQ_AUFTRAGNEHMER", "SEQ_KUNDEN", "SEQ_OBJEKTE", "SEQ_PRUEFLINGE", "SEQ_PRUEFUNGEN"});
    ASSERT_EQ(catalog::sequences(*conn, *tra), names);
    // Use a copy: drawing a value is not undone by a rollback.
    const QString copy = createSchemaDatabase();
    fb::Connection c;
    c.setDatabaseName(copy);
    c.open();
    fb::Transaction t(&c);
    for (const QString& seq : names)
        EXPECT_EQ(catalog::scalar(c, t, QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(seq)),
                  L("1"))
            << seq.toStdString();
}

TEST_F(NewSchema, ForeignKeysCascadeOnDeleteAndUpdate)
{
    EXPECT_EQ(catalog::foreignKeys(*conn, *tra),
              list({"OBJEKTE_KUNDEN OBJEKTE(KUNDEN_ID) -> KUNDEN ON UPDATE CASCADE ON DELETE CASCADE",
                    "PRUEFLINGE_OBJEKTE PRUEFLINGE(OBJEKTE_ID) -> OBJEKTE ON UPDATE CASCADE ON DELETE CASCADE",
                    "PRUEFSCHRITTE_PRUEFLINGE PRUEFSCHRITTE(PRUEFLINGE_ID) -> PRUEFLINGE ON UPDATE CASCADE ON DELETE CASCADE",
                    "PRUEFSCHRITTE_PRUEFUNGEN PRUEFSCHRITTE(PRUEFUNGEN_ID) -> PRUEFUNGEN ON UPDATE CASCADE ON DELETE CASCADE",
                    "PRUEFUNGEN_OBJEKTE PRUEFUNGEN(OBJEKTE_ID) -> OBJEKTE ON UPDATE CASCADE ON DELETE CASCADE"}));
    // No other index, trigger or check of our own.
    EXPECT_EQ(catalog::scalar(*conn, *tra, L("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0")), L("0"));
    EXPECT_EQ(catalog::scalar(*conn, *tra,
                              L("SELECT COUNT(*) FROM RDB$INDICES i WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
                                "(SELECT 1 FROM RDB$RELATION_CONSTRAINTS rc WHERE rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME)")),
              L("0"));
}

TEST_F(NewSchema, ViewHasItsFortySixColumnsInOrder)
{
    EXPECT_EQ(catalog::columnNames(*conn, *tra, L("PRUEFPROTOKOLL")),
              list({"KUNDE_ID", "KUNDE_NAME", "KUNDE_NAME2", "KUNDE_ZUSATZ", "STRASSE", "KUNDE_PLZORT",
                    "OBJEKT_ID", "OBJEKT_NAME", "OBJEKT_NAME2", "OBJEKT_ZUSATZ", "OBJEKT_STRASSE", "OBJEKT_PLZORT",
                    "PRUEFUNG_ID", "PRUEFUNG_BEZEICHNUNG", "PRUEFUNG_DATUM", "PRUEFUNG_NEXTDATUM", "PRUEFUNG_PRUEFER",
                    "PRUEFUNG_SERIENNUMMER", "PRUEFUNG_PRUEFGERAET", "PRUEFLING_ID", "PRUEFLING_BEZEICHNUNG",
                    "PRUEFLING_NUMMER", "PRUEFLING_SCHUTZKLASSE", "PRUEFLING_ORT", "PRUEFLING_PRUEFINTERVAL",
                    "PRUEFDATUM", "PRUEFDATUM_NEXT", "SICHTPRUEFUNG_BESTANDEN", "SCHUTZLEITWIDERSTAND",
                    "SCHUTZLEITWIDERSTAND_BESTANDEN", "ISOLATIONSPRUEFUNG", "ISOLATIONSPRUEFUNG_BESTANDEN",
                    "ERSATZABLEITSTROM", "ERSATZABLEITSTROM_BESTANDEN", "DIFFERENZSTROM", "DIFFERENZSTROM_BESTANDEN",
                    "BERUEHRUNGSTROM", "BERUEHRUNGSTROM_BESTANDEN", "FUNKTIONSPRUEFUNG_BESTANDEN", "BEMERKUNG",
                    "PRUEFLING_GRENZWERT0", "PRUEFLING_SERIENNR", "PRUEFLING_HERSTELLER", "PRUEFLING_BEMERKUNG",
                    "PRUEFLING_VARIABEL", "PRUEFLING_LAENGE"}));
}

TEST_F(NewSchema, InitialRows)
{
    EXPECT_EQ(catalog::rows(*conn, *tra,
                            L("SELECT ID, BEZEICHNUNG, BEZ1, BEZ2, WERT, WERT_I, WERT_II, WERT_III FROM GRENZWERTE ORDER BY ID")),
              list({"0|Schutzleiterwiderstand|Max.|Ohm|0.3|0.3|<null>|<null>",
                    "1|Isolationsprüfung|Min.|MOhm|2|1|2|0.25",
                    "2|Ersatzableitstrom|Max.|mA|0.5|3.5|0.5|<null>",
                    "3|Differenzstrom|Max.|mA|3.5|3.5|0.5|<null>",
                    "4|Berührungsstrom|Max.|mA|0.5|0.5|<null>|<null>"}));
    EXPECT_EQ(catalog::rows(*conn, *tra, L("SELECT KUERZEL, BEZEICHNUNG FROM SCHUTZKLASSEN ORDER BY KUERZEL")),
              list({"I|Schutzklasse I", "II|Schutzklasse II", "III|Schutzklasse III"}));
    EXPECT_EQ(catalog::rows(*conn, *tra, L("SELECT * FROM AUFTRAGNEHMER")),
              list({"1|Auftraggeber...|<null>|<null>|<null>|<null>|<null>|<null>"}));
    for (const char* table : {"KUNDEN", "OBJEKTE", "PRUEFUNGEN", "PRUEFLINGE", "PRUEFSCHRITTE"})
        EXPECT_EQ(catalog::scalar(*conn, *tra, QStringLiteral("SELECT COUNT(*) FROM %1").arg(L(table))), L("0"))
            << table;
}

TEST_F(NewSchema, FirstUpgradeAddsTheSettingsTableAndTheLaterColumnsOnly)
{
    fb::Connection c;
    c.setDatabaseName(testenv::freshPath(QStringLiteral("upgrade.fdb")));
    ASSERT_TRUE(QFile::copy(pristine, c.databaseName()));
    c.open();
    fb::Transaction t(&c);
    const QStringList before = catalog::dump(c, t);

    TUpdateDB upgrade(&c, &t);
    upgrade.CheckAndUpdate();
    EXPECT_EQ(upgrade.executedStatements(),
              list({"CREATE TABLE SETTINGS (id    INTEGER NOT NULL, bezeichnung VARCHAR(128), wert  VARCHAR(128), "
                    "PRIMARY KEY(id) ) ;",
                    "ALTER TABLE PRUEFSCHRITTE ADD SCHUTZLEITWIDERSTAND_VZ VARCHAR(1); ",
                    "ALTER TABLE PRUEFSCHRITTE ADD ISOLATIONSPRUEFUNG_VZ VARCHAR(1); ",
                    "ALTER TABLE PRUEFSCHRITTE ADD ERSATZABLEITSTROM_VZ VARCHAR(1); ",
                    "ALTER TABLE PRUEFSCHRITTE ADD DIFFERENZSTROM_VZ VARCHAR(1); ",
                    "ALTER TABLE PRUEFSCHRITTE ADD BERUEHRUNGSTROM_VZ VARCHAR(1); ",
                    "ALTER TABLE PRUEFUNGEN ADD PRUEFGRUNDLAGE VARCHAR(60) DEFAULT 'DIN VDE 0701-0702:2008-06' NOT NULL; ",
                    "ALTER TABLE PRUEFLINGE ADD QUERSCHNITT DECIMAL(18,4) DEFAULT 1.5 NOT NULL; ",
                    "ALTER TABLE PRUEFLINGE ADD HEIZLEISTUNG DECIMAL(18,4); ",
                    "ALTER TABLE PRUEFUNGEN ADD PRUEFANLASS VARCHAR(50); ",
                    "ALTER TABLE PRUEFUNGEN ADD KALIBRIERUNG_BIS TIMESTAMP; ",
                    "ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE_FUER VARCHAR(50); ",
                    "ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE DECIMAL(18,4); ",
                    "ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE_GRUND VARCHAR(200); ",
                    "ALTER TABLE PRUEFSCHRITTE ADD SCHUTZLEITERSTROM_VERFAHREN VARCHAR(20); ",
                    "ALTER TABLE PRUEFSCHRITTE ADD ISOLATION_PRUEFSPANNUNG INTEGER; "}));
    EXPECT_EQ(catalog::columns(c, t, L("SETTINGS")),
              list({"ID INTEGER NOT NULL", "BEZEICHNUNG VARCHAR(128)", "WERT VARCHAR(128)"}));
    EXPECT_EQ(catalog::primaryKey(c, t, L("SETTINGS")), list({"ID"}));
    EXPECT_EQ(catalog::scalar(c, t, L("SELECT COUNT(*) FROM SETTINGS")), L("0"));

    // Nothing else changed.
    QStringList after = catalog::dump(c, t);
    const int at = after.indexOf(L("RELATION SETTINGS"));
    ASSERT_GE(at, 0);
    after.erase(after.begin() + at, after.begin() + at + 5); // the relation, three columns, its key
    after.removeIf([](const QString& line) {
        if (line.contains(L("_VZ VARCHAR(1)")))
            return true;
        // the columns of today's standards and the record
        for (const char* spalte : {"PRUEFGRUNDLAGE ", "QUERSCHNITT ", "HEIZLEISTUNG ", "PRUEFANLASS ", "KALIBRIERUNG_BIS ",
                              "EIGENE_GRENZE", "SCHUTZLEITERSTROM_VERFAHREN ", "ISOLATION_PRUEFSPANNUNG "})
            if (line.trimmed().startsWith(L(spalte)))
                return true;
        return false;
    });
    EXPECT_EQ(after, before);
}

// Rows written through the schema behave as the reports and windows expect.
class SchemaData : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn.setDatabaseName(createSchemaDatabase());
        conn.open();
        tra = std::make_unique<fb::Transaction>(&conn);
    }
    void exec(const QString& sql)
    {
        fb::Statement s(&conn, tra.get());
        s.prepare(sql);
        s.execute();
        tra->commit();
    }
    QString count(const char* table)
    {
        return catalog::scalar(conn, *tra, QStringLiteral("SELECT COUNT(*) FROM %1").arg(L(table)));
    }
    // Customer 1 with one object, one inspection, two test items and their measurements.
    void fill(const char* plz = "'50667'", const char* datum = "'2024-01-31 09:30:00'", int interval = 1)
    {
        exec(QStringLiteral("INSERT INTO KUNDEN (ID, NAME, PLZ, ORT) VALUES (1, 'Bäckerei Groß', %1, 'Köln')")
                 .arg(L(plz)));
        exec(L("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID, PLZ, ORT) VALUES (1, 'Filiale', 1, '50668', 'Köln')"));
        exec(L("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, "
               "OBJEKTE_ID) VALUES (1, 'P1', '2024-01-31', '2025-01-31', 'Ohm', 'SN', 'Gerät', 1)"));
        for (int id : {1, 2})
            exec(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, "
                                "OBJEKTE_ID) VALUES (%1, 'Gerät %1', %1, 'I', %2, 1)")
                     .arg(id)
                     .arg(interval));
        for (int id : {1, 2})
            exec(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM) "
                                "VALUES (%1, 1, %2)")
                     .arg(id)
                     .arg(L(datum)));
    }
    fb::Connection conn;
    std::unique_ptr<fb::Transaction> tra;
};

TEST_F(SchemaData, NewItemsAndCustomersGetTheColumnDefaults)
{
    fill();
    EXPECT_EQ(catalog::scalar(conn, *tra, L("SELECT AKTIV FROM KUNDEN WHERE ID = 1")), L("1"));
    EXPECT_EQ(catalog::scalar(conn, *tra, L("SELECT GRENZWERT0, VARIABEL, LAENGE FROM PRUEFLINGE WHERE ID = 1")),
              L("0.3|0|<null>"));
}

TEST_F(SchemaData, DeletingACustomerLeavesNoOrphan)
{
    fill();
    // A second customer whose data must survive.
    exec(L("INSERT INTO KUNDEN (ID, NAME) VALUES (2, 'Andere')"));
    exec(L("INSERT INTO OBJEKTE (ID, NAME, KUNDEN_ID) VALUES (2, 'Halle', 2)"));
    exec(L("INSERT INTO PRUEFLINGE (ID, PRUEFINTERVAL, OBJEKTE_ID) VALUES (3, 12, 2)"));

    exec(L("DELETE FROM KUNDEN WHERE ID = 1"));
    EXPECT_EQ(count("OBJEKTE"), L("1"));
    EXPECT_EQ(count("PRUEFUNGEN"), L("0"));
    EXPECT_EQ(count("PRUEFLINGE"), L("1"));
    EXPECT_EQ(count("PRUEFSCHRITTE"), L("0"));
    EXPECT_EQ(count("PRUEFPROTOKOLL"), L("0"));
}

TEST_F(SchemaData, DeletingAnInspectionOrItemRemovesItsMeasurements)
{
    fill();
    exec(L("DELETE FROM PRUEFLINGE WHERE ID = 2"));
    EXPECT_EQ(catalog::rows(conn, *tra, L("SELECT PRUEFLINGE_ID FROM PRUEFSCHRITTE")), list({"1"}));
    exec(L("DELETE FROM PRUEFUNGEN WHERE ID = 1"));
    EXPECT_EQ(count("PRUEFSCHRITTE"), L("0"));
    EXPECT_EQ(count("PRUEFLINGE"), L("1"));
}

TEST_F(SchemaData, SecondMeasurementForSameItemAndInspectionIsRefused)
{
    fill();
    try {
        exec(L("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID) VALUES (1, 1)"));
        FAIL() << "duplicate accepted";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.text().contains(L("violation of PRIMARY or UNIQUE KEY"))) << e.text().toStdString();
        tra->rollback();
    }
    EXPECT_EQ(count("PRUEFSCHRITTE"), L("2"));
}

TEST_F(SchemaData, ViewJoinsAddressesAndComputesNextDate)
{
    struct Case {
        const char* plz;
        const char* datum;
        int interval;
        const char* plzort;
        const char* next;
    } cases[] = {
        {"'50667'", "'2024-01-31 09:30:00'", 1, "50667 Köln", "2024-02-29 09:30:00"},
        {"'50667'", "'2023-01-31 00:00:00'", 1, "50667 Köln", "2023-02-28 00:00:00"},
        {"NULL", "'2024-03-15 12:00:00'", 12, "<null>", "2025-03-15 12:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datum);
        exec(L("DELETE FROM KUNDEN"));
        fill(c.plz, c.datum, c.interval);
        EXPECT_EQ(catalog::rows(conn, *tra,
                                L("SELECT KUNDE_NAME, KUNDE_PLZORT, OBJEKT_PLZORT, PRUEFDATUM_NEXT, PRUEFLING_GRENZWERT0 "
                                  "FROM PRUEFPROTOKOLL WHERE PRUEFLING_ID = 1")),
                  QStringList{QStringLiteral("Bäckerei Groß|%1|50668 Köln|%2|0.3").arg(L(c.plzort), L(c.next))});
    }
}

} // namespace
