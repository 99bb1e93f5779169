#include "data/pruef_fixture.h"

#include "db/fb/fbapi.h"

#include <optional>

namespace {

// ------------------------------------------------------------------ the limit store

TEST_F(DataModuleTest, LimitsAreLoadedAtConnectWithTheirDisplayTexts)
{
    const TRecGrenzwert e0 = dm->GetGrenzwert(0);
    EXPECT_EQ(e0.id, 0);
    EXPECT_EQ(e0.Bezeichnung, QStringLiteral("Schutzleiterwiderstand"));
    EXPECT_EQ(e0.Bez1, QStringLiteral("Max."));
    EXPECT_EQ(e0.Bez2, QStringLiteral("Ohm"));
    EXPECT_DOUBLE_EQ(e0.Wert, 0.3);
    EXPECT_EQ(e0.Anzeige, QStringLiteral("Max.     0,30 Ohm"));
    EXPECT_EQ(e0.Anzeige_I, QStringLiteral("Max.     0,30 Ohm"));
    EXPECT_EQ(e0.Anzeige_II, QString()); // WERT_II is NULL
    EXPECT_EQ(e0.Anzeige_III, QString());
    EXPECT_DOUBLE_EQ(e0.Wert_II, 0);

    const TRecGrenzwert e1 = dm->GetGrenzwert(1);
    EXPECT_EQ(e1.Anzeige, QStringLiteral("Min.     2,00 MOhm"));
    EXPECT_EQ(e1.Anzeige_I, QStringLiteral("Min.     1,00 MOhm"));
    EXPECT_EQ(e1.Anzeige_II, QStringLiteral("Min.     2,00 MOhm"));
    EXPECT_EQ(e1.Anzeige_III, QStringLiteral("Min.     0,25 MOhm"));

    const TRecGrenzwert e2 = dm->GetGrenzwert(2);
    EXPECT_DOUBLE_EQ(e2.Wert_I, 3.5);
    EXPECT_EQ(e2.Anzeige_I, QStringLiteral("Max.     3,50 mA"));
    EXPECT_EQ(dm->GetGrenzwert(4).Bezeichnung, QStringLiteral("Berührungsstrom"));
}

TEST(Grenzwerte, DisplayText)
{
    struct Case {
        const char* bez1;
        double value;
        const char* bez2;
        const char* text;
    } cases[] = {
        {"Max.", 0.3, "Ohm", "Max.     0,30 Ohm"},
        {"Min.", 1, "MOhm", "Min.     1,00 MOhm"},
        {"", 0.5, "", "     0,50 "},             // empty words keep their blanks
        {"Max.", 1234.5, "mA", "Max.  1234,50 mA"},  // no grouping
        {"Max.", 123456.789, "mA", "Max. 123456,79 mA"}, // wider than eight: not cut
        {"Max.", -1.5, "mA", "Max.    -1,50 mA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGrenzwerte::displayText(QString::fromLatin1(c.bez1), c.value, QString::fromLatin1(c.bez2)), QString::fromLatin1(c.text))
            << c.text;
}

TEST_F(DataModuleTest, LimitRowsAreTakenByTheirIdAndOthersAreIgnored)
{
    TGrenzwerte store(&dm->Database, &dm->Transaction);
    exec(QStringLiteral("INSERT INTO GRENZWERTE (ID, BEZEICHNUNG, BEZ1, WERT, BEZ2) VALUES (-1, 'Davor', 'Max.', 7, 'V')"));
    exec(QStringLiteral("INSERT INTO GRENZWERTE (ID, BEZEICHNUNG, BEZ1, WERT, BEZ2) VALUES (8, 'Acht', 'Max.', 8, 'V')"));
    store.setDefaults();
    const char* expected[] = {"Schutzleiterwiderstand", "Isolationsprüfung", "Ersatzableitstrom", "Differenzstrom", "Berührungsstrom"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(store.GetGrenzwert(i).Bezeichnung, QString::fromUtf8(expected[i])) << i;
        EXPECT_EQ(store.GetGrenzwert(i).id, i);
    }
}

TEST_F(DataModuleTest, AMissingLimitRefusesTheLoadNamingItAndKeepsNothingOfAnotherDatabase)
{
    struct Case {
        const char* sql;
        const char* undo;
        const char* named;
    } cases[] = {
        {"DELETE FROM GRENZWERTE WHERE ID = 0",
         "INSERT INTO GRENZWERTE VALUES (0, 'Schutzleiterwiderstand', 'Max.', 0.3, 'Ohm', 0.3, NULL, NULL)",
         "„Schutzleiterwiderstand“ (ID 0)"},
        {"DELETE FROM GRENZWERTE WHERE ID = 4",
         "INSERT INTO GRENZWERTE VALUES (4, 'Berührungsstrom', 'Max.', 0.5, 'mA', 0.5, NULL, NULL)", "„Berührungsstrom“ (ID 4)"},
        {"UPDATE GRENZWERTE SET WERT_III = NULL WHERE ID = 1", "UPDATE GRENZWERTE SET WERT_III = 0.25 WHERE ID = 1", "Spalte WERT_III"},
        {"UPDATE GRENZWERTE SET WERT_II = NULL WHERE ID = 3", "UPDATE GRENZWERTE SET WERT_II = 0.5 WHERE ID = 3", "Spalte WERT_II"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        exec(QString::fromUtf8(c.sql));
        TGrenzwerte store(&dm->Database, &dm->Transaction);
        try {
            store.setDefaults();
            ADD_FAILURE() << "load did not fail";
        } catch (const ds::DataError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.named))) << e.what();
        }
        // a connect refuses with that message instead of judging by the limits it had
        dialogs.clear();
        EXPECT_FALSE(dm->Connect());
        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_TRUE(dialogs.messages().last().contains(QString::fromUtf8(c.named))) << dialogs.messages().last().toStdString();
        exec(QString::fromUtf8(c.undo));
        ASSERT_TRUE(dm->Connect());
    }
}

TEST_F(DataModuleTest, SettingAValueKeepsTheTexts)
{
    dm->SetGrenzwertValue(0, 0.5);
    EXPECT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.5);
    EXPECT_EQ(dm->GetGrenzwert(0).Anzeige, QStringLiteral("Max.     0,30 Ohm"));
    TRecGrenzwert r = dm->GetGrenzwert(3);
    r.Bez2 = QStringLiteral("A");
    dm->Grenzwerte().SetGrenzwert(3, r);
    EXPECT_EQ(dm->GetGrenzwert(3).Bez2, QStringLiteral("A"));
    EXPECT_THROW(dm->GetGrenzwert(5), std::out_of_range);
}

TEST_F(DataModuleTest, ALoadWithoutTheClassColumnsFailsWithTheDatabaseText)
{
    exec(QStringLiteral("ALTER TABLE GRENZWERTE DROP WERT_III"));
    TGrenzwerte store(&dm->Database, &dm->Transaction);
    try {
        store.setDefaults();
        FAIL() << "load did not fail";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("WERT_III"))) << e.text().toStdString();
    }
}

// ------------------------------------------------------------------ evaluation

class Evaluation : public PruefTest {
protected:
    // A new measurement of item 1000 with the given protection class.
    void startMeasurement(const QString& klasse)
    {
        gotoItem(1000);
        dm->dsetPrueflinge->edit();
        item("SCHUTZKLASSE").setValue(klasse);
        dm->dsetPrueflinge->post();
        dm->dsetPruefschritte->append();
        ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
    }
    // The flag after assigning text to a value: 1, 0, or -1 for NULL.
    int judged(const char* field, const char* text)
    {
        mess(field).setAsString(QString::fromLatin1(text));
        const fb::Value f = mess((QByteArray(field) + "_BESTANDEN").constData()).value();
        return f.isNull() ? -1 : int(f.toInt64());
    }
};

TEST_F(Evaluation, EveryValueForEveryClassIncludingTheLimitItself)
{
    // For each value and class: a value that passes and one just beyond the limit;
    // nullptr where no limit applies to the class and the value is not judged.
    struct Case {
        const char* field;
        const char* klasse;
        const char* passes;
        const char* fails;
    } cases[] = {
        {"SCHUTZLEITWIDERSTAND", "I", "0,30", "0,31"},
        {"SCHUTZLEITWIDERSTAND", "II", nullptr, nullptr},
        {"SCHUTZLEITWIDERSTAND", "III", nullptr, nullptr},
        {"SCHUTZLEITWIDERSTAND", "i", "0,30", "0,31"},
        {"SCHUTZLEITWIDERSTAND", "IV", "0,30", "0,31"},
        {"SCHUTZLEITWIDERSTAND", "", "0,30", "0,31"},
        {"ISOLATIONSPRUEFUNG", "I", "1,00", "0,99"},
        {"ISOLATIONSPRUEFUNG", "II", "2,00", "1,99"},
        {"ISOLATIONSPRUEFUNG", "III", "0,25", "0,24"},
        {"ISOLATIONSPRUEFUNG", "i", "2,00", "1,99"},
        {"ISOLATIONSPRUEFUNG", "IV", "2,00", "1,99"},
        {"ISOLATIONSPRUEFUNG", "", "2,00", "1,99"},
        {"ERSATZABLEITSTROM", "I", "3,50", "3,51"},
        {"ERSATZABLEITSTROM", "II", "0,50", "0,51"},
        {"ERSATZABLEITSTROM", "III", "0,50", "0,51"},
        {"ERSATZABLEITSTROM", "i", "0,50", "0,51"},
        {"ERSATZABLEITSTROM", "IV", "0,50", "0,51"},
        {"ERSATZABLEITSTROM", "", "0,50", "0,51"},
        {"DIFFERENZSTROM", "I", "3,50", "3,51"},
        {"DIFFERENZSTROM", "II", "0,50", "0,51"},
        {"DIFFERENZSTROM", "III", nullptr, nullptr},
        {"DIFFERENZSTROM", "i", nullptr, nullptr},
        {"DIFFERENZSTROM", "IV", nullptr, nullptr},
        {"DIFFERENZSTROM", "", nullptr, nullptr},
        {"BERUEHRUNGSTROM", "I", "0,50", "0,51"},
        {"BERUEHRUNGSTROM", "II", "0,50", "0,51"},
        {"BERUEHRUNGSTROM", "III", "0,50", "0,51"},
        {"BERUEHRUNGSTROM", "i", "0,50", "0,51"},
        {"BERUEHRUNGSTROM", "IV", "0,50", "0,51"},
        {"BERUEHRUNGSTROM", "", "0,50", "0,51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " class '" + c.klasse + "'");
        startMeasurement(QString::fromLatin1(c.klasse));
        if (c.passes) {
            EXPECT_EQ(judged(c.field, c.passes), 1);
            EXPECT_EQ(judged(c.field, c.fails), 0);
        } else {
            EXPECT_EQ(judged(c.field, "0,01"), -1);
            EXPECT_EQ(judged(c.field, "99"), -1);
        }
        dm->dsetPruefschritte->cancel();
    }
}

TEST_F(Evaluation, ClearingAValueClearsItsFlagAndTheOverallResultIgnoresIt)
{
    startMeasurement(QStringLiteral("I"));
    ds::Field& result = mess("Pruefung_Bestanden");
    EXPECT_EQ(judged("ISOLATIONSPRUEFUNG", "0,5"), 0);
    EXPECT_EQ(result.displayText(), QStringLiteral("nicht bestanden"));
    mess("ISOLATIONSPRUEFUNG").clear();
    EXPECT_TRUE(mess("ISOLATIONSPRUEFUNG_BESTANDEN").isNull());
    EXPECT_EQ(result.displayText(), QStringLiteral("Bestanden"));
    // a flag set by hand stays until its value is assigned again
    mess("ERSATZABLEITSTROM_BESTANDEN").setAsBoolean(false);
    EXPECT_FALSE(result.asBoolean());
    EXPECT_EQ(judged("ERSATZABLEITSTROM", "1"), 1);
    EXPECT_TRUE(result.asBoolean());
}

TEST_F(Evaluation, OverallPassRule)
{
    // sicht, five value flags, funktion (-1 = NULL) -> passed
    struct Case {
        int sicht;
        int werte[5];
        int funktion;
        bool passed;
    } cases[] = {
        {1, {-1, -1, -1, -1, -1}, 1, true},
        {1, {1, 1, 1, 1, 1}, 1, true},
        {1, {1, -1, 1, -1, 1}, 1, true},
        {0, {1, 1, 1, 1, 1}, 1, false},
        {-1, {1, 1, 1, 1, 1}, 1, false},
        {1, {1, 1, 0, 1, 1}, 1, false},
        {1, {-1, -1, -1, -1, 0}, 1, false},
        {1, {1, 1, 1, 1, 1}, 0, false},
        {1, {1, 1, 1, 1, 1}, -1, false},
    };
    const char* flags[] = {"SCHUTZLEITWIDERSTAND_BESTANDEN", "ISOLATIONSPRUEFUNG_BESTANDEN", "ERSATZABLEITSTROM_BESTANDEN",
                           "DIFFERENZSTROM_BESTANDEN", "BERUEHRUNGSTROM_BESTANDEN"};
    auto v = [](int x) { return x < 0 ? fb::Value() : fb::Value::fromBool(x != 0); };
    startMeasurement(QStringLiteral("I"));
    for (const Case& c : cases) {
        mess("SICHTPRUEFUNG_BESTANDEN").setValue(v(c.sicht));
        for (int i = 0; i < 5; ++i)
            mess(flags[i]).setValue(v(c.werte[i]));
        mess("FUNKTIONSPRUEFUNG_BESTANDEN").setValue(v(c.funktion));
        EXPECT_EQ(dm->calcPruefungBestanden(*dm->dsetPruefschritte), c.passed) << &c - cases;
        EXPECT_EQ(mess("Pruefung_Bestanden").asBoolean(), c.passed) << &c - cases;
    }
    dm->dsetPruefschritte->cancel();
}

TEST_F(Evaluation, TheProtectiveConductorIsJudgedByTheItemsOwnLimitFromTheStart)
{
    // Item 1002 has its own limit 0,50 (20 m cable); no test item window exists yet.
    gotoItem(1002);
    dm->dsetPrueflinge->edit();
    item("SCHUTZKLASSE").setValue(QStringLiteral("I"));
    dm->dsetPrueflinge->post();
    dm->dsetPruefschritte->append();
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,45"), 1);
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,51"), 0);
    dm->dsetPruefschritte->cancel();

    // a longer cable saved: its new limit judges at once
    dm->dsetPrueflinge->edit();
    item("LAENGE").setAsString(QStringLiteral("40"));
    dm->dsetPrueflinge->post();
    dm->dsetPruefschritte->append();
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,77"), 1);
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,78"), 0);
    dm->dsetPruefschritte->cancel();
}

TEST_F(Evaluation, AClassOrLengthSavedWhileAMeasurementIsOpenJudgesItsValuesAgain)
{
    // class I, 1,00 mA passes; the item becomes class II while the measurement is open
    startMeasurement(QStringLiteral("I"));
    mess("ERSATZABLEITSTROM").setAsString(QStringLiteral("1,00"));
    mess("SCHUTZLEITWIDERSTAND").setAsString(QStringLiteral("0,50"));
    EXPECT_TRUE(mess("ERSATZABLEITSTROM_BESTANDEN").asBoolean());
    EXPECT_FALSE(mess("SCHUTZLEITWIDERSTAND_BESTANDEN").asBoolean());
    dm->setFrmMessung(&messung);
    dm->dsetPrueflinge->edit();
    item("SCHUTZKLASSE").setValue(QStringLiteral("II"));
    dm->dsetPrueflinge->post();
    ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
    EXPECT_FALSE(mess("ERSATZABLEITSTROM_BESTANDEN").asBoolean()); // against 0,50 mA now
    EXPECT_TRUE(mess("SCHUTZLEITWIDERSTAND_BESTANDEN").isNull());  // no protective conductor in class II
    EXPECT_FALSE(mess("Pruefung_Bestanden").asBoolean());
    dm->dsetPruefschritte->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ERSATZABLEITSTROM_BESTANDEN FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 102")), 0);
}

TEST_F(Evaluation, ANewClassJudgesTheItemsStoredMeasurementsAgainInTheSameSave)
{
    // judged as class I: 1,00 mA passed; the insulation failure was marked by hand
    exec(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                        "ERSATZABLEITSTROM, ERSATZABLEITSTROM_BESTANDEN, ISOLATIONSPRUEFUNG, ISOLATIONSPRUEFUNG_BESTANDEN, "
                        "SCHUTZLEITWIDERSTAND, SCHUTZLEITWIDERSTAND_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) "
                        "VALUES (1000, 102, '2025-01-01 10:00', 1, 1.0, 1, 5, 0, 0.2, 1, 1)"));
    const QString flags = QStringLiteral("SELECT COALESCE(ERSATZABLEITSTROM_BESTANDEN, -1) * 100 + COALESCE(ISOLATIONSPRUEFUNG_BESTANDEN, -1) * 10 "
                                         "+ COALESCE(SCHUTZLEITWIDERSTAND_BESTANDEN, -1) FROM PRUEFSCHRITTE "
                                         "WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 102");
    EXPECT_EQ(scalar(flags), 101);
    gotoItem(1000);
    dm->dsetPrueflinge->edit();
    item("SCHUTZKLASSE").setValue(QStringLiteral("II"));
    dm->dsetPrueflinge->post();
    // 1,00 mA fails class II's 0,50 mA; the hand-marked failure stays; no protective conductor
    EXPECT_EQ(scalar(flags), 0 * 100 + 0 * 10 - 1);
    EXPECT_EQ(dm->PrueflingStatus().status(1000), TPrueflingStatus::NichtBestanden);
    // a change of the description alone judges nothing again
    dm->dsetPrueflinge->edit();
    item("BEZEICHNUNG").setValue(QStringLiteral("Bohrhammer"));
    dm->dsetPrueflinge->post();
    EXPECT_EQ(scalar(flags), -1);
}

TEST_F(Evaluation, SavingJudgesAgainAndAHandTickedPassAgainstTheLimitIsRefused)
{
    startMeasurement(QStringLiteral("I"));
    mess("ISOLATIONSPRUEFUNG").setAsString(QStringLiteral("0,50")); // below 1,00 MOhm
    mess("ISOLATIONSPRUEFUNG_BESTANDEN").setAsBoolean(true);        // ticked by hand
    EXPECT_THROW(dm->dsetPruefschritte->post(), ds::Abort);
    ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert); // the input stays
    EXPECT_FALSE(mess("ISOLATIONSPRUEFUNG_BESTANDEN").asBoolean());
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("Min. 1,00 MOhm"))) << dialogs.messages().last().toStdString();

    // a failure marked by hand for a value within its limit stands
    mess("ISOLATIONSPRUEFUNG").setAsString(QStringLiteral("5"));
    mess("ISOLATIONSPRUEFUNG_BESTANDEN").setAsBoolean(false);
    dm->dsetPruefschritte->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ISOLATIONSPRUEFUNG_BESTANDEN FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 102")), 0);
}

TEST_F(Evaluation, LeavingAMeasurementByPickingAnotherItemAsks)
{
    // Yes saves, No drops, Abbrechen keeps the item and the input
    struct Case {
        int answer;
        bool stored;
        bool stillEditing;
    } cases[] = {{IDialogs::Yes, true, false}, {IDialogs::No, false, false}, {IDialogs::Cancel, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        exec(QStringLiteral("DELETE FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = 102"));
        startMeasurement(QStringLiteral("I"));
        mess("SCHUTZLEITWIDERSTAND").setAsString(QStringLiteral("0,12"));
        dialogs.clear();
        dialogs.answer(c.answer);
        try {
            dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001);
        } catch (const ds::Abort&) {
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().front(), QStringLiteral("Daten in Bearbeitung...\r\nSichern?"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = 102")), c.stored ? 1 : 0);
        EXPECT_EQ(dm->dsetPruefschritte->isEditing(), c.stillEditing);
        EXPECT_EQ(item("ID").asInteger(), c.stillEditing ? 1000 : 1001);
        if (c.stillEditing)
            dm->dsetPruefschritte->cancel();
    }
}

// ------------------------------------------------------------------ rules per inspection

const QString k2021 = pruefgrundlageText(Pruefgrundlage::En2021);

TEST_F(Evaluation, ANewInspectionTakesTodaysStandardAndAMeasuredOneKeepsItsRules)
{
    // stored inspections keep the 2008 rules; a new one takes the current standards
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE PRUEFGRUNDLAGE = 'DIN VDE 0701-0702:2008-06'")), 3);
    // the inspections window's list, read again for the object
    for (ds::DataSet* d : {dm->dsetKunden, dm->dsetObjekte, dm->dsetPruefungen2})
        d->close();
    for (ds::DataSet* d : {dm->dsetKunden, dm->dsetObjekte, dm->dsetPruefungen2})
        d->open();
    ASSERT_TRUE(dm->dsetObjekte->locate(QStringLiteral("ID"), 10));
    ds::DataSet& p = *dm->dsetPruefungen2;
    p.append();
    EXPECT_EQ(p.fieldByName(QStringLiteral("PRUEFGRUNDLAGE")).asString(), k2021);
    p.cancel();

    // inspection A has measurements: its rules stay; C has none and may change
    ASSERT_TRUE(p.locate(QStringLiteral("ID"), 100));
    p.edit();
    dialogs.clear();
    EXPECT_THROW(p.fieldByName(QStringLiteral("PRUEFGRUNDLAGE")).setAsString(k2021), ds::Abort);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().startsWith(QStringLiteral("Die Prüfgrundlage kann nicht mehr geändert werden")));
    EXPECT_EQ(p.fieldByName(QStringLiteral("PRUEFGRUNDLAGE")).asString(), pruefgrundlageText(Pruefgrundlage::Vde2008));
    p.cancel();
    ASSERT_TRUE(p.locate(QStringLiteral("ID"), 102));
    p.edit();
    p.fieldByName(QStringLiteral("PRUEFGRUNDLAGE")).setAsString(k2021);
    p.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE ID = 102 AND PRUEFGRUNDLAGE = '%1'").arg(k2021)), 1);
}

TEST_F(Evaluation, TheCordAndHeatingRulesJudgeMeasurementsOfInspectionsByTodaysStandardOnly)
{
    exec(QStringLiteral("UPDATE PRUEFUNGEN SET PRUEFGRUNDLAGE = '%1' WHERE ID = 102").arg(k2021));
    // 0,25 Ohm passed the usual 0,30 Ohm in B (2008 rules) and in C (today's)
    exec(QStringLiteral("UPDATE PRUEFSCHRITTE SET SCHUTZLEITWIDERSTAND = 0.25, SCHUTZLEITWIDERSTAND_BESTANDEN = 1 "
                        "WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 101"));
    exec(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM, SICHTPRUEFUNG_BESTANDEN, "
                        "SCHUTZLEITWIDERSTAND, SCHUTZLEITWIDERSTAND_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN) "
                        "VALUES (1000, 102, '2025-03-01 10:00', 1, 0.25, 1, 1)"));
    const QString flag = QStringLiteral("SELECT SCHUTZLEITWIDERSTAND_BESTANDEN FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = %1");
    // a cord of 2,5 mm² up to 5 m: at most 0,10 Ohm by today's standards
    gotoItem(1000);
    dm->dsetPrueflinge->edit();
    item("QUERSCHNITT").setAsString(QStringLiteral("2,5"));
    dm->dsetPrueflinge->post();
    EXPECT_EQ(scalar(flag.arg(102)), 0);
    EXPECT_EQ(scalar(flag.arg(101)), 1); // judged as before

    // a class I heater of 6 kW with a 20 m cord of 4 mm², measured in C
    gotoItem(1002);
    dm->dsetPrueflinge->edit();
    item("SCHUTZKLASSE").setValue(QStringLiteral("I"));
    item("QUERSCHNITT").setAsString(QStringLiteral("4"));
    item("HEIZLEISTUNG").setAsString(QStringLiteral("6"));
    dm->dsetPrueflinge->post();
    dm->dsetPruefschritte->append();
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,10"), 1);
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,11"), 0);
    EXPECT_EQ(judged("ISOLATIONSPRUEFUNG", "0,30"), 1);
    EXPECT_EQ(judged("ISOLATIONSPRUEFUNG", "0,29"), 0);
    EXPECT_EQ(judged("ERSATZABLEITSTROM", "6,00"), 1);
    EXPECT_EQ(judged("ERSATZABLEITSTROM", "6,01"), 0);
    EXPECT_EQ(judged("DIFFERENZSTROM", "6,01"), 0);
    dm->dsetPruefschritte->cancel();

    // a cross-section or heating power out of range is refused and the item keeps its own
    dm->dsetPrueflinge->edit();
    EXPECT_THROW(item("QUERSCHNITT").setAsString(QStringLiteral("0,1")), ds::Abort);
    EXPECT_THROW(item("HEIZLEISTUNG").setAsString(QStringLiteral("-1")), ds::Abort);
    EXPECT_DOUBLE_EQ(item("QUERSCHNITT").asFloat(), 4.0);
    item("QUERSCHNITT").clear();
    EXPECT_THROW(dm->dsetPrueflinge->post(), ds::Abort);
    dm->dsetPrueflinge->cancel();
}

TEST_F(Evaluation, AnOwnLimitIsSavedOnlyWithItsValueNumberAndReasonAndJudgesTheOpenMeasurement)
{
    exec(QStringLiteral("UPDATE PRUEFUNGEN SET PRUEFGRUNDLAGE = '%1' WHERE ID = 102").arg(k2021));
    startMeasurement(QStringLiteral("I"));
    mess("ERSATZABLEITSTROM").setAsString(QStringLiteral("4,50"));
    EXPECT_FALSE(mess("ERSATZABLEITSTROM_BESTANDEN").asBoolean());
    dm->dsetPrueflinge->edit();
    item("EIGENE_GRENZE_FUER").setAsString(QStringLiteral("Ersatzableitstrom"));
    item("EIGENE_GRENZE").setAsString(QStringLiteral("5"));
    dialogs.clear();
    EXPECT_THROW(dm->dsetPrueflinge->post(), ds::Abort); // no reason
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("Begründung")));
    item("EIGENE_GRENZE_GRUND").setAsString(QStringLiteral("Produktnorm erlaubt 5 mA"));
    dm->dsetPrueflinge->post();
    EXPECT_TRUE(mess("ERSATZABLEITSTROM_BESTANDEN").asBoolean()); // judged again by the own limit
    dm->dsetPruefschritte->cancel();
}

} // namespace
