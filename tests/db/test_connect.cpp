#include "common/dm_fixture.h"
#include "common/holder.h"
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/core/serverlogin.h"

#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kInUse = QStringLiteral("Es wird bereits von einem Programm auf die Datenbank zugegriffen...");

class Connect : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::clearSettings();
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
    }
    void TearDown() override
    {
        dm.reset();
        frmDM = nullptr;
    }
    // Lets the module update the window, as it does once the main window exists.
    void withWindow()
    {
        dm->setFrmMain(&window);
        dm->setFormValid(true);
    }
    // A saved customer becomes the selection, with the lists read.
    void addKunde()
    {
        dm->dsetKunden->append();
        dm->dsetKunden->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Kunde"));
        dm->dsetKunden->post();
    }

    ScriptedDialogs dialogs;
    FakeMainWindow window;
    std::unique_ptr<TfrmDM> dm;
};

TEST_F(Connect, FreshModuleIsClosedWithItsParametersAndSortOrder)
{
    EXPECT_FALSE(dm->Database.isOpen());
    EXPECT_FALSE(dm->FormValid());
    EXPECT_EQ(dm->Database.params().user, dm->Settings().DbUser());
    EXPECT_EQ(dm->Database.params().password, dm->Settings().DbPassword());
    EXPECT_EQ(dm->Database.params().charset, QStringLiteral("ISO8859_1"));
    EXPECT_EQ(dm->Database.params().dialect, 3);
    EXPECT_EQ(dm->PrueflingeSortDir(), QStringLiteral("ASC"));
    EXPECT_EQ(dm->PrueflingeSortField(), QStringLiteral("BEZEICHNUNG"));
    EXPECT_EQ(dm->PrueflingeSortColumn(), 1);
}

// Logging in on a server remembers the user for that server only: a local file is still
// opened as its owner, who has the rights on its tables.
TEST_F(Connect, AServerUserIsRememberedPerServerAndLocalFilesStayWithTheirOwner)
{
    TSettings& s = dm->Settings();
    const QString owner = s.DbUser();
    const fb::DatabaseName kasse = fb::parseDatabaseName(QStringLiteral("kasse:/daten/ohmvista.fdb"));
    const fb::DatabaseName buero = fb::parseDatabaseName(QStringLiteral("10.0.0.5/3051:ohmvista"));
    ASSERT_TRUE(kasse.remote && buero.remote);
    serverlogin::keep(s, kasse, {QStringLiteral("PRUEFER"), QStringLiteral("geheim")}, false, nullptr);
    serverlogin::clearSession();
    EXPECT_EQ(TSettings().DbUser(), owner);
    EXPECT_EQ(serverlogin::userFor(TSettings(), kasse), QStringLiteral("PRUEFER"));
    EXPECT_EQ(serverlogin::userFor(TSettings(), buero), owner);

    withWindow();
    s.setDBName(createSchemaDatabase());
    ASSERT_TRUE(dm->Connect());
    EXPECT_EQ(dm->Database.params().user, owner);
    EXPECT_NO_THROW(addKunde()) << "the owner may write its tables";
    EXPECT_EQ(dm->dsetKunden->recordCount(), 1);
}

TEST_F(Connect, ReadyDatabaseIsAttachedWithRunningTransactionAndShownInTheStatusBar)
{
    withWindow();
    const QString path = createSchemaDatabase();
    dm->Settings().setDBName(path);
    EXPECT_TRUE(dm->Connect());
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(dm->Database.isOpen());
    EXPECT_EQ(dm->Database.databaseName(), path);
    EXPECT_TRUE(dm->Transaction.isActive());
    EXPECT_EQ(window.status[0], QStringLiteral("Datenbank Verbunden"));
    EXPECT_EQ(window.status[1], path);
    EXPECT_TRUE(dm->dsetKunden->isActive());

    // Connecting again detaches first (selection and its lists emptied) and attaches anew.
    addKunde();
    ASSERT_FALSE(dm->Selection().kunden().isEmpty());
    EXPECT_TRUE(dm->Connect());
    EXPECT_TRUE(dm->Selection().kunden().isEmpty());
    EXPECT_FALSE(dm->Selection().kundeId().has_value());
    EXPECT_EQ(window.status[0], QStringLiteral("Datenbank Verbunden"));
}

TEST_F(Connect, AttachFailuresNameTheRealCauseAndBlameAnotherProgramOnlyWhenOneHoldsTheFile)
{
    struct Case {
        const char* name;
        std::function<QString()> prepare; // returns the path to configure
        std::function<QString(const QString&)> cause;
        std::function<std::shared_ptr<Holder>(const QString&)> hold;
    };
    const auto none = [](const QString&) { return std::shared_ptr<Holder>(); };
    const Case cases[] = {
        {"missing file", [] { return testenv::freshPath(QStringLiteral("fehlt.fdb")); },
         [](const QString& p) { return QStringLiteral("Die Datei existiert nicht: ") + p; }, none},
        {"empty path", [] { return QString(); },
         [](const QString&) { return QStringLiteral("Es ist keine Datenbankdatei angegeben."); }, none},
        {"not a database",
         [] {
             const QString p = testenv::freshPath(QStringLiteral("notiz.fdb"));
             QFile f(p);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(20000, 'x'));
             return p;
         },
         [](const QString& p) {
             return QStringLiteral("Die Datei ist keine Firebird-Datenbank oder sie ist beschädigt.\nfile %1 is not a valid database").arg(p);
         },
         none},
        {"held by another copy", [] { return createSchemaDatabase(); },
         [](const QString& p) {
             return QStringLiteral("Die Datenbank wird gerade von einem anderen Programm benutzt.\n"
                                   "I/O error during \"lock\" operation for file \"%1\"").arg(p);
         },
         [](const QString& p) { return std::make_shared<Holder>(p); }},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        const QString path = c.prepare();
        const auto holder = c.hold(path);
        dm->Settings().setDBName(path);
        EXPECT_FALSE(dm->Connect()) << c.name;
        const QStringList shown = dialogs.messages();
        ASSERT_EQ(shown.size(), 1) << c.name;
        const QStringList lines = shown.front().split(QLatin1Char('\n'));
        // the fixed line that blames another program only when one holds the file
        if (holder)
            EXPECT_EQ(lines.value(0), kInUse) << c.name;
        else
            EXPECT_FALSE(shown.front().contains(kInUse)) << c.name << ": " << shown.front().toStdString();
        // the cause: a German sentence where there is one, then the engine's first line
        const QStringList cause = c.cause(path).split(QLatin1Char('\n'));
        EXPECT_EQ(lines.mid(holder ? 1 : 0, cause.size()), cause) << c.name << ": " << shown.front().toStdString();
        EXPECT_FALSE(dm->Database.isOpen()) << c.name;
        EXPECT_FALSE(dm->Transaction.isActive()) << c.name;
    }
}

TEST_F(Connect, FailedAttachAfterAWorkingOneLeavesTheConnectionClosedAndTheListsEmpty)
{
    withWindow();
    const QString good = createSchemaDatabase();
    dm->Settings().setDBName(good);
    ASSERT_TRUE(dm->Connect());
    addKunde();
    ASSERT_FALSE(dm->Selection().kunden().isEmpty());

    dm->Settings().setDBName(testenv::freshPath(QStringLiteral("weg.fdb")));
    EXPECT_FALSE(dm->Connect());
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_FALSE(dm->Database.isOpen());
    EXPECT_TRUE(dm->Selection().kunden().isEmpty());
    EXPECT_EQ(window.status[0], QStringLiteral("Datenbank nicht verbunden"));
    EXPECT_EQ(window.status[1], good); // the last path stays
}

TEST_F(Connect, PrepareFailureShowsTheEnginesTextAndStaysAttached)
{
    withWindow();
    // A valid Firebird file without our tables: attaching works, opening the data sets cannot.
    const QString path = testenv::freshPath(QStringLiteral("leer.fdb"));
    {
        fb::Connection c;
        c.setParams(dm->Database.params());
        c.setDatabaseName(path);
        c.createDatabase();
    }
    dm->Settings().setDBName(path);
    EXPECT_FALSE(dm->Connect());
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown.front().startsWith(kInUse)) << shown.front().toStdString();
    EXPECT_FALSE(shown.front().isEmpty());
    EXPECT_TRUE(dm->Database.isOpen());
    EXPECT_EQ(window.status[0], QStringLiteral("Datenbank Verbunden"));
}

TEST_F(Connect, EventsLeaveTheWindowAloneUnlessItIsValid)
{
    const QString path = createSchemaDatabase();
    dm->Settings().setDBName(path);

    // No window at all: nothing to update, nothing breaks.
    ASSERT_TRUE(dm->Connect());
    dm->Database.close();

    // A window that is not (or no longer) valid.
    dm->setFrmMain(&window);
    dm->setFormValid(false);
    ASSERT_TRUE(dm->Connect());
    dm->Database.close();
    EXPECT_EQ(window.status[0], QString());

    dm->setFormValid(true);
    dm->Database.close(); // already closed: no event
    EXPECT_EQ(window.status[0], QString());
    ASSERT_TRUE(dm->Connect());
    dm->Database.close();
    EXPECT_EQ(window.status[0], QStringLiteral("Datenbank nicht verbunden"));
}

} // namespace
