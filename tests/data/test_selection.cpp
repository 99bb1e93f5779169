// The one selection: every route that moves customer, object, inspection or test item
// leaves the inspection belonging to the object and the data sets on the chosen records.
#include "common/dm_fixture.h"

#include <QSignalSpy>
#include <functional>

using ds::State;

namespace {

constexpr int kNone = -1;

class Selection : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        load(QStringLiteral("mainwindow.sql"));
        dm->dsetKunden->reopen();
        sel().select({1, 10, 101, 1000}, true);
    }
    TSelection& sel() { return dm->Selection(); }
    static int orNone(std::optional<int> v) { return v.value_or(kNone); }

    // What every route must leave behind, whatever it moved.
    void expectConsistent()
    {
        const TSelection& s = dm->Selection();
        EXPECT_EQ(s.kunden(), readKundenList(&dm->Database, &dm->Transaction));
        if (s.kundeId()) {
            EXPECT_EQ(dm->dsetKunden->fieldByName(QStringLiteral("ID")).asInteger(), *s.kundeId());
            EXPECT_EQ(s.objekte(), readObjekteList(&dm->Database, &dm->Transaction, *s.kundeId()));
        }
        if (s.objektId()) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT KUNDEN_ID FROM OBJEKTE WHERE ID = %1").arg(*s.objektId())), orNone(s.kundeId()));
            EXPECT_EQ(dm->dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger(), *s.objektId());
            EXPECT_EQ(s.pruefungen(), readPruefungenList(&dm->Database, &dm->Transaction, *s.objektId()));
            ASSERT_TRUE(dm->dsetPrueflinge->isActive());
            EXPECT_EQ(dm->dsetPrueflinge->param(0).toInt(), *s.objektId());
            ASSERT_TRUE(dm->dsetAnzahlPrueflinge->isActive());
            EXPECT_EQ(dm->dsetAnzahlPrueflinge->fieldByName(QStringLiteral("COUNT")).asInteger(),
                      scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE OBJEKTE_ID = %1").arg(*s.objektId())));
        } else {
            EXPECT_FALSE(dm->dsetPrueflinge->isActive());
            EXPECT_TRUE(s.pruefungen().isEmpty());
        }
        // the root of misfiled measurements: an inspection of another object
        if (s.pruefungId()) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT OBJEKTE_ID FROM PRUEFUNGEN WHERE ID = %1").arg(*s.pruefungId())),
                      orNone(s.objektId()));
            ASSERT_TRUE(dm->dsetPrueflingeGemessen->isActive());
            EXPECT_EQ(dm->dsetPrueflingeGemessen->param(0).toInt(), *s.pruefungId());
        } else {
            EXPECT_FALSE(dm->dsetPrueflingeGemessen->isActive());
        }
        if (s.prueflingId()) {
            EXPECT_EQ(dm->dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger(), *s.prueflingId());
        }
    }
    void newRecord(ds::DataSet* d, const char* nameField, const QString& name)
    {
        d->append();
        d->fieldByName(QString::fromLatin1(nameField)).setAsString(name);
        for (const char* f : {"PRUEFER", "PRUEFGERAET", "SERIENNUMMER"})
            if (ds::Field* x = d->findField(QString::fromLatin1(f)))
                x->setAsString(QStringLiteral("x"));
        d->post();
    }
    void removeRecord(ds::DataSet* d, int id)
    {
        ASSERT_TRUE(d->locate(QStringLiteral("ID"), id));
        d->remove();
    }
};

TEST_F(Selection, EveryRouteLeavesTheInspectionOfTheChosenObject)
{
    using P = TSelection::Part;
    struct Case {
        const char* route;
        bool fromNothing; // as at start-up, when nothing is chosen yet
        std::function<void()> run;
        int kunde, objekt, pruefung, pruefling; // kNone: nothing chosen; 0: a new record
        TSelection::Parts moved;
    } cases[] = {
        {"start-up with stored keys", true, [this] { sel().select({2, 20, 999, std::nullopt}, true); },
         2, 20, kNone, 2000, P::Kunde | P::Objekt | P::Pruefling},
        {"start-up with keys deleted since", true, [this] { sel().select({99, 98, 97, std::nullopt}, true); },
         2, 20, kNone, 2000, P::Kunde | P::Objekt | P::Pruefling},
        {"pick a customer without objects", false, [this] { sel().select({3, std::nullopt, std::nullopt, std::nullopt}); },
         3, kNone, kNone, kNone, P::Kunde | P::Objekt | P::Pruefung | P::Pruefling},
        {"pick an object", false, [this] { sel().select({std::nullopt, 11, std::nullopt, std::nullopt}); },
         1, 11, 110, 1100, P::Objekt | P::Pruefung | P::Pruefling},
        {"pick an object of another customer", false, [this] { sel().select({std::nullopt, 20, std::nullopt, std::nullopt}); },
         1, 10, 101, 1000, {}},
        {"pick an inspection", false, [this] { sel().select({std::nullopt, std::nullopt, 100, std::nullopt}); },
         1, 10, 100, 1000, P::Pruefung},
        {"pick an inspection of another object", false, [this] { sel().select({std::nullopt, std::nullopt, 110, std::nullopt}); },
         1, 10, 101, 1000, {}},
        {"object saved in its window", false, [this] { newRecord(dm->dsetObjekte, "NAME", QStringLiteral("Anbau")); },
         1, 0, kNone, kNone, P::Objekt | P::Pruefung | P::Pruefling},
        {"object deleted in its window", false, [this] { removeRecord(dm->dsetObjekte, 10); },
         1, 11, 110, 1100, P::Objekt | P::Pruefung | P::Pruefling},
        {"inspection saved in its window", false, [this] { newRecord(dm->dsetPruefungen2, "BEZEICHNUNG", QStringLiteral("Frühjahr 2025")); },
         1, 10, 0, 1000, P::Pruefung},
        {"inspection deleted in its window", false, [this] { removeRecord(dm->dsetPruefungen2, 101); },
         1, 10, 100, 1000, P::Pruefung},
        {"customer deleted in its window", false, [this] { removeRecord(dm->dsetKunden, 1); },
         2, 20, kNone, 2000, P::Kunde | P::Objekt | P::Pruefung | P::Pruefling},
        {"items imported into the object", false,
         [this] {
             exec(QStringLiteral("INSERT INTO PRUEFLINGE (ID, BEZEICHNUNG, NUMMER, PRUEFINTERVAL, OBJEKTE_ID) VALUES (3000, 'Aaa Import', 40, 12, 10)"));
             sel().refresh();
         },
         1, 10, 101, 1000, {}},
        {"scanner or due list go to an item elsewhere", false, [this] { sel().select({2, 20, std::nullopt, 2000}); },
         2, 20, kNone, 2000, P::Kunde | P::Objekt | P::Pruefung | P::Pruefling},
        {"F5 after another user moved the inspection", false,
         [this] {
             exec(QStringLiteral("UPDATE PRUEFUNGEN SET OBJEKTE_ID = 11 WHERE ID = 101"));
             sel().refresh();
         },
         1, 10, 100, 1000, P::Pruefung},
        {"disconnected", false, [this] { dm->Database.close(); }, kNone, kNone, kNone, kNone,
         P::Kunde | P::Objekt | P::Pruefung | P::Pruefling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // every case starts from the fixture
        exec(QStringLiteral("DELETE FROM KUNDEN"));
        load(QStringLiteral("mainwindow.sql"));
        dm->dsetKunden->reopen();
        sel().select({1, 10, 101, 1000}, true);
        ASSERT_EQ(sel().pruefungId(), 101);
        if (c.fromNothing)
            sel().clear();
        QSignalSpy lists(&sel(), &TSelection::listsChanged);
        QSignalSpy objekt(&sel(), &TSelection::objektChanged);
        QSignalSpy pruefung(&sel(), &TSelection::pruefungChanged);
        c.run();
        EXPECT_EQ(orNone(sel().kundeId()), c.kunde);
        if (c.objekt == 0) {
            EXPECT_EQ(orNone(sel().objektId()), dm->dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger());
            EXPECT_EQ(dm->dsetObjekte->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Anbau"));
        } else {
            EXPECT_EQ(orNone(sel().objektId()), c.objekt);
        }
        if (c.pruefung == 0) {
            EXPECT_EQ(orNone(sel().pruefungId()), dm->dsetPruefungen2->fieldByName(QStringLiteral("ID")).asInteger());
        } else {
            EXPECT_EQ(orNone(sel().pruefungId()), c.pruefung);
        }
        EXPECT_EQ(orNone(sel().prueflingId()), c.pruefling);
        EXPECT_GE(lists.count(), 1);
        EXPECT_EQ(objekt.count(), (c.moved & P::Objekt) ? 1 : 0);
        EXPECT_EQ(pruefung.count(), (c.moved & P::Pruefung) ? 1 : 0);
        if (dm->Database.isOpen())
            expectConsistent();
    }
}

TEST_F(Selection, ARefusedSaveOfTheItemBeingEditedMovesNothing)
{
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    dm->dsetPrueflinge->edit();
    dm->dsetPrueflinge->fieldByName(QStringLiteral("NUMMER")).setAsString(QStringLiteral("2")); // the coffee machine's
    QSignalSpy lists(&sel(), &TSelection::listsChanged);
    EXPECT_THROW(sel().select({std::nullopt, 11, std::nullopt, std::nullopt}), ds::Abort);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Nummer '2' ist schon vergeben...")});
    EXPECT_EQ(sel().objektId(), 10);
    EXPECT_EQ(sel().pruefungId(), 101);
    EXPECT_EQ(lists.count(), 0);
    EXPECT_EQ(dm->dsetPrueflinge->state(), State::Edit);
    EXPECT_EQ(dm->dsetPrueflinge->fieldByName(QStringLiteral("NUMMER")).asString(), QStringLiteral("2"));
    dm->dsetPrueflinge->cancel();

    // a valid edit is saved on the way
    dm->dsetPrueflinge->edit();
    dm->dsetPrueflinge->fieldByName(QStringLiteral("ORT")).setAsString(QStringLiteral("Keller"));
    sel().select({std::nullopt, 11, std::nullopt, std::nullopt});
    EXPECT_EQ(sel().objektId(), 11);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE ID = 1000 AND ORT = 'Keller'")), 1);
}

TEST_F(Selection, TheItemCountFollowsItemsAddedAndDeleted)
{
    auto count = [this] { return dm->dsetAnzahlPrueflinge->fieldByName(QStringLiteral("COUNT")).asInteger(); };
    ASSERT_EQ(count(), 5);
    dm->dsetPrueflinge->append();
    dm->dsetPrueflinge->post();
    EXPECT_EQ(count(), 6);
    dm->dsetPrueflinge->remove();
    EXPECT_EQ(count(), 5);
    EXPECT_TRUE(dialogs.shown().empty());
}

} // namespace
