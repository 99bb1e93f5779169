// The upgrade run at every connect, on older files built from the fixture scripts.
#include "catalog.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/core/tfirebird.h"
#include "db/core/tupdatedb.h"
#include "db/fb/fbapi.h"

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

// The statements of each upgrade step, as the upgrade must run them.
const QStringList kSettings = list({"CREATE TABLE SETTINGS (id    INTEGER NOT NULL, bezeichnung VARCHAR(128), "
                                    "wert  VARCHAR(128), PRIMARY KEY(id) ) ;"});
const QStringList kItemColumns = list({"ALTER TABLE PRUEFLINGE ADD GRENZWERT0 DECIMAL(18,4) DEFAULT 0.3000 NOT NULL; ",
                                       "ALTER TABLE PRUEFLINGE ADD SERIENNR VARCHAR(80); ",
                                       "ALTER TABLE PRUEFLINGE ADD HERSTELLER VARCHAR(80); ",
                                       "ALTER TABLE PRUEFLINGE ADD BEMERKUNG VARCHAR(80); ",
                                       "ALTER TABLE PRUEFLINGE ADD VARIABEL DOM_BOOLEAN DEFAULT 0 NOT NULL; ",
                                       "ALTER TABLE PRUEFLINGE ADD LAENGE DECIMAL (18,4); "});
const QStringList kWertI = list({"ALTER TABLE GRENZWERTE ADD WERT_I DECIMAL (18,4); ",
                                 "UPDATE GRENZWERTE SET WERT_I = WERT; ",
                                 "UPDATE GRENZWERTE SET WERT_I = 3.5 WHERE ID = 2; "});
const QStringList kWertII = list({"ALTER TABLE GRENZWERTE ADD WERT_II DECIMAL (18,4); ",
                                  "ALTER TABLE GRENZWERTE ADD WERT_III DECIMAL (18,4); ",
                                  "UPDATE GRENZWERTE SET WERT_II = 2 WHERE ID = 1; ",
                                  "UPDATE GRENZWERTE SET WERT_II = 0.5 WHERE ID = 2; ",
                                  "UPDATE GRENZWERTE SET WERT_II = 0.5 WHERE ID = 3; ",
                                  "UPDATE GRENZWERTE SET WERT_III = 0.25 WHERE ID = 1; "});
const QStringList kMarks = list({"ALTER TABLE PRUEFSCHRITTE ADD SCHUTZLEITWIDERSTAND_VZ VARCHAR(1); ",
                                 "ALTER TABLE PRUEFSCHRITTE ADD ISOLATIONSPRUEFUNG_VZ VARCHAR(1); ",
                                 "ALTER TABLE PRUEFSCHRITTE ADD ERSATZABLEITSTROM_VZ VARCHAR(1); ",
                                 "ALTER TABLE PRUEFSCHRITTE ADD DIFFERENZSTROM_VZ VARCHAR(1); ",
                                 "ALTER TABLE PRUEFSCHRITTE ADD BERUEHRUNGSTROM_VZ VARCHAR(1); "});
const QStringList kStandards =
    list({"ALTER TABLE PRUEFUNGEN ADD PRUEFGRUNDLAGE VARCHAR(60) DEFAULT 'DIN VDE 0701-0702:2008-06' NOT NULL; ",
          "ALTER TABLE PRUEFLINGE ADD QUERSCHNITT DECIMAL(18,4) DEFAULT 1.5 NOT NULL; ",
          "ALTER TABLE PRUEFLINGE ADD HEIZLEISTUNG DECIMAL(18,4); ",
          "ALTER TABLE PRUEFUNGEN ADD PRUEFANLASS VARCHAR(50); ",
          "ALTER TABLE PRUEFUNGEN ADD KALIBRIERUNG_BIS TIMESTAMP; ",
          "ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE_FUER VARCHAR(50); ",
          "ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE DECIMAL(18,4); ",
          "ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE_GRUND VARCHAR(200); ",
          "ALTER TABLE PRUEFSCHRITTE ADD SCHUTZLEITERSTROM_VERFAHREN VARCHAR(20); ",
          "ALTER TABLE PRUEFSCHRITTE ADD ISOLATION_PRUEFSPANNUNG INTEGER; "});

QStringList viewCreate()
{
    return {TFirebird::viewDefinition()};
}
QStringList viewReplace()
{
    return QStringList{L("DROP VIEW pruefprotokoll; ")} + viewCreate();
}

// An older database file built from fixture scripts, attached.
class OldFile {
public:
    explicit OldFile(const QStringList& scripts)
    {
        const QString path = testenv::freshPath(QStringLiteral("alt.fdb"));
        conn.setDatabaseName(path);
        conn.createDatabase();
        conn.close();
        disableForcedWrites(path);
        conn.open();
        tra = std::make_unique<fb::Transaction>(&conn);
        for (const QString& s : scripts)
            loadSqlScript(conn, *tra, s);
    }
    QStringList rows(const char* sql) { return catalog::rows(conn, *tra, L(sql)); }

    fb::Connection conn;
    std::unique_ptr<fb::Transaction> tra;
};

// Catalogue of a file as a new database window makes it and its first connect upgrades it.
QStringList currentSchema()
{
    static QStringList dump;
    if (dump.isEmpty()) {
        fb::Connection c;
        c.setDatabaseName(createSchemaDatabase());
        c.open();
        fb::Transaction t(&c);
        dump = catalog::dump(c, t);
    }
    return dump;
}

TEST(UpgradeSteps, EachOlderLayoutGetsExactlyItsMissingStepsAndEndsCurrent)
{
    struct Case {
        const char* name;
        QStringList scripts;
        QStringList expected;
    };
    const Case cases[] = {
        {"current file",
         list({"upgrade_base.sql", "prueflinge_current.sql", "grenzwerte_current.sql", "settings_table.sql",
               "pruefschritte_marks.sql", "standards_columns.sql"}),
         {}},
        {"first version",
         list({"upgrade_base.sql", "prueflinge_v1.sql", "grenzwerte_wert.sql"}),
         kSettings + kItemColumns + viewReplace() + kWertI + kWertII + kMarks + kStandards},
        {"old test items and view",
         list({"upgrade_base.sql", "prueflinge_v1.sql", "grenzwerte_current.sql", "settings_table.sql", "pruefschritte_marks.sql"}),
         kItemColumns + viewReplace() + kStandards},
        {"limits without class columns",
         list({"upgrade_base.sql", "prueflinge_current.sql", "grenzwerte_wert.sql", "settings_table.sql", "pruefschritte_marks.sql",
               "standards_columns.sql"}),
         kWertI + kWertII},
        {"view missing",
         list({"upgrade_base.sql", "prueflinge_current.sql", "grenzwerte_current.sql", "settings_table.sql",
               "drop_view.sql", "pruefschritte_marks.sql", "standards_columns.sql"}),
         viewCreate()},
        {"measurements without bound marks",
         list({"upgrade_base.sql", "prueflinge_current.sql", "grenzwerte_current.sql", "settings_table.sql"}),
         kMarks + kStandards},
        {"before today's standards",
         list({"upgrade_base.sql", "prueflinge_current.sql", "grenzwerte_current.sql", "settings_table.sql",
               "pruefschritte_marks.sql"}),
         kStandards},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OldFile f(c.scripts);
        {
            TUpdateDB upgrade(&f.conn, f.tra.get());
            upgrade.CheckAndUpdate();
            EXPECT_EQ(upgrade.executedStatements(), c.expected);
        }
        QStringList schema = catalog::dump(f.conn, *f.tra);
        EXPECT_EQ(schema, currentSchema());
        // Run again, as at the next connect: nothing left to do.
        TUpdateDB again(&f.conn, f.tra.get());
        again.CheckAndUpdate();
        EXPECT_EQ(again.executedStatements(), QStringList());
    }
}

TEST(UpgradeSteps, NewFileFromSchemaBuilderIsLeftAlone)
{
    fb::Connection c;
    c.setDatabaseName(createSchemaDatabase());
    c.open();
    fb::Transaction t(&c);
    TUpdateDB upgrade(&c, &t);
    upgrade.CheckAndUpdate();
    EXPECT_EQ(upgrade.executedStatements(), QStringList());
}

TEST(UpgradeData, ExistingRowsKeepTheirDataAndGetTheNewDefaults)
{
    OldFile f(list({"upgrade_base.sql", "prueflinge_v1.sql", "grenzwerte_wert.sql"}));
    TUpdateDB(&f.conn, f.tra.get()).CheckAndUpdate();

    EXPECT_EQ(f.rows("SELECT ID, BEZEICHNUNG, NUMMER, SCHUTZKLASSE, ORT, PRUEFINTERVAL, OBJEKTE_ID, GRENZWERT0, "
                     "SERIENNR, HERSTELLER, BEMERKUNG, VARIABEL, LAENGE FROM PRUEFLINGE ORDER BY ID"),
              list({"1|Teigknetmaschine|1|I|Backstube|12|1|0.3|<null>|<null>|<null>|0|<null>",
                    "2|Kaffeemaschine|2|II|Verkauf|24|1|0.3|<null>|<null>|<null>|0|<null>"}));
    EXPECT_EQ(f.rows("SELECT NAME, PLZ, ORT, BEMERKUNG FROM KUNDEN"), list({"Bäckerei Groß|50667|Köln|Stammkunde"}));
    EXPECT_EQ(f.rows("SELECT NAME, ORT FROM AUFTRAGNEHMER"), list({"Elektro Märker GmbH|Köln"}));
    // The recreated view reads the old measurement together with the new columns.
    EXPECT_EQ(f.rows("SELECT KUNDE_PLZORT, PRUEFLING_BEZEICHNUNG, PRUEFDATUM, PRUEFDATUM_NEXT, SCHUTZLEITWIDERSTAND, "
                     "BEMERKUNG, PRUEFLING_GRENZWERT0, PRUEFLING_VARIABEL FROM PRUEFPROTOKOLL"),
              list({"50667 Köln|Teigknetmaschine|2019-03-04 10:15:00|2020-03-04 10:15:00|0.12|Stecker erneuert|0.3|0"}));
    // Stored inspections keep the 2008 rules; stored items have the usual cord and no heating,
    // so every stored measurement is judged as before.
    EXPECT_EQ(f.rows("SELECT DISTINCT PRUEFGRUNDLAGE FROM PRUEFUNGEN"), list({"DIN VDE 0701-0702:2008-06"}));
    EXPECT_EQ(f.rows("SELECT ID, QUERSCHNITT, HEIZLEISTUNG FROM PRUEFLINGE ORDER BY ID"), list({"1|1.5|<null>", "2|1.5|<null>"}));
}

TEST(UpgradeData, LimitsWithOnlyOneValueGetTheClassColumns)
{
    OldFile f(list({"upgrade_base.sql", "prueflinge_current.sql", "grenzwerte_wert.sql", "settings_table.sql"}));
    TUpdateDB(&f.conn, f.tra.get()).CheckAndUpdate();
    // Class I starts as a copy of the general value, except the leakage current.
    EXPECT_EQ(f.rows("SELECT ID, WERT, WERT_I, WERT_II, WERT_III FROM GRENZWERTE ORDER BY ID"),
              list({"0|0.3|0.3|<null>|<null>", "1|2|2|2|0.25", "2|0.5|3.5|0.5|<null>", "3|3.5|3.5|0.5|<null>",
                    "4|0.5|0.5|<null>|<null>"}));
    EXPECT_EQ(f.rows("SELECT BEZEICHNUNG, BEZ1, BEZ2 FROM GRENZWERTE WHERE ID = 1"), list({"Isolationsprüfung|Min.|MOhm"}));
}

TEST(UpgradeFailure, ClassThreeColumnWithoutClassTwoFailsOnceThenIsSkipped)
{
    OldFile f(list({"upgrade_base.sql", "prueflinge_current.sql", "grenzwerte_without_wert2.sql", "settings_table.sql"}));
    {
        TUpdateDB upgrade(&f.conn, f.tra.get());
        try {
            upgrade.CheckAndUpdate();
            FAIL() << "no error";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.text().contains(L("WERT_III"))) << e.text().toStdString();
        }
        EXPECT_EQ(upgrade.executedStatements(), kWertII.mid(0, 2));
    }
    // The first statement stayed committed and the connection stays attached.
    f.tra->rollback();
    ASSERT_TRUE(f.conn.isOpen());
    EXPECT_EQ(f.rows("SELECT ID, WERT_I, WERT_II, WERT_III FROM GRENZWERTE WHERE ID = 1"), list({"1|1|<null>|0.25"}));

    TUpdateDB next(&f.conn, f.tra.get());
    next.CheckAndUpdate();
    EXPECT_EQ(next.executedStatements(), kMarks + kStandards); // the steps after the failed one
}

TEST(UpgradeTests, CatalogueLookups)
{
    fb::Connection c;
    c.setDatabaseName(createSchemaDatabase());
    c.open();
    fb::Transaction t(&c);
    TUpdateDB u(&c, &t);
    struct Case {
        const char* table;
        const char* column; // nullptr: table test
        bool exists;
    } cases[] = {
        {"SETTINGS", nullptr, true},
        {"PRUEFPROTOKOLL", nullptr, true}, // views count
        {"RDB$RELATIONS", nullptr, false}, // system tables do not
        {"NOPE", nullptr, false},
        {"settings", nullptr, false}, // the catalogue holds upper case
        {"PRUEFLINGE", "LAENGE", true},
        {"PRUEFPROTOKOLL", "PRUEFLING_GRENZWERT0", true},
        {"PRUEFLINGE", "WERT_I", false},
        {"GRENZWERTE", "WERT_III", true},
        {"NOPE", "ID", false},
    };
    for (const Case& k : cases) {
        const bool got = k.column ? u.columnExists(L(k.table), L(k.column)) : u.tableExists(L(k.table));
        EXPECT_EQ(got, k.exists) << k.table << "." << (k.column ? k.column : "");
    }
}

} // namespace
