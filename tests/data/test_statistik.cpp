#include "common/dm_fixture.h"

namespace {

// Flag columns of a measurement, in the order of the flag strings below.
const char* const kFlags[] = {
    "SICHTPRUEFUNG_BESTANDEN", "SCHUTZLEITWIDERSTAND_BESTANDEN", "ISOLATIONSPRUEFUNG_BESTANDEN", "ERSATZABLEITSTROM_BESTANDEN",
    "DIFFERENZSTROM_BESTANDEN", "BERUEHRUNGSTROM_BESTANDEN", "FUNKTIONSPRUEFUNG_BESTANDEN",
};

class Statistik : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        load(QStringLiteral("reportdata.sql"));
    }
    // An inspection of object 11 and `count` test items there, numbered from `firstItem`.
    void addInspection(int id)
    {
        exec(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID) "
                            "VALUES (%1, 'P%1', '2024-05-01', '2025-05-01', 'Meier', 'S', 'G', 11)")
                 .arg(id));
    }
    void addItems(int firstItem, int count, const char* klasse = "I")
    {
        for (int i = firstItem; i < firstItem + count; ++i)
            exec(QStringLiteral("INSERT INTO PRUEFLINGE (ID, NUMMER, SCHUTZKLASSE, PRUEFINTERVAL, OBJEKTE_ID) VALUES (%1, %1, '%2', 12, 11)")
                     .arg(i)
                     .arg(QString::fromLatin1(klasse)));
    }
    // flags: one character per column of kFlags, '1' passed, '0' failed, 'n' NULL
    void addMeasurement(int pruefung, int pruefling, const QString& flags)
    {
        QStringList cols, vals;
        for (int i = 0; i < 7; ++i) {
            cols << QString::fromLatin1(kFlags[i]);
            vals << (flags.at(i) == QLatin1Char('n') ? QStringLiteral("NULL") : QString(flags.at(i)));
        }
        exec(QStringLiteral("INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, %1) VALUES (%2, %3, %4)")
                 .arg(cols.join(QLatin1Char(',')))
                 .arg(pruefling)
                 .arg(pruefung)
                 .arg(vals.join(QLatin1Char(','))));
    }
    ds::Field& gemessen(const char* name) { return dm->dsetPrueflingeGemessen->fieldByName(QString::fromLatin1(name)); }
};

TEST_F(Statistik, CountsAndFailureRate)
{
    struct Case {
        int measured, passed;
        float rate;
        const char* shown;
    } cases[] = {
        {0, 0, 0.0f, "0,0%"},
        {8, 7, 12.5f, "12,5%"},
        {3, 2, 33.333332f, "33,3%"},
        {16, 15, 6.25f, "6,3%"},
        // every one of the seven checks failing once
        {7, 0, 100.0f, "100,0%"},
    };
    addItems(200, 16);
    int pruefung = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.measured << "/" << c.passed);
        addInspection(++pruefung);
        for (int i = 0; i < c.measured; ++i) {
            QString flags = QStringLiteral("1111111");
            if (i >= c.passed)
                flags[(i - c.passed) % 7] = QLatin1Char('0');
            addMeasurement(pruefung, 200 + i, flags);
        }
        dm->refreshPrueflingeGemessen(pruefung);
        EXPECT_EQ(gemessen("COUNT").asInteger(), c.measured);
        EXPECT_EQ(gemessen("Bestanden").asInteger(), c.passed);
        EXPECT_EQ(gemessen("Fehlerhaft").asInteger(), c.measured - c.passed);
        EXPECT_EQ(float(gemessen("Fehlerquote").asFloat()), c.rate);
        EXPECT_EQ(gemessen("Fehlerquote").displayText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(dm->dsetPrueflingeBestanden->field(0).asInteger(), c.passed);
    }
}

TEST_F(Statistik, UnjudgedChecksCountAsPassedHereButNotInTheVerdict)
{
    struct Case {
        const char* what;
        const char* klasse;
        const char* flags;
        bool countsAsPassed;
        bool verdictPassed;
    } cases[] = {
        {"visual check cleared", "I", "n111111", true, false},
        {"class III without differential current", "III", "1111n11", true, true},
        {"nothing judged", "I", "nnnnnnn", true, false},
        {"functional check failed", "I", "1111110", false, false},
        {"touch current failed", "II", "1nn1n01", false, false},
    };
    int id = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        addInspection(id);
        addItems(id, 1, c.klasse);
        addMeasurement(id, id, QString::fromLatin1(c.flags));
        dm->refreshPrueflingeGemessen(id);
        EXPECT_EQ(gemessen("COUNT").asInteger(), 1);
        EXPECT_EQ(gemessen("Bestanden").asInteger(), c.countsAsPassed ? 1 : 0);
        EXPECT_EQ(gemessen("Fehlerhaft").asInteger(), c.countsAsPassed ? 0 : 1);

        ds::DataSet& r = *dm->dsetReportEinzel;
        r.close();
        r.setParam(0, id);
        r.setParam(1, id);
        r.open();
        ASSERT_EQ(r.recordCount(), 1);
        EXPECT_EQ(r.fieldByName(QStringLiteral("Ergebnis")).asString(), c.verdictPassed ? QStringLiteral("Keine Mängel") : QStringLiteral("Defekt"));
    }
}

TEST_F(Statistik, ReadAgainOnlyWhenRefreshed)
{
    addItems(200, 3);
    addInspection(21);
    addInspection(22);
    addMeasurement(21, 200, QStringLiteral("1111111"));
    addMeasurement(21, 201, QStringLiteral("0111111"));
    addMeasurement(22, 200, QStringLiteral("1111111"));

    dm->refreshPrueflingeGemessen(21);
    EXPECT_EQ(gemessen("COUNT").asInteger(), 2);
    EXPECT_EQ(gemessen("Fehlerquote").displayText(), QStringLiteral("50,0%"));

    addMeasurement(21, 202, QStringLiteral("1111111"));
    EXPECT_EQ(gemessen("COUNT").asInteger(), 2);
    dm->refreshPrueflingeGemessen(21);
    EXPECT_EQ(gemessen("COUNT").asInteger(), 3);
    EXPECT_EQ(gemessen("Bestanden").asInteger(), 2);

    // the passed count follows the total to another inspection even when only the total
    // is reopened (as after saving a measurement)
    dm->dsetPrueflingeGemessen->close();
    dm->dsetPrueflingeGemessen->setParam(0, 22);
    dm->dsetPrueflingeGemessen->open();
    EXPECT_EQ(gemessen("Bestanden").asInteger(), 1);
    EXPECT_EQ(gemessen("Fehlerquote").displayText(), QStringLiteral("0,0%"));

    // no inspection chosen: both closed, nothing shown
    dm->refreshPrueflingeGemessen(std::nullopt);
    EXPECT_FALSE(dm->dsetPrueflingeGemessen->isActive());
    EXPECT_FALSE(dm->dsetPrueflingeBestanden->isActive());
    EXPECT_EQ(gemessen("Fehlerquote").displayText(), QString());
}

TEST_F(Statistik, TestItemCountFollowsTheObject)
{
    dm->dsetKunden->close();
    dm->dsetKunden->open();
    dm->dsetObjekte->open();
    ASSERT_TRUE(dm->dsetObjekte->locate(QStringLiteral("ID"), 10));
    addItems(200, 2);

    // as the main window opens it for the chosen object
    ds::DataSet& a = *dm->dsetAnzahlPrueflinge;
    a.close();
    a.setParam(0, 10);
    a.open();
    const ds::Field& count = a.fieldByName(QStringLiteral("COUNT"));
    EXPECT_EQ(count.asInteger(), 8);
    EXPECT_EQ(dm->dsrcAnzahlPrueflinge->dataSet(), &a);

    ASSERT_TRUE(dm->dsetObjekte->locate(QStringLiteral("ID"), 11));
    EXPECT_EQ(count.asInteger(), 2);

    // a new item does not show until the count is opened again
    addItems(202, 1);
    EXPECT_EQ(count.asInteger(), 2);
    a.close();
    a.setParam(0, 11);
    a.open();
    EXPECT_EQ(a.fieldByName(QStringLiteral("COUNT")).asInteger(), 3);
}

} // namespace
