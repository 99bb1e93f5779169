// The connection window with a database server: the login row, "Test" and "OK".
#include "app/core/clock.h"
#include "common/fb_server.h"
#include "common/memory_password_store.h"
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/frmdm.h"
#include "db/core/dbroles.h"
#include "db/core/serverlogin.h"
#include "db/fb/connstring.h"
#include "db/gui/frmdbconnection.h"
#include "db/gui/frmdlglogin.h"
#include "db/gui/frmdlgnewdatabase.h"
#include "db/gui/onlinebackupui.h"
#include "window_host_fake.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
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
        host = std::make_unique<FakeWindowHost>();
        dm->setFrmMain(host.get());
        dm->setFormValid(true);
        ASSERT_TRUE(dm->Connect());
        host->Init2();
        openWindow();
    }
    void TearDown() override
    {
        dlg.reset();
        dm.reset();
        host.reset();
        frmDM = nullptr;
        ServerTest::TearDown();
    }
    void openWindow()
    {
        dlg = std::make_unique<TfrmDbConnection>(&owner);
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
    QWidget owner;
    std::unique_ptr<FakeWindowHost> host;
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
            EXPECT_EQ(host->status[1], QStringLiteral("Server %1/%2: %3").arg(srv->host, srv->port, remote));
        }
        // "Test" stores nothing: not the name, not the password
        EXPECT_EQ(dm->Settings().DBName(), current);
        EXPECT_TRUE(keyring.entries.isEmpty());
    }
}

TEST_F(ServerConnectionWindow, AUserNameTheServerCannotTakeIsRefusedAndKept)
{
    const QString tooLong = QStringLiteral("pruefer.nord@elektro-pruefdienst.example");
    for (QPushButton* button : {dlg->btnTest, dlg->btnOK}) {
        SCOPED_TRACE(button->objectName().toStdString());
        dialogs.clear();
        type(srv->name(remote), srv->password, false);
        dlg->editUser->setText(tooLong);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), QStringList{fb::loginNameProblem(tooLong)});
        EXPECT_TRUE(dialogs.messages().value(0).startsWith(QStringLiteral("Der Benutzername")));
        // nothing kept or changed, the window stays with the input
        EXPECT_EQ(dlg->editUser->text(), tooLong);
        EXPECT_EQ(dlg->result(), 0);
        EXPECT_EQ(dm->Settings().DBName(), current);
        EXPECT_FALSE(settingsText().contains(tooLong));
        EXPECT_TRUE(dm->Transaction.isActive());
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
        TfrmDlgNewDatabase neu(&owner);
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

TEST_F(ServerConnectionWindow, TwoRestoresInTheSameMinuteGetTwoNames)
{
    // the open database on the server, its backup on this computer
    const QString folder = srv->dataDir + QStringLiteral("/wiederher-") + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/quelle.fdb");
    ASSERT_TRUE(QFile::copy(remote, source));
    serverlogin::keep(dm->Settings(), fb::parseDatabaseName(srv->name(source)), {srv->user, srv->password}, false, nullptr);
    dm->Settings().setDBName(srv->name(source));
    ASSERT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const QString backup = testenv::freshPath(QStringLiteral("quelle.fbk"));
    dialogs.answerPath(backup);
    onlinebackupui::createBackup(&owner);
    ASSERT_TRUE(QFile::exists(backup)) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    Clock::setSource([] { return QDateTime(QDate(2026, 3, 2), QTime(9, 41, 7)); });
    QStringList made;
    for (int i = 0; i < 2; ++i) {
        dialogs.clear();
        dialogs.answerPath(backup);
        dialogs.answer(IDialogs::Yes); // restore there
        dialogs.answer(IDialogs::No);  // stay with the open database
        onlinebackupui::restoreBackup(&owner);
        EXPECT_TRUE(dialogs.messages().value(1).contains(QStringLiteral("zurückgespielt und geprüft")))
            << dialogs.messages().join(QLatin1Char('|')).toStdString();
        made << dialogs.messages().value(0);
    }
    Clock::setSource({});
    EXPECT_TRUE(made.value(0).contains(QStringLiteral("quelle_20260302_0941.fdb"))) << made.value(0).toStdString();
    EXPECT_TRUE(made.value(1).contains(QStringLiteral("quelle_20260302_0941_2.fdb"))) << made.value(1).toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/quelle_20260302_0941.fdb")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/quelle_20260302_0941_2.fdb")));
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
