#include "db/core/tupdatedb.h"

#include "db/core/dbroles.h"
#include "db/core/tfirebird.h"
#include "db/fb/fbapi.h"

TUpdateDB::TUpdateDB(fb::Connection* database, fb::Transaction* transaction)
    : FDatabase(database), FTransaction(transaction), FQuery(std::make_unique<fb::Statement>(database, transaction))
{
}

TUpdateDB::~TUpdateDB() = default;

int TUpdateDB::count(const QString& sql, const QString& table, const QString& column)
{
    FTransaction->start();
    FQuery->prepare(sql);
    FQuery->setParam(QStringLiteral("tablename"), table);
    FQuery->setParam(QStringLiteral("fieldname"), column); // ignored by the table test
    FQuery->execute();
    const int n = FQuery->fetch() ? FQuery->value(0).toInt() : 0;
    FQuery->closeCursor();
    // The next step may change the catalogue; never keep a statement across DDL.
    FQuery->unprepare();
    return n;
}

bool TUpdateDB::tableExists(const QString& table)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 AND RDB$RELATION_NAME =:tablename"),
                 table, QString()) > 0;
}

bool TUpdateDB::columnExists(const QString& table, const QString& column)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$SYSTEM_FLAG=0 AND "
                                "RDB$RELATION_NAME =:tablename AND RDB$FIELD_NAME =:fieldname"),
                 table, column) > 0;
}

void TUpdateDB::execStatement(const QString& sql)
{
    FExecuted << sql;
    FTransaction->start();
    FQuery->prepare(sql);
    FQuery->execute();
    FTransaction->commit();
    FQuery->unprepare();
}

void TUpdateDB::CheckAndUpdate()
{
    const auto run = [this](std::initializer_list<const char*> statements) {
        for (const char* s : statements)
            execStatement(QString::fromLatin1(s));
    };
    const QString prueflinge = QStringLiteral("PRUEFLINGE");
    const QString grenzwerte = QStringLiteral("GRENZWERTE");
    const QString view = QStringLiteral("PRUEFPROTOKOLL");

    if (!tableExists(QStringLiteral("SETTINGS")))
        run({"CREATE TABLE SETTINGS (id    INTEGER NOT NULL, bezeichnung VARCHAR(128), wert  VARCHAR(128), PRIMARY KEY(id) ) ;"});
    if (!columnExists(prueflinge, QStringLiteral("GRENZWERT0")))
        run({"ALTER TABLE PRUEFLINGE ADD GRENZWERT0 DECIMAL(18,4) DEFAULT 0.3000 NOT NULL; "});
    if (!columnExists(prueflinge, QStringLiteral("SERIENNR")))
        run({"ALTER TABLE PRUEFLINGE ADD SERIENNR VARCHAR(80); "});
    if (!columnExists(prueflinge, QStringLiteral("HERSTELLER")))
        run({"ALTER TABLE PRUEFLINGE ADD HERSTELLER VARCHAR(80); "});
    if (!columnExists(prueflinge, QStringLiteral("BEMERKUNG")))
        run({"ALTER TABLE PRUEFLINGE ADD BEMERKUNG VARCHAR(80); "});
    if (!columnExists(prueflinge, QStringLiteral("VARIABEL")))
        run({"ALTER TABLE PRUEFLINGE ADD VARIABEL DOM_BOOLEAN DEFAULT 0 NOT NULL; "});
    if (!columnExists(prueflinge, QStringLiteral("LAENGE")))
        run({"ALTER TABLE PRUEFLINGE ADD LAENGE DECIMAL (18,4); "});
    // The view reads the columns above, so it comes after them.
    if (!tableExists(view))
        execStatement(TFirebird::viewDefinition());
    if (!columnExists(view, QStringLiteral("PRUEFLING_GRENZWERT0"))) {
        execStatement(QStringLiteral("DROP VIEW pruefprotokoll; "));
        execStatement(TFirebird::viewDefinition());
    }
    if (!columnExists(grenzwerte, QStringLiteral("WERT_I")))
        run({"ALTER TABLE GRENZWERTE ADD WERT_I DECIMAL (18,4); ",
             "UPDATE GRENZWERTE SET WERT_I = WERT; ",
             "UPDATE GRENZWERTE SET WERT_I = 3.5 WHERE ID = 2; "});
    // WERT_III has no test of its own: it comes together with WERT_II.
    if (!columnExists(grenzwerte, QStringLiteral("WERT_II")))
        run({"ALTER TABLE GRENZWERTE ADD WERT_II DECIMAL (18,4); ",
             "ALTER TABLE GRENZWERTE ADD WERT_III DECIMAL (18,4); ",
             "UPDATE GRENZWERTE SET WERT_II = 2 WHERE ID = 1; ",
             "UPDATE GRENZWERTE SET WERT_II = 0.5 WHERE ID = 2; ",
             "UPDATE GRENZWERTE SET WERT_II = 0.5 WHERE ID = 3; ",
             "UPDATE GRENZWERTE SET WERT_III = 0.25 WHERE ID = 1; "});
    // The bound an instrument wrote (">500 MOhm"), beside each measured value.
    const QString pruefschritte = QStringLiteral("PRUEFSCHRITTE");
    for (const char* column : {"SCHUTZLEITWIDERSTAND_VZ", "ISOLATIONSPRUEFUNG_VZ", "ERSATZABLEITSTROM_VZ", "DIFFERENZSTROM_VZ",
                               "BERUEHRUNGSTROM_VZ"})
        if (!columnExists(pruefschritte, QString::fromLatin1(column)))
            execStatement(QStringLiteral("ALTER TABLE PRUEFSCHRITTE ADD %1 VARCHAR(1); ").arg(QString::fromLatin1(column)));
    // The rules each inspection is judged by: every stored one keeps the 2008 rules it was
    // judged by; the cord's cross-section (every stored item has the usual 1,5 mm²) and the
    // heating power of an item (none).
    if (!columnExists(QStringLiteral("PRUEFUNGEN"), QStringLiteral("PRUEFGRUNDLAGE")))
        run({"ALTER TABLE PRUEFUNGEN ADD PRUEFGRUNDLAGE VARCHAR(60) DEFAULT 'DIN VDE 0701-0702:2008-06' NOT NULL; "});
    if (!columnExists(prueflinge, QStringLiteral("QUERSCHNITT")))
        run({"ALTER TABLE PRUEFLINGE ADD QUERSCHNITT DECIMAL(18,4) DEFAULT 1.5 NOT NULL; "});
    if (!columnExists(prueflinge, QStringLiteral("HEIZLEISTUNG")))
        run({"ALTER TABLE PRUEFLINGE ADD HEIZLEISTUNG DECIMAL(18,4); "});
    // What the record of an inspection names besides: the reason for the test and when the
    // instrument is next due for calibration (empty in stored inspections).
    if (!columnExists(QStringLiteral("PRUEFUNGEN"), QStringLiteral("PRUEFANLASS")))
        run({"ALTER TABLE PRUEFUNGEN ADD PRUEFANLASS VARCHAR(50); "});
    if (!columnExists(QStringLiteral("PRUEFUNGEN"), QStringLiteral("KALIBRIERUNG_BIS")))
        run({"ALTER TABLE PRUEFUNGEN ADD KALIBRIERUNG_BIS TIMESTAMP; "});
    // An item's own limit for one value, where its product standard allows more, with the reason.
    if (!columnExists(prueflinge, QStringLiteral("EIGENE_GRENZE_FUER")))
        run({"ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE_FUER VARCHAR(50); ",
             "ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE DECIMAL(18,4); ",
             "ALTER TABLE PRUEFLINGE ADD EIGENE_GRENZE_GRUND VARCHAR(200); "});
    // How the protective conductor current was measured and at which voltage the insulation.
    if (!columnExists(pruefschritte, QStringLiteral("SCHUTZLEITERSTROM_VERFAHREN")))
        run({"ALTER TABLE PRUEFSCHRITTE ADD SCHUTZLEITERSTROM_VERFAHREN VARCHAR(20); "});
    if (!columnExists(pruefschritte, QStringLiteral("ISOLATION_PRUEFSPANNUNG")))
        run({"ALTER TABLE PRUEFSCHRITTE ADD ISOLATION_PRUEFSPANNUNG INTEGER; "});
}

void TUpdateDB::CheckRoles()
{
    QStringList statements = dbroles::publicRoleGrants(FDatabase);
    statements += dbroles::missingGrants(FDatabase);
    for (const QString& sql : statements)
        execStatement(sql);
}
