// The connection window with a database server: the login row, "Test" and "OK".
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
#include "db/gui/frmdbconnection.h"
#include "db/gui/frmdlglogin.h"
#include "db/gui/frmdlgnewdatabase.h"
#include "ui/controls/dbnavbutton.h"
#include "ui/frmmain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ServerConnectionWindow : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        current = createSchemaDatabase();
        remote = createSchemaDatabase();
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->Settings().setDBName(current);
        main = std::make_unique<TfrmMain>();
        ASSERT_TRUE(dm->Database.isOpen());
        openWindow();
    }
    void TearDown() override
    {
        dlg.reset();
        main.reset();
        dm.reset();
        frmDM = nullptr;
        ServerTest::TearDown();
    }
    void openWindow()
    {
        dlg = std::make_unique<TfrmDbConnection>(main.get());
        dlg->open();
    }
    void type(const QString& name, const QString& password, bool remember)
    {
        dlg->editDatabase->setText(name);
        dlg->editUser->setText(srv->user);
        dlg->editPassword->setText(password);
        dlg->chkSavePassword->setChecked(remember);
    }
    QString settingsText() const
    {
        QFile f(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Morlex.conf"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    ScriptedDialogs dialogs;
    MemoryPasswordStore keyring;
    QString current, remote;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmDbConnection> dlg;
};

TEST_F(ServerConnectionWindow, LoginRowIsForServersOnly)
{
    const struct {
        QString name;
        bool enabled;
    } cases[] = {{current, false}, {QStringLiteral("rel.fdb"), false}, {srv->name(remote), true},
                 {QStringLiteral("db-server:ohmvista"), true}};
    for (const auto& c : cases) {
        dlg->editDatabase->setText(c.name);
        EXPECT_EQ(dlg->editUser->isEnabled(), c.enabled) << c.name.toStdString();
        EXPECT_EQ(dlg->editPassword->isEnabled(), c.enabled);
        EXPECT_EQ(dlg->chkSavePassword->isEnabled(), c.enabled);
    }
    EXPECT_EQ(dlg->editPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg->chkSavePassword->text(), QStringLiteral("Kennwort speichern"));
}

TEST_F(ServerConnectionWindow, TestWithTheTypedLoginKeepsNothing)
{
    const struct {
        const char* what;
        QString password;
        QString message;
        bool open;
    } cases[] = {
        {"right", srv->password, QStringLiteral("Datenbankverbindung hergestellt!"), true},
        {"wrong", QStringLiteral("nicht-") + srv->password,
         QStringLiteral("Der Datenbankserver hat die Anmeldung abgelehnt: Benutzername oder Kennwort ist falsch."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        type(srv->name(remote), c.password, true);
        QTest::mouseClick(dlg->btnTest, Qt::LeftButton);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().startsWith(c.message)) << dialogs.messages().first().toStdString();
        EXPECT_FALSE(dialogs.messages().first().contains(c.password));
        EXPECT_EQ(dm->Database.isOpen(), c.open);
        if (c.open) {
            EXPECT_EQ(main->statusText(1), QStringLiteral("Server %1/%2: %3").arg(srv->host, srv->port, remote));
        }
        // "Test" stores nothing: not the name, not the password
        EXPECT_EQ(dm->Settings().DBName(), current);
        EXPECT_TRUE(keyring.entries.isEmpty());
    }
}

TEST_F(ServerConnectionWindow, OkKeepsThePasswordInTheKeyringOnlyWhenTicked)
{
    const fb::DatabaseName name = fb::parseDatabaseName(srv->name(remote));
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        serverlogin::clearSession();
        if (!dlg)
            openWindow();
        type(srv->name(remote), srv->password, remember);
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dm->Transaction.isActive());
        EXPECT_EQ(dm->Settings().DBName(), srv->name(remote));
        EXPECT_EQ(keyring.entries.contains(serverlogin::passwordKey(srv->user, name)), remember);
        EXPECT_FALSE(settingsText().contains(srv->password));
        // the window opened again shows that a password is stored, never the password
        dlg.reset();
        openWindow();
        EXPECT_TRUE(dlg->editPassword->text().isEmpty());
        EXPECT_EQ(dlg->chkSavePassword->isChecked(), remember);
        EXPECT_EQ(dlg->editPassword->placeholderText().isEmpty(), !remember);
        dlg.reset();
    }
}

TEST_F(ServerConnectionWindow, NeuCreatesADatabaseOnTheServerThatThenConnects)
{
    const QString file = srv->dataDir + QStringLiteral("/neu-") + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".fdb");
    QFile::remove(file);
    const QString name = srv->name(file);
    {
        TfrmDlgNewDatabase neu(main.get());
        IDialogs::LoginRequest l;
        l.user = srv->user;
        l.password = QStringLiteral("nicht-") + srv->password;
        dialogs.answerLogin(l);
        neu.newDatabase->setText(name);
        QTest::mouseClick(neu.btnCreate, Qt::LeftButton);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("Benutzername oder Kennwort ist falsch")));
        EXPECT_FALSE(QFile::exists(file));

        dialogs.clear();
        l.password = srv->password;
        dialogs.answerLogin(l);
        QTest::mouseClick(neu.btnCreate, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("Neue Datenbank wird erzeugt\rOK anklicken und etwas warten..."),
                                                   QStringLiteral("Neue Datenbank erzeugt!")}));
        // the inspectors' roles are complete from the start
        EXPECT_TRUE(dbroles::missingGrants(&neu.Database).isEmpty());
        // a second time: the server refuses to make it over the existing file
        dialogs.clear();
        QTest::mouseClick(neu.btnCreate, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Fehler beim Erzeugen der Datenbank")});
    }
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(dm->Settings().DBName(), current); // the program's database is unchanged
    dm->Settings().setDBName(name);
    EXPECT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dm->dsetAuftragnehmer->recordCount(), 1);
}

TEST_F(ServerConnectionWindow, CommandsFollowTheLoginsRights)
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

    const QString pruefer = QStringLiteral("T%1_P").arg(pid), buero = QStringLiteral("T%1_B").arg(pid);
    const QString password = QStringLiteral("kennwort");
    useradmin::createUser(&dm->Database, pruefer, {}, {}, password);
    useradmin::setRole(&dm->Database, pruefer, dbroles::Role::Pruefer);
    useradmin::createUser(&dm->Database, buero, {}, {}, password);
    useradmin::setRole(&dm->Database, buero, dbroles::Role::NurLesen);

    ASSERT_TRUE(connectAs(pruefer, password)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(main->BenutzerVerwalten1->isEnabled());
    EXPECT_TRUE(main->PrueflingeImportieren1->isEnabled());

    ASSERT_TRUE(connectAs(buero, password)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(main->BenutzerVerwalten1->isEnabled());
    EXPECT_FALSE(main->PrueflingeImportieren1->isEnabled());
    EXPECT_EQ(main->PrueflingeImportieren1->toolTip(), dbroles::readOnlyText(buero));
    EXPECT_FALSE(main->btnMessungNeu->isEnabled());
    EXPECT_EQ(main->btnMessungNeu->toolTip(), dbroles::readOnlyText(buero));
    // the lists and reports stay: the main menu's reading commands are there
    EXPECT_TRUE(main->Bearbeiten1->menuAction()->isEnabled());
    EXPECT_TRUE(main->AktuellenBerichterzeugen1->isEnabled());

    ASSERT_TRUE(connectAs(srv->user, srv->password));
    useradmin::dropUser(&dm->Database, pruefer);
    useradmin::dropUser(&dm->Database, buero);
    EXPECT_TRUE(main->PrueflingeImportieren1->isEnabled());
}

TEST(LoginWindow, GivesWhatWasTypedAndHidesThePassword)
{
    IDialogs::LoginRequest req;
    req.server = QStringLiteral("Server db: /srv/a.fdb");
    req.user = QStringLiteral("SYSDBA");
    TfrmDlgLogin dlg(req);
    EXPECT_EQ(dlg.editUser->text(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(dlg.editPassword->echoMode(), QLineEdit::Password);
    dlg.editUser->setText(QStringLiteral(" PRUEFER "));
    dlg.editPassword->setText(QStringLiteral("geheim"));
    dlg.chkSavePassword->setChecked(true);
    const IDialogs::LoginRequest r = dlg.result();
    EXPECT_EQ(r.user, QStringLiteral("PRUEFER"));
    EXPECT_EQ(r.password, QStringLiteral("geheim"));
    EXPECT_TRUE(r.remember);
    EXPECT_EQ(r.server, req.server);
}

} // namespace
