// The program against a real Firebird server (the private one of the test run, or one of
// the test's own where the server is to go away).
#include "common/dm_fixture.h"
#include "common/fb_server.h"
#include "common/memory_password_store.h"
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/dataset/errors.h"
#include "data/frmdm.h"
#include "db/core/serverlogin.h"
#include "db/fb/connstring.h"
#include "db/fb/servererrors.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kInUse = QStringLiteral("Es wird bereits von einem Programm auf die Datenbank zugegriffen...");
const QString kBadLogin = QStringLiteral("Benutzername oder Kennwort ist falsch");

class Server : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        path = createSchemaDatabase();
    }
    void TearDown() override
    {
        dm.reset();
        frmDM = nullptr;
        ServerTest::TearDown();
    }
    void makeModule()
    {
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->setFrmMain(&window);
        dm->setFormValid(true);
    }
    IDialogs::LoginRequest login(const QString& password, bool remember = false) const
    {
        IDialogs::LoginRequest r;
        r.user = srv->user;
        r.password = password;
        r.remember = remember;
        return r;
    }
    QString protocol()
    {
        fb::Statement s(&dm->Database, &dm->Transaction);
        s.prepare(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        s.execute();
        return s.fetch() ? s.value(0).toString().trimmed() : QString();
    }

    QString path;
    ScriptedDialogs dialogs;
    MemoryPasswordStore keyring;
    FakeMainWindow window;
    std::unique_ptr<TfrmDM> dm;
};

TEST_F(Server, EveryConnectionStringFormAttachesOverTcp)
{
    // The alias of the server's own configuration names a file in its folder.
    const QString aliasFile = srv->dataDir + QStringLiteral("/alias.fdb");
    QFile::remove(aliasFile);
    createSchemaDatabase(aliasFile);
    struct Case {
        QString name;
        QString status;
    } cases[] = {
        {srv->name(path), QStringLiteral("Server %1/%2: %3").arg(srv->host, srv->port, path)},
        // no port: the client's configuration gives it (the test run's server folder)
        {srv->host + QLatin1Char(':') + path, QStringLiteral("Server %1: %2").arg(srv->host, path)},
        {srv->name(QStringLiteral("ohmvista_test")), QStringLiteral("Server %1/%2: ohmvista_test").arg(srv->host, srv->port)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        serverlogin::clearSession();
        makeModule();
        dm->Settings().setDBName(c.name);
        dialogs.answerLogin(login(srv->password));
        ASSERT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(protocol(), QStringLiteral("TCPv4"));
        EXPECT_EQ(window.status[0], QStringLiteral("Datenbank Verbunden"));
        EXPECT_EQ(window.status[1], c.status);
        EXPECT_FALSE(window.status[1].contains(srv->password));
        // the data sets work as on a file: the contractor row of the initial content
        EXPECT_TRUE(dm->dsetAuftragnehmer->isActive());
        EXPECT_EQ(dm->dsetAuftragnehmer->recordCount(), 1);
        dm.reset();
        frmDM = nullptr;
    }
    EXPECT_FALSE(dialogs.unansweredLeft());
}

TEST_F(Server, WrongPasswordGivesAGermanMessageAndTheNextConnectAsksAgain)
{
    makeModule();
    dm->Settings().setDBName(srv->name(path));
    const QString wrong = QStringLiteral("falsch-") + srv->password;
    dialogs.answerLogin(login(wrong));
    EXPECT_FALSE(dm->Connect());
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString msg = dialogs.messages().first();
    EXPECT_FALSE(msg.contains(kInUse)) << "no other program holds it: " << msg.toStdString();
    EXPECT_TRUE(msg.contains(kBadLogin)) << msg.toStdString();
    EXPECT_FALSE(msg.contains(wrong));
    EXPECT_FALSE(dm->Database.isOpen());

    // the refused password is not kept: the next connect asks again, and the right one works
    dialogs.clear();
    dialogs.answerLogin(login(srv->password));
    EXPECT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.count(QStringLiteral("login")), 1);
}

TEST_F(Server, CancelledLoginConnectsNothingAndShowsNoMessage)
{
    makeModule();
    dm->Settings().setDBName(srv->name(path));
    dialogs.answerLogin({}); // an empty answer is "Abbruch"
    EXPECT_FALSE(dm->Connect());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(dm->Database.isOpen());
}

TEST_F(Server, PasswordIsKeptInTheKeyringOnlyWhenAskedAndNeverInTheSettings)
{
    const QString settingsFile = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Morlex.conf");
    const fb::DatabaseName name = fb::parseDatabaseName(srv->name(path));
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember);
        keyring.entries.clear();
        serverlogin::clearSession();
        makeModule();
        dm->Settings().setDBName(srv->name(path));
        dialogs.answerLogin(login(srv->password, remember));
        ASSERT_TRUE(dm->Connect());
        EXPECT_EQ(keyring.entries.value(serverlogin::passwordKey(srv->user, name)),
                  remember ? srv->password : QString());
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(srv->password.toUtf8()));
        // a later run: only a stored password spares the question
        dm.reset();
        serverlogin::clearSession();
        makeModule();
        dialogs.clear();
        if (!remember)
            dialogs.answerLogin(login(srv->password));
        EXPECT_TRUE(dm->Connect());
        EXPECT_EQ(dialogs.count(QStringLiteral("login")), remember ? 0 : 1);
    }
}

TEST_F(Server, KeyringThatRefusesStillConnectsAndSaysSo)
{
    keyring.refuse = true;
    makeModule();
    dm->Settings().setDBName(srv->name(path));
    dialogs.answerLogin(login(srv->password, true));
    EXPECT_TRUE(dm->Connect());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith(QStringLiteral("Das Kennwort konnte nicht gespeichert werden.")));
}

TEST_F(Server, ALostServerIsSaidSoTheInputStaysAndIsSavedAfterReconnecting)
{
    {
        fb::Connection c;
        c.setDatabaseName(path);
        c.open();
        fb::Transaction t(&c);
        loadSqlScript(c, t, QStringLiteral("mainwindow.sql"));
    }
    OwnServer own;
    QString out;
    ASSERT_TRUE(own.start(QString(), &out)) << out.toStdString();
    const TestServer s = own.server();
    makeModule();
    dm->Settings().setDBName(s.name(path));
    IDialogs::LoginRequest l;
    l.user = s.user;
    l.password = s.password;
    dialogs.answerLogin(l);
    ASSERT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    dm->Selection().select({1, 10, std::nullopt, std::nullopt});

    // a new test item typed in, then the server goes away before it is saved
    ds::DataSet& items = *dm->dsetPrueflinge;
    items.append();
    items.fieldByName(QStringLiteral("BEZEICHNUNG")).setAsString(QStringLiteral("Bohrhammer nach Neustart"));
    own.kill();
    const QString lost = QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.");

    // not now: said so, nothing taken for another user's lock, the input stays
    dialogs.clear();
    dialogs.answer(IDialogs::No);
    EXPECT_THROW(items.post(), ds::Abort);
    QStringList seen = dialogs.messages();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(lost)) << seen[0].toStdString();
    EXPECT_EQ(window.status[0], QStringLiteral("Verbindung zum Datenbankserver unterbrochen"));
    EXPECT_EQ(items.state(), ds::State::Insert);
    EXPECT_EQ(items.fieldByName(QStringLiteral("BEZEICHNUNG")).asString(), QStringLiteral("Bohrhammer nach Neustart"));

    // again while the server is still down: connecting again fails, said so, input stays
    dialogs.clear();
    dialogs.answer(IDialogs::Yes);
    EXPECT_THROW(items.post(), ds::Abort);
    seen = dialogs.messages();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].startsWith(lost + QStringLiteral("\nNeu verbinden ist nicht gelungen."))) << seen[1].toStdString();
    EXPECT_EQ(items.state(), ds::State::Insert);

    // the server is back: connected again and the item saved
    ASSERT_TRUE(own.start(s.port, &out, s.password)) << out.toStdString();
    dialogs.clear();
    dialogs.answer(IDialogs::Yes);
    EXPECT_NO_THROW(items.post());
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(items.state(), ds::State::Browse);
    EXPECT_EQ(window.status[0], QStringLiteral("Datenbank Verbunden"));
    EXPECT_FALSE(dialogs.unansweredLeft());
    fb::Statement st(&dm->Database, &dm->Transaction);
    st.prepare(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE BEZEICHNUNG = 'Bohrhammer nach Neustart' AND OBJEKTE_ID = 10"));
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toInt64(), 1);
}

TEST_F(Server, ASaveWhoseAnswerWasLostIsKnownAsSavedAfterReconnectingAndNotMadeTwice)
{
    {
        fb::Connection c;
        c.setDatabaseName(path);
        c.open();
        fb::Transaction t(&c);
        loadSqlScript(c, t, QStringLiteral("mainwindow.sql"));
    }
    OwnServer own;
    QString out;
    ASSERT_TRUE(own.start(QString(), &out)) << out.toStdString();
    const TestServer s = own.server();
    makeModule();
    dm->Settings().setDBName(s.name(path));
    IDialogs::LoginRequest l;
    l.user = s.user;
    l.password = s.password;
    dialogs.answerLogin(l);
    ASSERT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    dm->Selection().select({1, 10, std::nullopt, std::nullopt});
    ds::DataSet& items = *dm->dsetPrueflinge;

    const struct {
        const char* what;
        bool isNew;
        QString name;
    } cases[] = {{"a new test item", true, QStringLiteral("Akkuschrauber, Antwort verloren")},
                 {"a changed test item", false, QStringLiteral("Akkuschrauber, wieder verloren")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.isNew)
            items.append();
        else
            items.edit();
        items.fieldByName(QStringLiteral("BEZEICHNUNG")).setAsString(c.name);
        // the server commits, then the answer never arrives: the server is gone and back
        items.onSaveStep = [&](ds::DataSet&, ds::DataSet::SaveStep step) {
            if (step != ds::DataSet::SaveStep::Written)
                return;
            dm->Transaction.commitRetaining();
            own.kill();
            ASSERT_TRUE(own.start(s.port, &out, s.password)) << out.toStdString();
        };
        dialogs.clear();
        dialogs.answer(IDialogs::Yes); // connect again
        EXPECT_NO_THROW(items.post());
        items.onSaveStep = nullptr;
        const QStringList seen = dialogs.messages();
        ASSERT_EQ(seen.size(), 2) << seen.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(seen[0].startsWith(QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.")));
        EXPECT_EQ(seen[1], QStringLiteral("Die Verbindung zum Datenbankserver brach ab, während der Datensatz gesichert wurde. "
                                          "Er ist vollständig gespeichert und wurde nicht noch einmal angelegt."));
        EXPECT_EQ(items.state(), ds::State::Browse);
        EXPECT_FALSE(dialogs.unansweredLeft());
        fb::Statement st(&dm->Database, &dm->Transaction);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE BEZEICHNUNG = ? AND OBJEKTE_ID = 10"));
        st.setParam(0, c.name);
        st.execute();
        ASSERT_TRUE(st.fetch());
        EXPECT_EQ(st.value(0).toInt64(), 1);
        st.closeCursor();
        EXPECT_EQ(items.fieldByName(QStringLiteral("BEZEICHNUNG")).asString(), c.name);
    }
}

} // namespace
