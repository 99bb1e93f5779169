// Two inspectors on one server database, as two program instances would be: each with its
// own data module and connection.
#include "common/dm_fixture.h"
#include "common/fb_server.h"
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/dataset/errors.h"
#include "data/frmdm.h"
#include "db/core/serverlogin.h"
#include "db/fb/connstring.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

using ds::State;

class TwoInspectors : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString path = createFilledDatabase(QStringLiteral("pruefung.sql"));
        name = srv->name(path);
        TSettings settings;
        settings.setDBName(name);
        serverlogin::keep(settings, fb::parseDatabaseName(name), {srv->user, srv->password}, false, nullptr);
        a = start(windowA);
        b = start(windowB);
        frmDM = a.get();
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        frmDM = nullptr;
        ServerTest::TearDown();
    }
    std::unique_ptr<TfrmDM> start(FakeMainWindow& w)
    {
        auto dm = std::make_unique<TfrmDM>();
        dm->setFrmMain(&w);
        EXPECT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(dm->Database.isRemote());
        dm->Selection().select({std::nullopt, 10, 102, std::nullopt});
        return dm;
    }
    static ds::Field& f(ds::DataSet* d, const char* n) { return d->fieldByName(QString::fromLatin1(n)); }

    QString name;
    ScriptedDialogs dialogs;
    FakeMainWindow windowA, windowB;
    std::unique_ptr<TfrmDM> a, b;
};

TEST_F(TwoInspectors, SavingARecordTheOtherChangedDeletedOrLocksGivesAMessageAndKeepsTheInput)
{
    struct Case {
        const char* what;
        std::function<void(TfrmDM& other)> other;
        QString message;
    } cases[] = {
        {"changed and saved",
         [](TfrmDM& other) {
             ds::DataSet* k = other.dsetKunden;
             ASSERT_TRUE(k->locate(QStringLiteral("ID"), 1));
             k->edit();
             f(k, "NAME").setAsString(QStringLiteral("Zimmerei Holz & Söhne"));
             k->post();
         },
         QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.")},
        {"deleted",
         [](TfrmDM& other) {
             ds::DataSet* k = other.dsetKunden;
             ASSERT_TRUE(k->locate(QStringLiteral("ID"), 1));
             k->remove();
         },
         QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht.")},
        {"being saved by the other right now",
         [](TfrmDM& other) {
             // the other's change is written but not yet committed
             fb::Statement s(&other.Database, &other.Transaction);
             s.prepare(QStringLiteral("UPDATE KUNDEN SET ORT = 'Hamburg' WHERE ID = 1"));
             s.execute();
         },
         QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder ist von ihm gesperrt.")},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        ds::DataSet* mine = b->dsetKunden;
        ASSERT_TRUE(mine->locate(QStringLiteral("ID"), 1));
        c.other(*a);
        dialogs.clear();
        mine->edit();
        f(mine, "NAME").setAsString(QStringLiteral("Meine Eingabe"));
        EXPECT_THROW(mine->post(), ds::Abort);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().startsWith(c.message)) << dialogs.messages().first().toStdString();
        // nothing lost: still editing, with what was typed
        EXPECT_EQ(mine->state(), State::Edit);
        EXPECT_EQ(f(mine, "NAME").asString(), QStringLiteral("Meine Eingabe"));
        mine->cancel();
        a->Transaction.rollback();
    }
}

TEST_F(TwoInspectors, TwoSavesInterleavedBetweenCheckAndWriteNeverLoseOne)
{
    const struct {
        const char* what;
        std::function<ds::DataSet*(TfrmDM&)> record;
        const char* field;
        QString stored;
    } cases[] = {
        {"customer",
         [](TfrmDM& dm) {
             EXPECT_TRUE(dm.dsetKunden->locate(QStringLiteral("ID"), 1));
             return dm.dsetKunden;
         },
         "ORT", QStringLiteral("SELECT ORT FROM KUNDEN WHERE ID = 1")},
        {"measurement",
         [](TfrmDM& dm) {
             EXPECT_TRUE(dm.dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
             EXPECT_TRUE(dm.dsetPruefschritte->locate(QStringLiteral("PRUEFUNGEN_ID"), 100));
             return dm.dsetPruefschritte;
         },
         "BEMERKUNG", QStringLiteral("SELECT BEMERKUNG FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 100")},
    };
    const auto stored = [this](const QString& sql) {
        fb::Transaction t(&a->Database);
        fb::Statement s(&a->Database, &t);
        s.prepare(sql);
        s.execute();
        const QString v = s.fetch() ? s.value(0).toString() : QString();
        s.closeCursor();
        t.commit();
        return v;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ds::DataSet* mine = c.record(*a);
        ds::DataSet* theirs = c.record(*b);
        mine->edit();
        f(mine, c.field).setAsString(QStringLiteral("von A"));
        theirs->edit();
        f(theirs, c.field).setAsString(QStringLiteral("von B"));
        // A has found the record unchanged and is about to write it when B saves
        bool theirsRefused = false;
        mine->onSaveStep = [&](ds::DataSet&, ds::DataSet::SaveStep step) {
            if (step != ds::DataSet::SaveStep::Checked)
                return;
            try {
                theirs->post();
            } catch (const ds::Abort&) {
                theirsRefused = true;
            }
        };
        dialogs.clear();
        mine->post();
        mine->onSaveStep = nullptr;
        EXPECT_EQ(mine->state(), State::Browse);
        EXPECT_TRUE(theirsRefused);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().startsWith(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer")))
            << dialogs.messages().first().toStdString();
        EXPECT_EQ(theirs->state(), State::Edit);
        EXPECT_EQ(f(theirs, c.field).asString(), QStringLiteral("von B"));
        EXPECT_EQ(stored(c.stored), QStringLiteral("von A"));

        // B tries again: A's value is there now, so B is told and overwrites nothing ...
        dialogs.clear();
        EXPECT_THROW(theirs->post(), ds::Abort);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().startsWith(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.")));
        EXPECT_EQ(stored(c.stored), QStringLiteral("von A"));
        // ... and holds no lock on it afterwards: A saves once more without a conflict
        dialogs.clear();
        mine->edit();
        f(mine, c.field).setAsString(QStringLiteral("wieder von A"));
        mine->post();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(stored(c.stored), QStringLiteral("wieder von A"));
        theirs->cancel();
    }
}

TEST_F(TwoInspectors, UnchangedRecordIsSavedAndTheOtherSeesItAfterReading)
{
    ds::DataSet* mine = b->dsetKunden;
    ASSERT_TRUE(mine->locate(QStringLiteral("ID"), 1));
    mine->edit();
    f(mine, "ORT").setAsString(QStringLiteral("Kiel"));
    mine->post();
    EXPECT_EQ(mine->state(), State::Browse);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    a->dsetKunden->reopen();
    ASSERT_TRUE(a->dsetKunden->locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(f(a->dsetKunden, "ORT").asString(), QStringLiteral("Kiel"));
}

TEST_F(TwoInspectors, TheSameNewNumberAtTheSameMomentIsStoredOnce)
{
    const auto newItem = [](TfrmDM& dm, const char* text) {
        dm.dsetPrueflinge->append();
        f(dm.dsetPrueflinge, "NUMMER").setAsString(QStringLiteral("77"));
        f(dm.dsetPrueflinge, "BEZEICHNUNG").setAsString(QString::fromUtf8(text));
    };
    newItem(*a, "von A");
    newItem(*b, "von B");
    // B has checked the number and is about to write when A saves
    const ds::DataSet::Handler check = b->dsetPrueflinge->beforePost;
    bool aRefused = false;
    b->dsetPrueflinge->beforePost = [&](ds::DataSet& d) {
        check(d);
        try {
            a->dsetPrueflinge->post();
        } catch (const ds::Abort&) {
            aRefused = true;
        }
    };
    b->dsetPrueflinge->post();
    b->dsetPrueflinge->beforePost = check;
    EXPECT_TRUE(aRefused);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().first().startsWith(
        QStringLiteral("Ein anderer Benutzer speichert gerade einen Prüfling dieses Objekts.")));
    EXPECT_EQ(a->dsetPrueflinge->state(), State::Insert);
    EXPECT_EQ(f(a->dsetPrueflinge, "BEZEICHNUNG").asString(), QStringLiteral("von A"));

    // A saves again: now B's number is there and the usual check refuses it
    dialogs.clear();
    EXPECT_THROW(a->dsetPrueflinge->post(), ds::Abort);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Nummer '77' ist schon vergeben...")});
    a->dsetPrueflinge->cancel();

    fb::Statement s(&a->Database, &a->Transaction);
    s.prepare(QStringLiteral("SELECT LIST(BEZEICHNUNG) FROM PRUEFLINGE WHERE OBJEKTE_ID = 10 AND NUMMER = 77"));
    s.execute();
    ASSERT_TRUE(s.fetch());
    EXPECT_EQ(s.value(0).toString(), QStringLiteral("von B"));
}

} // namespace
