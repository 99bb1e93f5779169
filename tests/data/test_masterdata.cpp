/*
 * Tests the data module's chain of customers, objects and inspections against the fixture's
 * database and its recorder of shown dialogs. MasterData loads masterdata.sql and reopens the
 * datasets in a fixed order, while the tests declared on DataModuleTest run without that data.
 * Each test drives datasets through append, insert, edit, post, cancel and remove. It then checks
 * the dataset state, the recorded messages and row counts read straight from the tables with
 * scalar. Tests that replace Clock's source reset it to nullptr at the end.
 */
#include "app/core/clock.h"
#include "common/dm_fixture.h"

#include <functional>

using ds::DataSet;
using ds::State;

namespace {

// Fixture for the tests that need the rows from masterdata.sql; the bare DataModuleTest fixture
// already has these datasets active but empty.
class MasterData : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Kunden and Auftragnehmer are active before the load, so they are closed and reopened to
        // query again; Auftragnehmer opens before Kunden, the detail sets after Kunden.
        load(QStringLiteral("masterdata.sql"));
        dm->dsetKunden->close();
        dm->dsetAuftragnehmer->close();
        dm->dsetAuftragnehmer->open();
        dm->dsetKunden->open();
        // Objekte and both inspection sets open after Kunden so that they follow its current
        // record.
        dm->dsetObjekte->open();
        dm->dsetPruefungen->open();
        dm->dsetPruefungen2->open();
    }
    // Returns one field's value as text for every record, in dataset order, reading by row index
    // without calling first or next; an empty dataset gives an empty list.
    static QStringList column(ds::DataSet* d, const char* field)
    {
        QStringList out;
        // The field index is looked up once and used for every row.
        const int f = d->fieldByName(QString::fromLatin1(field)).index();
        for (int i = 0; i < d->recordCount(); ++i)
            out << d->rowValue(i, f).toString();
        return out;
    }
};

// Runs on the bare fixture without masterdata.sql, so no customer exists and every detail has
// nothing to follow.
TEST_F(DataModuleTest, WithoutCustomersTheDetailsAreOpenAndEmpty)
{
    for (ds::DataSet* d : {dm->dsetKunden, dm->dsetObjekte, dm->dsetPruefungen, dm->dsetPruefungen2}) {
        EXPECT_TRUE(d->isActive()) << d->name().toStdString();
        EXPECT_TRUE(d->isEmpty()) << d->name().toStdString();
    }
    EXPECT_FALSE(dm->dsetDbSettings->isActive());
    EXPECT_EQ(dm->dsetAuftragnehmer->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Auftraggeber..."));
}

TEST_F(MasterData, ListsInGermanOrderWithInactiveRecordsAndFollowsTheMaster)
{
    // German order puts "Ärztehaus" after "Apotheke" and before "Zimmerei", where plain code-point
    // order would put Ä after Z.
    EXPECT_EQ(column(dm->dsetKunden, "NAME"), (QStringList{"Apotheke am Markt", "Ärztehaus", "Zimmerei Holz"}));
    EXPECT_TRUE(dm->dsetKunden->locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(column(dm->dsetObjekte, "NAME"), (QStringList{"Büro", "Werkstatt"}));
    EXPECT_TRUE(dm->dsetObjekte->locate(QStringLiteral("ID"), 10));
    // The two inspection sets list the same two inspections of object 10 in opposite order.
    EXPECT_EQ(column(dm->dsetPruefungen, "BEZEICHNUNG"), (QStringList{"B Frühjahr", "A Herbst"}));
    EXPECT_EQ(column(dm->dsetPruefungen2, "BEZEICHNUNG"), (QStringList{"A Herbst", "B Frühjahr"}));
    // Pruefungen2 shows the date alone and Pruefungen shows it with the time, for the record each
    // one has current.
    EXPECT_EQ(dm->dsetPruefungen2->fieldByName(QStringLiteral("DATUM")).displayText(), QStringLiteral("01.09.2024"));
    EXPECT_EQ(dm->dsetPruefungen->fieldByName(QStringLiteral("DATUM")).displayText(), QStringLiteral("01.03.2024 00:00"));
    // A refresh must keep both rows.
    dm->dsetPruefungen->refresh();
    EXPECT_EQ(dm->dsetPruefungen->recordCount(), 2);
    // Moving the master switches the object list, and the inspections below follow the new current
    // object.
    dm->dsetKunden->first();
    EXPECT_EQ(column(dm->dsetObjekte, "NAME"), (QStringList{"Filiale"}));
    EXPECT_TRUE(dm->dsetPruefungen->isEmpty());
}

TEST_F(MasterData, NewInspectionDates)
{
    // The first case checks the leap day: 29.02.2024 gives 28.02.2025, because 2025 has no 29
    // February; the last case crosses the year.
    struct Case {
        QDate today, next;
    } cases[] = {
        {QDate(2024, 2, 29), QDate(2025, 2, 28)},
        {QDate(2024, 3, 15), QDate(2025, 3, 15)},
        {QDate(2023, 12, 31), QDate(2024, 12, 31)},
    };
    dm->dsetKunden->locate(QStringLiteral("ID"), 1);
    dm->dsetObjekte->locate(QStringLiteral("ID"), 10);
    for (const Case& c : cases) {
        // The source returns 17:45 on the case's day; the checks expect midnight, so the new
        // record keeps the date without the time.
        Clock::setSource([&] { return QDateTime(c.today, QTime(17, 45), Qt::UTC); });
        // append takes OBJEKTE_ID 10 from the current object.
        dm->dsetPruefungen2->append();
        EXPECT_EQ(dm->dsetPruefungen2->fieldByName(QStringLiteral("OBJEKTE_ID")).asInteger(), 10);
        EXPECT_EQ(dm->dsetPruefungen2->fieldByName(QStringLiteral("DATUM")).asDateTime(), QDateTime(c.today, QTime(0, 0), Qt::UTC));
        EXPECT_EQ(dm->dsetPruefungen2->fieldByName(QStringLiteral("NEXT_DATUM")).asDateTime(), QDateTime(c.next, QTime(0, 0), Qt::UTC));
        // cancel keeps each case from saving a row, so the next append starts fresh.
        dm->dsetPruefungen2->cancel();
    }
    // Resetting the source keeps later tests on the real clock.
    Clock::setSource(nullptr);
}

// The instrument and inspector carry over from the object's latest inspection; whatever is
// still empty is named in one German message, and the input stays.
TEST_F(MasterData, NewInspectionTakesOverTheLatestAndNamesEveryMissingField)
{
    // Fills the inspector and instrument fields on inspection 101 so append has values to copy.
    exec(QStringLiteral("UPDATE PRUEFUNGEN SET PRUEFER = 'Schulz', SERIENNUMMER = 'S2', PRUEFGERAET = 'Secutest' WHERE ID = 101"));
    DataSet& p = *dm->dsetPruefungen2;
    ASSERT_TRUE(dm->dsetKunden->locate(QStringLiteral("ID"), 1));
    ASSERT_TRUE(dm->dsetObjekte->locate(QStringLiteral("ID"), 10));
    p.append();
    EXPECT_EQ(p.fieldByName(QStringLiteral("PRUEFER")).asString(), QStringLiteral("Schulz"));
    EXPECT_EQ(p.fieldByName(QStringLiteral("SERIENNUMMER")).asString(), QStringLiteral("S2"));
    EXPECT_EQ(p.fieldByName(QStringLiteral("PRUEFGERAET")).asString(), QStringLiteral("Secutest"));
    // BEZEICHNUNG is not copied, so it stays null.
    EXPECT_TRUE(p.fieldByName(QStringLiteral("BEZEICHNUNG")).isNull()) << "the name is the user's";
    p.cancel();

    // The message names missing fields in the order Bezeichnung, Prüfer, Prüfgerät, Seriennummer,
    // and uses the singular form when exactly one is left.
    struct Case {
        const char* name;
        QStringList typed; // fields given a value before saving
        const char* message;
    } cases[] = {
        {"nothing typed", {}, "Bitte noch diese Felder ausfüllen: Bezeichnung, Prüfer, Prüfgerät, Seriennummer."},
        {"only the name", {"BEZEICHNUNG"}, "Bitte noch diese Felder ausfüllen: Prüfer, Prüfgerät, Seriennummer."},
        {"one left", {"BEZEICHNUNG", "PRUEFER", "SERIENNUMMER"}, "Bitte noch dieses Feld ausfüllen: Prüfgerät."},
        {"blanks are empty", {"BEZEICHNUNG", "PRUEFER", "PRUEFGERAET", " "}, "Bitte noch dieses Feld ausfüllen: Seriennummer."},
    };
    // Object 11 has no inspection, so append copies nothing and only the typed fields are filled.
    ASSERT_TRUE(dm->dsetObjekte->locate(QStringLiteral("ID"), 11)); // no inspection yet: nothing to take over
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        p.append();
        // A typed entry of a single blank is not a field name; it is skipped here and makes the
        // step below put two blanks into SERIENNUMMER, which must count as empty.
        for (const QString& f : c.typed)
            if (f != QLatin1String(" "))
                p.fieldByName(f).setAsString(QStringLiteral("x"));
        if (c.typed.contains(QStringLiteral(" ")))
            p.fieldByName(QStringLiteral("SERIENNUMMER")).setAsString(QStringLiteral("  "));
        // The refused post shows exactly one message, and the record stays in Insert with its
        // input.
        EXPECT_THROW(p.post(), ds::Abort);
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(p.state(), State::Insert);
        p.cancel();
    }
    // No case may have saved a row for object 11.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE OBJEKTE_ID = 11")), 0);
}

// Deleting a record while input is typed below it would drop that input without a word.
TEST_F(MasterData, DeleteIsRefusedWhileARecordBelowIsEdited)
{
    // Prueflinge is opened here because the fixture's SetUp does not open it.
    dm->dsetPrueflinge->open();
    struct Case {
        const char* name;
        ds::DataSet* master;
        ds::DataSet* detail;
        const char* field;
    } cases[] = {
        {"customer over a test item", dm->dsetKunden, dm->dsetPrueflinge, "BEZEICHNUNG"},
        {"object over a test item", dm->dsetObjekte, dm->dsetPrueflinge, "BEZEICHNUNG"},
        {"customer over an object", dm->dsetKunden, dm->dsetObjekte, "NAME"},
        {"object over an inspection", dm->dsetObjekte, dm->dsetPruefungen2, "BEZEICHNUNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round resets the selection to 1 and 10 with the other two entries empty, so every
        // case starts from the same master records.
        dm->Selection().select({1, 10, std::nullopt, std::nullopt});
        dialogs.clear();
        // If edit fails, the recorded dialog texts are printed, joined with '|'.
        EXPECT_NO_THROW(c.detail->edit()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        c.detail->fieldByName(QString::fromLatin1(c.field)).setAsString(QStringLiteral("getippt"));
        // The master's remove must abort with one message, keep the detail in Edit with "getippt"
        // and delete no customer or object.
        EXPECT_THROW(c.master->remove(), ds::Abort);
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(c.detail->state(), State::Edit);
        EXPECT_EQ(c.detail->fieldByName(QString::fromLatin1(c.field)).asString(), QStringLiteral("getippt"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")), 3);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJEKTE")), 3);
        c.detail->cancel();
    }
    // with the input settled the delete goes ahead
    EXPECT_NO_THROW(dm->dsetObjekte->remove()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJEKTE")), 2);
}

TEST_F(MasterData, ASavedRecordBecomesTheSelectionWithItsLists)
{
    // The first post happens before setFrmMain is called, and setFrmMain(nullptr) at the end
    // detaches mainWindow again.
    dm->dsetKunden->edit();
    dm->dsetKunden->fieldByName(QStringLiteral("ORT")).setAsString(QStringLiteral("Köln"));
    dm->dsetKunden->post();
    dm->setFrmMain(&mainWindow);
    dm->dsetKunden->append();
    dm->dsetKunden->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Neukunde"));
    dm->dsetKunden->post();
    dm->dsetObjekte->append();
    // The new object takes KUNDEN_ID from the customer posted just before.
    EXPECT_EQ(dm->dsetObjekte->fieldByName(QStringLiteral("KUNDEN_ID")).asInteger(), 51);
    dm->dsetObjekte->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Lager"));
    dm->dsetObjekte->post();
    // The saved object gets AKTIV 1 and a null NAME2 without either being typed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJEKTE WHERE KUNDEN_ID = 51 AND AKTIV = 1 AND NAME2 IS NULL")), 1);
    // Posting the customer and then the object makes both the selection, with the new object as
    // the only list entry.
    const TSelection& sel = dm->Selection();
    EXPECT_EQ(sel.kundeId(), 51);
    EXPECT_EQ(sel.objektId(), dm->dsetObjekte->fieldByName(QStringLiteral("ID")).asInteger());
    ASSERT_EQ(sel.objekte().size(), 1);
    EXPECT_EQ(sel.objekte().at(0).text, QStringLiteral("Lager"));
    EXPECT_FALSE(sel.pruefungId().has_value()) << "the new object has no inspection yet";

    // its first inspection becomes the selection too
    dm->dsetPruefungen2->append();
    // All four required fields are filled so that this post goes through.
    dm->dsetPruefungen2->fieldByName(QStringLiteral("BEZEICHNUNG")).setAsString(QStringLiteral("Erstprüfung"));
    for (const char* f : {"PRUEFER", "PRUEFGERAET", "SERIENNUMMER"})
        dm->dsetPruefungen2->fieldByName(QString::fromLatin1(f)).setAsString(QStringLiteral("x"));
    dm->dsetPruefungen2->post();
    EXPECT_EQ(sel.pruefungId(), dm->dsetPruefungen2->fieldByName(QStringLiteral("ID")).asInteger());
    EXPECT_EQ(sel.pruefungen().size(), 1);
    dm->setFrmMain(nullptr);
}

TEST_F(MasterData, RefusedPostShowsTheDatabaseTextAndKeepsTheRecord)
{
    // The appended customer has no NAME, so the database refuses the row.
    dm->dsetKunden->append();
    EXPECT_THROW(dm->dsetKunden->post(), ds::Abort);
    EXPECT_EQ(dm->dsetKunden->state(), State::Insert);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The message carries the database's text, which names the "KUNDEN"."NAME" column.
    EXPECT_TRUE(dialogs.messages().at(0).contains(QStringLiteral("\"KUNDEN\".\"NAME\"")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")), 3);
    dm->dsetKunden->cancel();
}

// A detail whose save is refused stops the master from leaving its record: the detail stays
// in edit with the input typed so far, and nothing is lost or half done.
TEST_F(MasterData, RefusedDetailSaveStopsTheMasterMove)
{
    // move is the master action under test; clearedField is blanked in the detail so that the
    // detail's save is refused.
    struct Case {
        const char* name;
        ds::DataSet* master;
        std::function<void()> move;
        ds::DataSet* detail;
        const char* clearedField;
    };
    DataSet* kunden = dm->dsetKunden;
    DataSet* objekte = dm->dsetObjekte;
    DataSet* pruef = dm->dsetPruefungen2;
    // The cases cover locate, first, prior, moveTo, append, insert and remove, plus an inspection
    // two levels below a moving customer.
    const Case cases[] = {
        {"customer located", kunden, [&] { kunden->locate(QStringLiteral("ID"), 3); }, objekte, "NAME"},
        {"customer first", kunden, [&] { kunden->first(); }, objekte, "NAME"},
        {"customer prior", kunden, [&] { kunden->prior(); }, objekte, "NAME"},
        {"customer picked in a grid", kunden, [&] { kunden->moveTo(0); }, objekte, "NAME"},
        {"new customer", kunden, [&] { kunden->append(); }, objekte, "NAME"},
        {"customer deleted", kunden, [&] { kunden->remove(); }, objekte, "NAME"},
        {"inspection below a moving customer", kunden, [&] { kunden->first(); }, pruef, "BEZEICHNUNG"},
        {"object located", objekte, [&] { objekte->locate(QStringLiteral("ID"), 11); }, pruef, "BEZEICHNUNG"},
        {"object prior", objekte, [&] { objekte->prior(); }, pruef, "PRUEFER"},
        {"new object", objekte, [&] { objekte->insert(); }, pruef, "BEZEICHNUNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts at customer 1 and object 10, so the detail has a current row to edit.
        ASSERT_TRUE(kunden->locate(QStringLiteral("ID"), 1));
        ASSERT_TRUE(objekte->locate(QStringLiteral("ID"), 10));
        const int masterId = c.master->fieldByName(QStringLiteral("ID")).asInteger();
        const int detailId = c.detail->fieldByName(QStringLiteral("ID")).asInteger();
        c.detail->edit();
        c.detail->fieldByName(QStringLiteral("BEMERKUNG")).setAsString(QStringLiteral("getippt"));
        // An empty QString makes the field null, as the check further down expects.
        c.detail->fieldByName(QString::fromLatin1(c.clearedField)).setAsString(QString());
        dialogs.clear();

        // The master must stay in Browse on its old ID, and the detail must stay in Edit on its
        // old ID with both changes kept.
        EXPECT_THROW(c.move(), ds::Abort);
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(c.master->state(), State::Browse);
        EXPECT_EQ(c.master->fieldByName(QStringLiteral("ID")).asInteger(), masterId);
        EXPECT_EQ(c.detail->state(), State::Edit);
        EXPECT_EQ(c.detail->fieldByName(QStringLiteral("ID")).asInteger(), detailId);
        EXPECT_EQ(c.detail->fieldByName(QStringLiteral("BEMERKUNG")).asString(), QStringLiteral("getippt"));
        EXPECT_TRUE(c.detail->fieldByName(QString::fromLatin1(c.clearedField)).isNull());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")), 3);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJEKTE")), 3);
        // cancel drops the typed input before the next case.
        c.detail->cancel();
    }

    // once the input can be saved, the same move saves it and goes on
    objekte->edit();
    objekte->fieldByName(QStringLiteral("NAME")).setAsString(QString());
    EXPECT_THROW(kunden->locate(QStringLiteral("ID"), 3), ds::Abort);
    objekte->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Werkstatt Süd"));
    EXPECT_TRUE(kunden->locate(QStringLiteral("ID"), 3));
    EXPECT_EQ(objekte->state(), State::Browse);
    // Customer 3 has no objects, so after the move the object list is empty.
    EXPECT_TRUE(objekte->isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJEKTE WHERE ID = 10 AND NAME = 'Werkstatt Süd'")), 1);
}

// Saving the master does not end the editing of the detail that belongs to it.
TEST_F(MasterData, SavingTheMasterKeepsTheDetailsInput)
{
    ASSERT_TRUE(dm->dsetKunden->locate(QStringLiteral("ID"), 1));
    dm->dsetObjekte->edit();
    // The object is left in edit with a null NAME that could not be saved.
    dm->dsetObjekte->fieldByName(QStringLiteral("NAME")).setAsString(QString());
    dm->dsetKunden->edit();
    dm->dsetKunden->fieldByName(QStringLiteral("ORT")).setAsString(QStringLiteral("Köln"));
    // The customer's post shows no message and leaves the object in Edit with NAME still null.
    dm->dsetKunden->post();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(dm->dsetObjekte->state(), State::Edit);
    EXPECT_TRUE(dm->dsetObjekte->fieldByName(QStringLiteral("NAME")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE ORT = 'Köln'")), 1);
    dm->dsetObjekte->cancel();
}

// A detail without a master to belong to is refused before it starts, in German.
TEST_F(DataModuleTest, NewDetailWithoutCurrentMasterIsRefusedBeforeTheInsert)
{
    // Runs on the bare fixture; the object set is tried with insert and the inspection set with
    // append, and both are refused before either enters Insert.
    struct Case {
        ds::DataSet* detail;
        bool append;
        const char* message;
    } cases[] = {
        {dm->dsetObjekte, false, "Bitte zuerst einen Kunden anlegen."},
        {dm->dsetPruefungen2, true, "Bitte zuerst ein Objekt anlegen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ds::DataSet& d = *c.detail;
        // After the refusal the set stays in Browse and empty, and its German message is the only
        // one recorded.
        EXPECT_THROW(c.append ? d.append() : d.insert(), ds::Abort);
        EXPECT_EQ(d.state(), State::Browse);
        EXPECT_TRUE(d.isEmpty());
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        dialogs.clear();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJEKTE")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN")), 0);
}

TEST_F(MasterData, DeletingACustomerRemovesEverythingBelowIt)
{
    // Removing customer 1 leaves one object, which belongs to another customer, and no
    // inspections, test items or test steps.
    dm->dsetKunden->locate(QStringLiteral("ID"), 1);
    dm->dsetKunden->remove();
    for (const char* table : {"OBJEKTE", "PRUEFUNGEN", "PRUEFLINGE", "PRUEFSCHRITTE"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))), table == QByteArray("OBJEKTE") ? 1 : 0)
            << table;
    EXPECT_EQ(dm->dsetKunden->recordCount(), 2);
}

TEST_F(MasterData, ContractorPlzOrtAlwaysHasTheBlank)
{
    struct Case {
        const char* plz;
        const char* ort;
        const char* plzOrt;
    } cases[] = {{"12345", "Berlin", "12345 Berlin"}, {"12345", "", "12345 "}, {"", "", " "}, {"", "Bonn", " Bonn"}};
    ds::DataSet& a = *dm->dsetAuftragnehmer;
    for (const Case& c : cases) {
        a.edit();
        a.fieldByName(QStringLiteral("PLZ")).setAsString(QString::fromLatin1(c.plz));
        a.fieldByName(QStringLiteral("ORT")).setAsString(QString::fromLatin1(c.ort));
        // The value is checked while editing and again after post.
        EXPECT_EQ(a.fieldByName(QStringLiteral("PlzOrt")).asString(), QString::fromLatin1(c.plzOrt));
        a.post();
        EXPECT_EQ(a.fieldByName(QStringLiteral("PlzOrt")).asString(), QString::fromLatin1(c.plzOrt));
    }
    // Removing the contractor raises DataError rather than Abort.
    EXPECT_THROW(a.remove(), ds::DataError);
}

TEST_F(MasterData, SettingsTableRefusesADuplicateKey)
{
    ds::DataSet& s = *dm->dsetDbSettings;
    // Settings is opened here because it is not active in the bare fixture.
    s.open();
    for (int round = 0; round < 2; ++round) {
        s.append();
        s.fieldByName(QStringLiteral("ID")).setAsInteger(1);
        s.fieldByName(QStringLiteral("WERT")).setAsString(QStringLiteral("x"));
        // The first round saves ID 1; the second round's post with the same ID must abort and show
        // the one message counted below.
        if (round == 0)
            s.post();
        else
            EXPECT_THROW(s.post(), ds::Abort);
    }
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SETTINGS")), 1);
}

} // namespace
