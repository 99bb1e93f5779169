#include "data/pruef_fixture.h"

using ds::State;

namespace {

using Prueflinge = PruefTest;

const QString kSelect = QStringLiteral(
    "SELECT ID,BEZEICHNUNG,NUMMER,SCHUTZKLASSE,ORT,PRUEFINTERVAL,OBJEKTE_ID,GRENZWERT0,SERIENNR,HERSTELLER,BEMERKUNG,"
    "VARIABEL,LAENGE,QUERSCHNITT,HEIZLEISTUNG,EIGENE_GRENZE_FUER,EIGENE_GRENZE,EIGENE_GRENZE_GRUND FROM PRUEFLINGE "
    "WHERE OBJEKTE_ID = :ID  ORDER BY ");

TEST_F(Prueflinge, SortStatementForFieldAndDirection)
{
    struct Case {
        const char* field;
        const char* dir;
        const char* order;
        const char* firstNames; // BEZEICHNUNG in list order
    } cases[] = {
        {"BEZEICHNUNG", "ASC", "BEZEICHNUNG COLLATE DE_DE ASC ,NUMMER ASC", "Bohrmaschine,Kaffeemaschine,Verlängerung"},
        {"BEZEICHNUNG", "DESC", "BEZEICHNUNG COLLATE DE_DE DESC ,NUMMER DESC", "Verlängerung,Kaffeemaschine,Bohrmaschine"},
        {"ORT", "DESC", "ORT COLLATE DE_DE DESC ,NUMMER DESC", "Verlängerung,Kaffeemaschine,Bohrmaschine"},
        {"NUMMER", "DESC", "NUMMER DESC", "Verlängerung,Kaffeemaschine,Bohrmaschine"},
        {"PRUEFINTERVAL", "ASC", "PRUEFINTERVAL ASC", nullptr},
        {"SERIENNR", "ASC", "SERIENNR ASC", nullptr},
        {"SCHUTZKLASSE", "DESC", "SCHUTZKLASSE DESC", "Verlängerung,Kaffeemaschine,Bohrmaschine"},
    };
    for (const Case& c : cases) {
        dm->setPrueflingeSortField(QString::fromLatin1(c.field));
        dm->setPrueflingeSortDir(QString::fromLatin1(c.dir));
        dm->setPrueflingeSQL();
        EXPECT_EQ(dm->dsetPrueflinge->selectSQL(), kSelect + QString::fromLatin1(c.order));
        EXPECT_TRUE(dm->dsetPrueflinge->isActive());
        if (c.firstNames) {
            EXPECT_EQ(column(dm->dsetPrueflinge, "BEZEICHNUNG").join(QLatin1Char(',')), QString::fromUtf8(c.firstNames)) << c.order;
        }
        EXPECT_EQ(dm->dsetPrueflinge->recNo(), 0);
    }
}

TEST_F(Prueflinge, SortStateThatIsNoColumnOrDirectionIsRefusedAndNeverReachesTheStatement)
{
    const QString before = dm->dsetPrueflinge->selectSQL();
    struct Case {
        const char* field;
        const char* dir;
    } cases[] = {
        {"NUMMER; DROP TABLE PRUEFLINGE", "ASC"},
        {"bezeichnung", "ASC"},
        {"", "ASC"},
        {"KUNDEN.NAME", "ASC"},
        {"NUMMER", "asc"},
        {"NUMMER", "ASC, (SELECT 1 FROM RDB$DATABASE)"},
        {"NUMMER", ""},
    };
    for (const Case& c : cases) {
        dm->setPrueflingeSortField(QString::fromLatin1(c.field));
        dm->setPrueflingeSortDir(QString::fromLatin1(c.dir));
        EXPECT_THROW(dm->setPrueflingeSQL(), ds::DataError) << c.field << " " << c.dir;
        EXPECT_EQ(dm->dsetPrueflinge->selectSQL(), before);
        EXPECT_EQ(dm->dsetPrueflinge->recordCount(), 3);
    }
}

TEST_F(Prueflinge, ResortingWhileAnItemIsEditedSavesItOrStopsWhenTheSaveIsRefused)
{
    gotoItem(1001);
    dm->dsetPrueflinge->edit();
    item("ORT").setAsString(QStringLiteral("Flur"));
    dm->setPrueflingeSortField(QStringLiteral("NUMMER"));
    dm->setPrueflingeSQL();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE ID = 1001 AND ORT = 'Flur'")), 1);
    EXPECT_TRUE(dm->dsetPrueflinge->selectSQL().endsWith(QStringLiteral("ORDER BY NUMMER ASC")));

    gotoItem(1001);
    dm->dsetPrueflinge->edit();
    item("NUMMER").setAsString(QStringLiteral("7"));
    dm->setPrueflingeSortField(QStringLiteral("ORT"));
    EXPECT_THROW(dm->setPrueflingeSQL(), ds::Abort);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Nummer '7' ist schon vergeben...")});
    EXPECT_EQ(dm->dsetPrueflinge->state(), State::Edit);
    EXPECT_EQ(item("NUMMER").asString(), QStringLiteral("7"));
    dm->dsetPrueflinge->cancel();
}

TEST_F(Prueflinge, ObjectComesFromTheSelectionOrStaysAsItWas)
{
    choose(11);
    dm->setPrueflingeSQL();
    EXPECT_EQ(column(dm->dsetPrueflinge, "BEZEICHNUNG"), QStringList{QStringLiteral("Drucker")});
    dm->Selection().clear();
    dm->setPrueflingeSQL();
    EXPECT_EQ(column(dm->dsetPrueflinge, "BEZEICHNUNG"), QStringList{QStringLiteral("Drucker")});
    // opening the items opens the measurement data sets
    for (ds::DataSet* d : {dm->dsetPruefschritte, dm->dsetPruefschrittVorher, dm->dsetPruefschrittLetzter})
        EXPECT_TRUE(d->isActive()) << d->name().toStdString();
}

TEST_F(Prueflinge, CableLengthGivesTheLimit)
{
    struct Case {
        const char* laenge; // "" = none
        const char* limit;
    } cases[] = {
        {"", "0,30"},     {"0", "0,30"},    {"5", "0,30"},   {"5,0001", "0,30"},
        {"6", "0,31"},    {"12,5", "0,40"}, {"20", "0,50"},    {"57,5", "1,00"}, {"60", "1,00"},
        {"5,375", "0,30"}, // 0,305: half-way, to the even hundredth
        {"6,125", "0,32"}, // 0,315: half-way, to the even hundredth
        {"5,4", "0,31"},   // 0,30533...
        // 0,325 and 0,355 as doubles lie just above and just below the half hundredth:
        // the double decides, not the decimal reading
        {"6,875", "0,33"},
        {"9,125", "0,35"},
        {"999999", "1,00"},
    };
    gotoItem(1000);
    dm->dsetPrueflinge->edit();
    item("VARIABEL").setAsBoolean(true);
    for (const Case& c : cases) {
        item("GRENZWERT0").setAsString(QStringLiteral("0,9"));
        item("LAENGE").setAsString(QString::fromLatin1(c.laenge));
        EXPECT_EQ(item("GRENZWERT0").displayText(), QString::fromLatin1(c.limit)) << c.laenge;
    }
    item("LAENGE").setAsString(QStringLiteral("20"));
    dm->dsetPrueflinge->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT GRENZWERT0 * 100 FROM PRUEFLINGE WHERE ID = 1000")), 50);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Prueflinge, NegativeCableLengthIsRefusedAndTheOldValueKept)
{
    gotoItem(1002);
    dm->dsetPrueflinge->edit();
    EXPECT_THROW(item("LAENGE").setAsString(QStringLiteral("-30")), ds::Abort);
    EXPECT_EQ(item("LAENGE").displayText(), QStringLiteral("20,0"));
    EXPECT_EQ(item("GRENZWERT0").displayText(), QStringLiteral("0,50"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Die Leitungslänge darf nicht negativ sein.")});
    dm->dsetPrueflinge->cancel();
}

TEST_F(Prueflinge, LimitAboveOneIsRefusedAndTheOldValueKept)
{
    gotoItem(1000);
    dm->dsetPrueflinge->edit();
    EXPECT_THROW(item("GRENZWERT0").setAsString(QStringLiteral("1,01")), ds::Abort);
    EXPECT_EQ(item("GRENZWERT0").displayText(), QStringLiteral("0,30"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Schutzleiterwiderstand darf nicht größer als 1,00 Ohm sein!")});
    EXPECT_EQ(dialogs.shown().back().icon, IDialogs::Warning);
    EXPECT_EQ(dialogs.count(QStringLiteral("beep")), 1);
    item("GRENZWERT0").setAsString(QStringLiteral("1,00"));
    EXPECT_EQ(item("GRENZWERT0").displayText(), QStringLiteral("1,00"));
    EXPECT_EQ(dialogs.messages().size(), 1);
    dm->dsetPrueflinge->cancel();
}

TEST_F(Prueflinge, NextNumberIsTheHighestPlusOne)
{
    exec(QStringLiteral("INSERT INTO PRUEFLINGE (ID, NUMMER, PRUEFINTERVAL, OBJEKTE_ID) VALUES (1200, NULL, 12, 12)"));
    struct Case {
        int objekt;
        qint64 next;
    } cases[] = {
        {10, 8},  // 1, 2, 7: the gap stays
        {11, 8},  // only 7
        {12, 1},  // one item without a number
        {99, 1},  // no items at all
    };
    for (const Case& c : cases) {
        const fb::Decimal n = dm->FirebirdExt().NextPrueflingNummer(c.objekt);
        EXPECT_EQ(n.scale(), 4);
        EXPECT_EQ(n, fb::Decimal::fromInt(c.next)) << c.objekt;
    }
}

TEST_F(Prueflinge, NewItemStartsWithObjectIntervalAndNextNumber)
{
    dm->Settings().setDefaultIntervallPruefling(24);
    dm->setFrmMessobjekt(&messobjekt);
    dm->dsetPrueflinge->append();
    ASSERT_EQ(dm->dsetPrueflinge->state(), State::Insert);
    // shown for the new item, then following it as the current one (no class yet)
    EXPECT_EQ(messobjekt.calls, (QStringList{"show", "showImage "}));
    EXPECT_EQ(item("OBJEKTE_ID").asInteger(), 10);
    EXPECT_EQ(item("PRUEFINTERVAL").asInteger(), 24);
    EXPECT_EQ(item("NUMMER").asString(), QStringLiteral("8"));
    EXPECT_EQ(item("GRENZWERT0").displayText(), QStringLiteral("0,30"));
    EXPECT_FALSE(item("VARIABEL").asBoolean());
    EXPECT_TRUE(item("LAENGE").isNull());
    EXPECT_TRUE(item("BEZEICHNUNG").isNull());
    EXPECT_EQ(item("ID").asInteger(), 5001); // Firebird 3: the value after the restart value
    item("BEZEICHNUNG").setAsString(QStringLiteral("Wasserkocher"));
    item("ORT").setAsString(QStringLiteral("Küche"));
    dm->dsetPrueflinge->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NUMMER FROM PRUEFLINGE WHERE ID = 5001 AND OBJEKTE_ID = 10 AND PRUEFINTERVAL = 24")), 8);
    EXPECT_EQ(messobjekt.calls.mid(2), (QStringList{"fillBezeichnungen", "fillOrte"}));
    dm->dsetPrueflinge->append();
    EXPECT_EQ(item("NUMMER").asString(), QStringLiteral("9"));
    dm->dsetPrueflinge->cancel();
}

TEST_F(Prueflinge, NewItemTakesAStoredIntervalOutsideOneToHundredTwentyMonthsAsThree)
{
    const struct {
        int stored, expected;
    } cases[] = {{-7, 3}, {0, 3}, {121, 3}, {1, 1}, {7, 7}, {120, 120}};
    for (const auto& c : cases) {
        dm->Settings().setDefaultIntervallPruefling(c.stored);
        dm->dsetPrueflinge->append();
        EXPECT_EQ(item("PRUEFINTERVAL").asInteger(), c.expected) << c.stored;
        dm->dsetPrueflinge->cancel();
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(Prueflinge, IntervalOutsideOneToHundredTwentyMonthsIsRefusedBeforeTheDatabaseSeesIt)
{
    const QString refused = QStringLiteral("Das Prüfintervall muss zwischen 1 und 120 Monaten liegen.");
    const struct {
        const char* typed;
        QString message; // empty: taken
    } cases[] = {
        {"1", QString()},
        {"120", QString()},
        {"0", refused},
        {"-5", refused},
        {"121", refused},
        {"2147483648", QStringLiteral("Die Zahl 2147483648 ist zu groß für das Feld \"Prüfintervall\".")},
        {"6,5", QStringLiteral("'6,5' ist keine gültige ganze Zahl für das Feld \"Prüfintervall\".")},
    };
    gotoItem(1002);
    for (const auto& c : cases) {
        dialogs.clear();
        dm->dsetPrueflinge->edit();
        const QString typed = QString::fromLatin1(c.typed);
        try {
            item("PRUEFINTERVAL").setAsString(typed);
            dm->dsetPrueflinge->post();
            EXPECT_TRUE(c.message.isEmpty()) << c.typed << " taken";
            EXPECT_EQ(scalar(QStringLiteral("SELECT PRUEFINTERVAL FROM PRUEFLINGE WHERE ID = 1002")), typed.toLongLong());
        } catch (const ds::Abort&) {
            EXPECT_EQ(dialogs.messages(), QStringList{c.message}) << c.typed;
        } catch (const ds::DataError& e) {
            EXPECT_EQ(e.text(), c.message) << c.typed;
        }
        if (!c.message.isEmpty()) {
            // the refused value is not in the record, nothing reached the database
            EXPECT_EQ(item("PRUEFINTERVAL").asInteger(), scalar(QStringLiteral("SELECT PRUEFINTERVAL FROM PRUEFLINGE WHERE ID = 1002")))
                << c.typed;
            dm->dsetPrueflinge->cancel();
        }
    }
}

TEST_F(Prueflinge, NewItemWithoutChosenObjectIsRefused)
{
    gotoItem(1001);
    dm->setFrmMessobjekt(&messobjekt);
    dm->Selection().clear();
    for (bool withMainWindow : {true, false}) {
        dialogs.clear();
        dm->setFrmMain(withMainWindow ? &mainWindow : nullptr);
        EXPECT_THROW(dm->dsetPrueflinge->append(), ds::Abort);
        EXPECT_EQ(dm->dsetPrueflinge->state(), State::Browse);
        EXPECT_EQ(dm->dsetPrueflinge->recordCount(), 3);
        EXPECT_EQ(item("ID").asInteger(), 1001);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Bitte zuerst ein Objekt auswählen.")});
        EXPECT_EQ(dialogs.count(QStringLiteral("beep")), 1);
    }
    EXPECT_FALSE(messobjekt.calls.contains(QStringLiteral("show")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE")), 4);
}

TEST_F(Prueflinge, DuplicateNumberIsRefusedOnlyWithinTheObject)
{
    dm->dsetPrueflinge->append();
    item("NUMMER").setAsString(QStringLiteral("7"));
    item("VARIABEL").setAsBoolean(false);
    item("LAENGE").setAsString(QStringLiteral("30"));
    EXPECT_THROW(dm->dsetPrueflinge->post(), ds::Abort);
    EXPECT_EQ(dm->dsetPrueflinge->state(), State::Insert);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Nummer '7' ist schon vergeben...")});
    EXPECT_EQ(dialogs.count(QStringLiteral("beep")), 1);
    // the input stays, with the cable length already cleared
    EXPECT_EQ(item("NUMMER").asString(), QStringLiteral("7"));
    EXPECT_TRUE(item("LAENGE").isNull());
    EXPECT_EQ(item("GRENZWERT0").displayText(), QStringLiteral("0,30"));
    item("NUMMER").setAsString(QStringLiteral("12"));
    dm->dsetPrueflinge->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE OBJEKTE_ID = 10")), 4);

    // re-posting an unchanged item passes: it does not count itself
    gotoItem(1002);
    dm->dsetPrueflinge->edit();
    dm->dsetPrueflinge->post();

    // the same number in another object is fine
    choose(12);
    dm->dsetPrueflinge->append();
    item("NUMMER").setAsString(QStringLiteral("7"));
    dm->dsetPrueflinge->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE NUMMER = 7")), 3);
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(Prueflinge, EmptyNumberIsRefusedWithAClearMessage)
{
    gotoItem(1002);
    dm->dsetPrueflinge->edit();
    item("NUMMER").clear();
    EXPECT_THROW(dm->dsetPrueflinge->post(), ds::Abort);
    EXPECT_EQ(dm->dsetPrueflinge->state(), State::Edit);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Bitte eine Nummer für den Prüfling eingeben.")});
    EXPECT_EQ(dialogs.shown().back().icon, IDialogs::Warning);
    EXPECT_EQ(dialogs.count(QStringLiteral("beep")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NUMMER FROM PRUEFLINGE WHERE ID = 1002")), 7);
    dm->dsetPrueflinge->cancel();
}

TEST_F(Prueflinge, WithoutVariableLengthTheItemIsPostedWithoutLengthAndWithTheBaseLimit)
{
    struct Case {
        bool variabel;
        qint64 laengeTimes10; // -1 = NULL
        qint64 limitTimes100;
    } cases[] = {{true, 200, 50}, {false, -1, 30}};
    for (const Case& c : cases) {
        exec(QStringLiteral("UPDATE PRUEFLINGE SET VARIABEL = 1, LAENGE = 20, GRENZWERT0 = 0.5 WHERE ID = 1002"));
        gotoItem(1002);
        dm->dsetPrueflinge->refresh();
        dm->dsetPrueflinge->edit();
        item("VARIABEL").setAsBoolean(c.variabel);
        dm->dsetPrueflinge->post();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(LAENGE * 10, -1) FROM PRUEFLINGE WHERE ID = 1002")), c.laengeTimes10);
        EXPECT_EQ(scalar(QStringLiteral("SELECT GRENZWERT0 * 100 FROM PRUEFLINGE WHERE ID = 1002")), c.limitTimes100);
    }
}

TEST_F(Prueflinge, ANewItemIsAMoveSoTheLimitOfRowZeroFollowsIt)
{
    exec(QStringLiteral("UPDATE PRUEFLINGE SET GRENZWERT0 = 0.8 WHERE ID = 1002"));
    dm->setPrueflingeSQL();
    dm->setFrmMessobjekt(&messobjekt);
    gotoItem(1002);
    ASSERT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.8);
    messung.visible = true;
    dm->setFrmMessung(&messung);
    messung.calls.clear();
    dm->dsetPrueflinge->append();
    // the new item's own limit (the default) is the one the measurement window shows
    EXPECT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.3);
    EXPECT_EQ(messung.calls, QStringList{QStringLiteral("setGrenzwerte")});
    dm->dsetPrueflinge->cancel();
    EXPECT_DOUBLE_EQ(dm->GetGrenzwertValue(0), 0.8);
}

TEST_F(Prueflinge, WindowsFollowTheCurrentItemOnlyWhileTheyExist)
{
    gotoItem(1001);
    dm->dsetPrueflinge->edit();
    dm->dsetPrueflinge->cancel();
    dm->setFrmMessobjekt(&messobjekt);
    dm->setFrmMessung(&messung);
    gotoItem(1000);
    EXPECT_EQ(messobjekt.calls, QStringList{QStringLiteral("showImage I")});
    EXPECT_TRUE(messung.calls.isEmpty()); // not visible
    messung.visible = true;
    gotoItem(1001);
    EXPECT_EQ(messung.calls, QStringList{QStringLiteral("setGrenzwerte")});
    dm->dsetPrueflinge->edit();
    EXPECT_EQ(messobjekt.calls.last(), QStringLiteral("show"));
    dm->dsetPrueflinge->cancel();
    EXPECT_EQ(messobjekt.calls, (QStringList{"showImage I", "showImage II", "show"}));
}

} // namespace
