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

TEST_F(DataModuleTest, LimitRowsArePlacedByPositionAndAtMostFiveAreKept)
{
    TGrenzwerte store(&dm->Database, &dm->Transaction);
    // six rows, the first one missing from the usual numbering
    exec(QStringLiteral("DELETE FROM GRENZWERTE WHERE ID = 0"));
    exec(QStringLiteral("INSERT INTO GRENZWERTE (ID, BEZEICHNUNG, BEZ1, WERT, BEZ2) VALUES (7, 'Sieben', 'Max.', 7, 'V')"));
    exec(QStringLiteral("INSERT INTO GRENZWERTE (ID, BEZEICHNUNG, BEZ1, WERT, BEZ2) VALUES (8, 'Acht', 'Max.', 8, 'V')"));
    store.setDefaults();
    const char* expected[] = {"Isolationsprüfung", "Ersatzableitstrom", "Differenzstrom", "Berührungsstrom", "Sieben"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(store.GetGrenzwert(i).Bezeichnung, QString::fromUtf8(expected[i])) << i;
    EXPECT_EQ(store.GetGrenzwert(4).id, 7);
    EXPECT_EQ(store.GetGrenzwert(4).Anzeige, QStringLiteral("Max.     7,00 V"));
    EXPECT_EQ(store.GetGrenzwert(4).Anzeige_I, QString()); // NULL class value reads as 0

    // fewer rows: entries without a row keep what they held
    exec(QStringLiteral("DELETE FROM GRENZWERTE WHERE ID > 2"));
    store.setDefaults();
    EXPECT_EQ(store.GetGrenzwert(0).Bezeichnung, QStringLiteral("Isolationsprüfung"));
    EXPECT_EQ(store.GetGrenzwert(1).Bezeichnung, QStringLiteral("Ersatzableitstrom"));
    EXPECT_EQ(store.GetGrenzwert(2).Bezeichnung, QStringLiteral("Differenzstrom"));
    EXPECT_EQ(store.GetGrenzwert(4).Bezeichnung, QStringLiteral("Sieben"));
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
    // nullptr where the flag is not touched.
    struct Case {
        const char* field;
        const char* klasse;
        const char* passes;
        const char* fails;
    } cases[] = {
        {"SCHUTZLEITWIDERSTAND", "I", "0,30", "0,31"},
        {"SCHUTZLEITWIDERSTAND", "II", "0,30", "0,31"},
        {"SCHUTZLEITWIDERSTAND", "III", "0,30", "0,31"},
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

TEST_F(Evaluation, EntryZeroFollowsTheItemOnlyWhileTheTestItemWindowExists)
{
    // Item 1002 has its own limit 0,50 (20 m cable).
    gotoItem(1002);
    EXPECT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.3);
    dm->dsetPruefschritte->append();
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,45"), 0);
    dm->dsetPruefschritte->cancel();

    dm->setFrmMessobjekt(&messobjekt);
    gotoItem(1000);
    EXPECT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.3);
    gotoItem(1002);
    EXPECT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.5);
    EXPECT_EQ(messobjekt.calls.last(), QStringLiteral("showImage III"));
    dm->dsetPruefschritte->append();
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,45"), 1);
    EXPECT_EQ(judged("SCHUTZLEITWIDERSTAND", "0,51"), 0);
    dm->dsetPruefschritte->cancel();

    // a posted item's limit becomes entry 0 as well
    dm->dsetPrueflinge->edit();
    item("LAENGE").setAsString(QStringLiteral("40"));
    dm->dsetPrueflinge->post();
    EXPECT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.77);

    // connecting loads the table again after opening the items, whose first one has 0,80
    exec(QStringLiteral("UPDATE PRUEFLINGE SET GRENZWERT0 = 0.8 WHERE ID = 1000"));
    ASSERT_TRUE(dm->Connect());
    EXPECT_EQ(item("ID").asInteger(), 1000);
    EXPECT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.3);
}

} // namespace
