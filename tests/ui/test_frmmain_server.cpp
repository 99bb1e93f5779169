// The main window on a database server: its commands follow the rights of the login it is
// connected with.
#include "common/fb_server.h"
#include "common/memory_password_store.h"
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/core/dbroles.h"
#include "db/core/serverlogin.h"
#include "db/core/useradmin.h"
#include "db/fb/connstring.h"
#include "ui/controls/dbnavbutton.h"
#include "ui/frmmain.h"

#include <QCoreApplication>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MainWindowOnServer : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        remote = createSchemaDatabase();
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->Settings().setDBName(createSchemaDatabase());
        main = std::make_unique<TfrmMain>();
        ASSERT_TRUE(dm->Database.isOpen());
    }
    void TearDown() override
    {
        main.reset();
        dm.reset();
        frmDM = nullptr;
        ServerTest::TearDown();
    }

    ScriptedDialogs dialogs;
    MemoryPasswordStore keyring;
    QString remote;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> main;
};

TEST_F(MainWindowOnServer, CommandsFollowTheLoginsRights)
{
    // the owner's connect makes the roles; then an inspector and an office login
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString name = srv->name(remote);
    const auto connectAs = [&](const QString& user, const QString& password) {
        serverlogin::clearSession();
        TSettings settings;
        serverlogin::keep(settings, fb::parseDatabaseName(name), {user, password}, false, nullptr);
        dm->Settings().setDBName(name);
        main->Verbinden1Click();
        return dm->Database.isOpen() && dm->Database.isRemote();
    };
    EXPECT_FALSE(main->BenutzerVerwalten1->isEnabled()) << "a local file has no users";
    ASSERT_TRUE(connectAs(srv->user, srv->password)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(main->BenutzerVerwalten1->isEnabled());
    EXPECT_TRUE(main->PrueflingeImportieren1->isEnabled());
    EXPECT_TRUE(main->SicherungErstellen1->isEnabled());

    const QString pruefer = QStringLiteral("T%1_P").arg(pid), buero = QStringLiteral("T%1_B").arg(pid);
    const QString password = QStringLiteral("kennwort");
    useradmin::createUser(&dm->Database, pruefer, {}, {}, password);
    useradmin::setRole(&dm->Database, pruefer, dbroles::Role::Pruefer);
    useradmin::createUser(&dm->Database, buero, {}, {}, password);
    useradmin::setRole(&dm->Database, buero, dbroles::Role::NurLesen);

    ASSERT_TRUE(connectAs(pruefer, password)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(main->BenutzerVerwalten1->isEnabled());
    EXPECT_TRUE(main->PrueflingeImportieren1->isEnabled());
    // the server's backup service is the owner's and SYSDBA's
    EXPECT_FALSE(main->SicherungErstellen1->isEnabled());
    EXPECT_TRUE(main->SicherungErstellen1->toolTip().contains(QStringLiteral("Eigentümer der Datenbank oder SYSDBA")));

    ASSERT_TRUE(connectAs(buero, password)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(main->BenutzerVerwalten1->isEnabled());
    EXPECT_FALSE(main->SicherungErstellen1->isEnabled());
    EXPECT_FALSE(main->PrueflingeImportieren1->isEnabled());
    EXPECT_EQ(main->PrueflingeImportieren1->toolTip(), dbroles::readOnlyText(buero));
    EXPECT_FALSE(main->btnMessungNeu->isEnabled());
    EXPECT_EQ(main->btnMessungNeu->toolTip(), dbroles::readOnlyText(buero));
    // the lists and reports stay: the main menu's reading commands are there
    EXPECT_TRUE(main->Bearbeiten1->menuAction()->isEnabled());
    EXPECT_TRUE(main->AktuellenBerichterzeugen1->isEnabled());

    ASSERT_TRUE(connectAs(srv->user, srv->password));
    EXPECT_TRUE(main->SicherungErstellen1->isEnabled());
    useradmin::dropUser(&dm->Database, pruefer);
    useradmin::dropUser(&dm->Database, buero);
    EXPECT_TRUE(main->PrueflingeImportieren1->isEnabled());
}

TEST_F(MainWindowOnServer, AfterARestartOfTheServerAnActionOffersToConnectAndShowsNothingStale)
{
    {
        fb::Connection c;
        c.setDatabaseName(remote);
        c.open();
        fb::Transaction t(&c);
        loadSqlScript(c, t, QStringLiteral("mainwindow.sql"));
    }
    OwnServer own;
    QString out;
    ASSERT_TRUE(own.start(QString(), &out)) << out.toStdString();
    const TestServer s = own.server();
    serverlogin::clearSession();
    TSettings settings;
    serverlogin::keep(settings, fb::parseDatabaseName(s.name(remote)), {s.user, s.password}, false, nullptr);
    dm->Settings().setDBName(s.name(remote));
    main->Verbinden1Click();
    ASSERT_TRUE(dm->Database.isRemote()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    dm->Selection().select({1, 10, 100, 1000});
    ASSERT_EQ(dm->dsetPruefschritte->recordCount(), 2);

    own.kill();
    ASSERT_TRUE(own.start(s.port, &out, s.password)) << out.toStdString();
    const QString lost = QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.");

    // "Aktualisieren", not now: said so, the status says so, no measurement of before is left
    dialogs.clear();
    dialogs.answer(IDialogs::No);
    main->Aktualisieren1Click();
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().first().startsWith(lost)) << dialogs.messages().first().toStdString();
    EXPECT_EQ(main->statusText(0), QStringLiteral("Verbindung zum Datenbankserver unterbrochen"));
    EXPECT_EQ(dm->dsetPruefschritte->recordCount(), 0);
    EXPECT_FALSE(main->btnMessungLoeschen->isEnabled());

    // again, and yes: connected anew and everything read from the server
    dialogs.clear();
    dialogs.answer(IDialogs::Yes);
    main->Aktualisieren1Click();
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().first().startsWith(lost));
    EXPECT_FALSE(dialogs.unansweredLeft());
    EXPECT_EQ(main->statusText(0), QStringLiteral("Datenbank Verbunden"));
    EXPECT_FALSE(dm->Database.isLost());
    dm->Selection().select({1, 10, 100, 1000});
    EXPECT_EQ(dm->dsetPruefschritte->recordCount(), 2);
    dialogs.clear();
    main->Aktualisieren1Click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    dm->Database.close();
}

} // namespace
