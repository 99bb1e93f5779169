#include "app/core/clock.h"
#include "data/pruef_fixture.h"

#include <functional>

using ds::State;

namespace {

class Pruefschritte : public PruefTest {
protected:
    void SetUp() override
    {
        PruefTest::SetUp();
        // The statistics data set proper may be missing from this build; a plain count
        // over the same statement shows the refresh just as well.
        if (!dm->dsetPrueflingeGemessen) {
            standIn = std::make_unique<ds::DataSet>(QStringLiteral("gemessen"), &dm->Database, &dm->Transaction);
            standIn->setSelectSQL(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID =:ID"));
            dm->dsetPrueflingeGemessen = standIn.get();
        }
        dm->setFrmMessung(&messung);
    }
    void TearDown() override
    {
        if (standIn) {
            dm->dsetPrueflingeGemessen = nullptr;
            standIn.reset();
        }
        Clock::setSource(nullptr);
        PruefTest::TearDown();
    }
    qint64 gemessen() const { return dm->dsetPrueflingeGemessen->field(0).asInteger(); }

    std::unique_ptr<ds::DataSet> standIn;
};

TEST_F(Pruefschritte, ComparisonIsThePreviousWhileEditingAndTheLastWhileInserting)
{
    gotoItem(1000);
    ds::DataSet& s = *dm->dsetPruefschritte;
    EXPECT_EQ(column(&s, "PRUEFUNGEN_ID"), (QStringList{"101", "100"}));

    s.edit(); // B
    EXPECT_EQ(dm->dsrcPruefschrittVorher->dataSet(), dm->dsetPruefschrittVorher);
    EXPECT_EQ(messung.titel, QStringLiteral("Vorherige Messung"));
    EXPECT_TRUE(messung.visible);
    EXPECT_EQ(column(dm->dsetPruefschrittVorher, "PRUEFUNGEN_ID"), QStringList{QStringLiteral("100")});
    EXPECT_EQ(dm->dsetPruefschrittVorher->fieldByName(QStringLiteral("BEMERKUNG")).asString(), QStringLiteral("erste"));
    s.cancel();

    s.next(); // A, the earliest
    s.edit();
    EXPECT_TRUE(dm->dsetPruefschrittVorher->isEmpty());
    s.cancel();

    s.insert(); // in C
    ASSERT_EQ(s.state(), State::Insert);
    EXPECT_EQ(dm->dsrcPruefschrittVorher->dataSet(), dm->dsetPruefschrittLetzter);
    EXPECT_EQ(messung.titel, QStringLiteral("Letzte Messung"));
    EXPECT_EQ(column(dm->dsetPruefschrittLetzter, "PRUEFUNGEN_ID"), QStringList{QStringLiteral("101")});
    EXPECT_EQ(dm->dsetPruefschrittLetzter->fieldByName(QStringLiteral("BEMERKUNG")).asString(), QStringLiteral("zweite"));
    s.cancel();
    EXPECT_EQ(dm->dsrcPruefschrittVorher->dataSet(), dm->dsetPruefschrittVorher);
    EXPECT_EQ(messung.titel, QStringLiteral("Vorherige Messung"));

    // an item never measured: nothing to compare with
    gotoItem(1002);
    EXPECT_TRUE(s.isEmpty());
    s.insert();
    EXPECT_EQ(messung.titel, QStringLiteral("Letzte Messung"));
    EXPECT_TRUE(dm->dsrcPruefschrittVorher->dataSet()->isEmpty());
    s.cancel();
}

TEST_F(Pruefschritte, MeasurementsAtTheSameMomentAreNotBeforeEachOther)
{
    gotoItem(1001);
    ds::DataSet& s = *dm->dsetPruefschritte;
    ASSERT_EQ(s.recordCount(), 2);
    for (int i = 0; i < 2; ++i) {
        s.moveTo(i);
        s.edit();
        EXPECT_TRUE(dm->dsetPruefschrittVorher->isEmpty()) << i;
        s.cancel();
    }
}

TEST_F(Pruefschritte, NewMeasurementStartsWithChecksPassedAndValuesNotJudged)
{
    const QDateTime now(QDate(2025, 3, 1), QTime(9, 30, 15), Qt::UTC);
    Clock::setSource([&] { return now; });
    gotoItem(1002);
    ds::DataSet& s = *dm->dsetPruefschritte;
    s.insert();
    ASSERT_EQ(s.state(), State::Insert);
    EXPECT_EQ(mess("PRUEFLINGE_ID").asInteger(), 1002);
    EXPECT_EQ(mess("PRUEFUNGEN_ID").asInteger(), 102);
    EXPECT_EQ(mess("PRUEFDATUM").asDateTime(), now);
    EXPECT_EQ(mess("SICHTPRUEFUNG_BESTANDEN").displayText(), QStringLiteral("Bestanden"));
    EXPECT_EQ(mess("FUNKTIONSPRUEFUNG_BESTANDEN").displayText(), QStringLiteral("Bestanden"));
    for (const char* f : {"SCHUTZLEITWIDERSTAND", "ISOLATIONSPRUEFUNG", "ERSATZABLEITSTROM", "DIFFERENZSTROM", "BERUEHRUNGSTROM"}) {
        EXPECT_TRUE(mess(f).isNull()) << f;
        EXPECT_TRUE(mess((QByteArray(f) + "_BESTANDEN").constData()).isNull()) << f;
    }
    EXPECT_TRUE(mess("BEMERKUNG").isNull());
    EXPECT_EQ(mess("Pruefung_Bestanden").displayText(), QStringLiteral("Bestanden"));
    EXPECT_EQ(messung.calls, QStringList{QStringLiteral("show")});

    s.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1002 AND PRUEFUNGEN_ID = 102"
                                    " AND PRUEFDATUM = '2025-03-01 09:30:15' AND SICHTPRUEFUNG_BESTANDEN = 1"
                                    " AND FUNKTIONSPRUEFUNG_BESTANDEN = 1 AND SCHUTZLEITWIDERSTAND_BESTANDEN IS NULL"
                                    " AND ISOLATIONSPRUEFUNG_BESTANDEN IS NULL AND ERSATZABLEITSTROM_BESTANDEN IS NULL"
                                    " AND DIFFERENZSTROM_BESTANDEN IS NULL AND BERUEHRUNGSTROM_BESTANDEN IS NULL"
                                    " AND SCHUTZLEITWIDERSTAND IS NULL AND BEMERKUNG IS NULL")),
              1);
    // the statistics of the chosen inspection are read again
    ASSERT_TRUE(dm->dsetPrueflingeGemessen->isActive());
    EXPECT_EQ(dm->dsetPrueflingeGemessen->param(0).toInt(), 102);
    EXPECT_EQ(gemessen(), 1);
}

TEST_F(Pruefschritte, SecondMeasurementInTheSameInspectionIsRefused)
{
    choose(10, 101);
    gotoItem(1000);
    ds::DataSet& s = *dm->dsetPruefschritte;
    s.next();
    EXPECT_THROW(s.insert(), ds::Abort);
    EXPECT_EQ(s.state(), State::Browse);
    EXPECT_EQ(s.recordCount(), 2);
    EXPECT_EQ(s.recNo(), 1);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral(
                                      "Keine neue Messung möglich!\rPrüfling wurde schon gemessen!\rSie können die Messung nur bearbeiten...")});
    EXPECT_EQ(dialogs.shown().back().icon, IDialogs::Information);
    EXPECT_EQ(dialogs.count(QStringLiteral("exclamation")), 1);
    EXPECT_EQ(dialogs.count(QStringLiteral("beep")), 0);
    EXPECT_FALSE(messung.visible);
    // refused before the insert began: the comparison never switched to the newest one
    EXPECT_NE(messung.titel, QStringLiteral("Letzte Messung"));
    EXPECT_EQ(dm->dsrcPruefschrittVorher->dataSet(), dm->dsetPruefschrittVorher);
    EXPECT_EQ(dm->checkPruefschritt(1000, 101), 1);
    EXPECT_EQ(dm->checkPruefschritt(1000, 102), 0);
}

TEST_F(Pruefschritte, NewMeasurementNeedsAnInspectionOfTheItemsObjectAndASavedTestItem)
{
    // object 13 has an inspection and no items; 11 has an item and no inspection
    exec(QStringLiteral("INSERT INTO OBJEKTE (ID, AKTIV, NAME, KUNDEN_ID) VALUES (13, 1, 'Keller', 1)"));
    exec(QStringLiteral("INSERT INTO PRUEFUNGEN (ID, BEZEICHNUNG, DATUM, NEXT_DATUM, PRUEFER, SERIENNUMMER, PRUEFGERAET, OBJEKTE_ID)"
                        " VALUES (130, 'K', '2025-03-01', '2026-03-01', 'Meier', 'S1', 'Gerät', 13)"));
    const char* const misfiled = "Die gewählte Prüfung gehört nicht zum Objekt dieses Prüflings.\r"
                                 "Bitte eine Prüfung dieses Objekts auswählen.";
    struct Case {
        const char* name;
        int objekt;
        std::optional<int> pruefung;
        std::function<void()> before;
        const char* message;
    } cases[] = {
        {"object without inspection", 11, std::nullopt, [] {}, "Ohne ausgewählte Prüfung nicht möglich!"},
        {"object without items", 13, 130, [] {}, "Ohne ausgewählten Prüfling nicht möglich!"},
        // another user moved the inspection to another object since the lists were read
        {"inspection of another object", 10, 102,
         [this] { exec(QStringLiteral("UPDATE PRUEFUNGEN SET OBJEKTE_ID = 13 WHERE ID = 102")); }, misfiled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        choose(c.objekt, c.pruefung);
        c.before();
        const int before = dm->dsetPruefschritte->recordCount();
        EXPECT_THROW(dm->dsetPruefschritte->insert(), ds::Abort);
        EXPECT_EQ(dm->dsetPruefschritte->state(), State::Browse);
        EXPECT_EQ(dm->dsetPruefschritte->recordCount(), before);
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(dialogs.count(QStringLiteral("exclamation")), 1);
    }
    EXPECT_FALSE(messung.visible);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE")), 4);
    exec(QStringLiteral("UPDATE PRUEFUNGEN SET OBJEKTE_ID = 10 WHERE ID = 102"));

    // a test item still being entered cannot be measured yet
    dialogs.clear();
    choose(10, 102);
    dm->dsetPrueflinge->append();
    EXPECT_THROW(dm->dsetPruefschritte->insert(), ds::Abort);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Bitte den neuen Prüfling zuerst sichern.")});
    dm->dsetPrueflinge->cancel();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE")), 4);
}

TEST_F(Pruefschritte, NegativeValuesAreRefusedNamingTheRow)
{
    const struct {
        const char* field;
        const char* caption;
    } cases[] = {
        {"SCHUTZLEITWIDERSTAND", "Schutzleiterwiderstand"}, {"ISOLATIONSPRUEFUNG", "Isolationsprüfung"},
        {"ERSATZABLEITSTROM", "Ersatzableitstrom"},         {"DIFFERENZSTROM", "Differenzstrom"},
        {"BERUEHRUNGSTROM", "Berührungsstrom"},
    };
    gotoItem(1002);
    dm->dsetPruefschritte->insert();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        dialogs.clear();
        EXPECT_THROW(mess(c.field).setAsString(QStringLiteral("-5")), ds::Abort);
        EXPECT_TRUE(mess(c.field).isNull());
        EXPECT_TRUE(mess((QByteArray(c.field) + "_BESTANDEN").constData()).isNull());
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("Der Wert für \"%1\" darf nicht negativ sein.").arg(QString::fromUtf8(c.caption))});
        mess(c.field).setAsString(QStringLiteral("0"));
    }
    dm->dsetPruefschritte->cancel();
}

TEST_F(Pruefschritte, EditingWritesTheValuesButNeverTheKeys)
{
    gotoItem(1000); // on B (101)
    ds::DataSet& s = *dm->dsetPruefschritte;
    s.edit();
    mess("PRUEFUNGEN_ID").setAsInteger(102);
    mess("PRUEFLINGE_ID").setAsInteger(1001);
    mess("SCHUTZLEITWIDERSTAND").setAsString(QStringLiteral("0,25"));
    mess("BEMERKUNG").setAsString(QStringLiteral("nachgemessen"));
    s.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 101"
                                    " AND SCHUTZLEITWIDERSTAND = 0.25 AND SCHUTZLEITWIDERSTAND_BESTANDEN = 1")),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = 102")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE")), 4);
    EXPECT_TRUE(dm->dsetPrueflingeGemessen->isActive());
}

TEST_F(Pruefschritte, DeletingWithoutAChosenInspectionLeavesTheStatisticsClosed)
{
    dm->dsetPrueflingeGemessen->setParam(0, 100);
    dm->dsetPrueflingeGemessen->open();
    gotoItem(1000);
    ds::DataSet& s = *dm->dsetPruefschritte;
    dm->Selection().clear();
    s.remove();
    EXPECT_FALSE(dm->dsetPrueflingeGemessen->isActive());
    if (dm->dsetPrueflingeBestanden) {
        EXPECT_FALSE(dm->dsetPrueflingeBestanden->isActive());
    }
    EXPECT_EQ(s.recordCount(), 1);

    choose(10, 100);
    gotoItem(1000);
    s.remove();
    ASSERT_TRUE(dm->dsetPrueflingeGemessen->isActive());
    EXPECT_EQ(gemessen(), 1); // item 1001 is left in A
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000")), 0);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Pruefschritte, ResortingTheItemsAsksToSaveAMeasurementBeingEnteredFirst)
{
    gotoItem(1002);
    ds::DataSet& s = *dm->dsetPruefschritte;
    s.insert();
    mess("SCHUTZLEITWIDERSTAND").setAsString(QStringLiteral("0,2"));
    dm->setPrueflingeSortField(QStringLiteral("NUMMER"));
    dialogs.answer(IDialogs::Yes);
    dm->setPrueflingeSQL();
    EXPECT_EQ(scalar(QStringLiteral("SELECT SCHUTZLEITWIDERSTAND * 10 FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1002"
                                    " AND PRUEFUNGEN_ID = 102")),
              2);
    EXPECT_TRUE(dm->dsetPrueflinge->selectSQL().endsWith(QStringLiteral("NUMMER ASC")));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Daten in Bearbeitung...\r\nSichern?")});
}

TEST_F(Pruefschritte, ARefusedSaveOfTheMeasurementStopsTheResortAndKeepsTheInput)
{
    gotoItem(1002);
    const QString sortedBefore = dm->dsetPrueflinge->selectSQL();
    ds::DataSet& s = *dm->dsetPruefschritte;
    s.insert();
    mess("SCHUTZLEITWIDERSTAND").setAsString(QStringLiteral("0,2"));
    mess("PRUEFDATUM").clear();
    dm->setPrueflingeSortField(QStringLiteral("NUMMER"));
    dialogs.answer(IDialogs::Yes);
    EXPECT_THROW(dm->setPrueflingeSQL(), ds::Abort);
    EXPECT_EQ(dialogs.messages().size(), 2); // the question, then the refusal
    EXPECT_EQ(s.state(), State::Insert);
    EXPECT_EQ(mess("SCHUTZLEITWIDERSTAND").displayText(), QStringLiteral("0,20"));
    EXPECT_TRUE(dm->dsetPrueflinge->isActive());
    EXPECT_EQ(dm->dsetPrueflinge->selectSQL(), sortedBefore);
    EXPECT_EQ(dm->dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger(), 1002);
    s.cancel();
}

} // namespace
