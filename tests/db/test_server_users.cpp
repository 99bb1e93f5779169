// Several inspectors with their own logins on one server database: the program's roles,
// what each role may do, and the user administration through Firebird's SQL.
#include "common/dm_fixture.h"
#include "common/fb_server.h"
#include "common/schema_db.h"
#include "common/scripted_dialogs.h"
#include "common/test_env.h"
#include "data/dataset/errors.h"
#include "data/frmdm.h"
#include "db/core/dbroles.h"
#include "db/core/serverlogin.h"
#include "db/core/tupdatedb.h"
#include "db/core/useradmin.h"
#include "db/fb/connstring.h"
#include "db/fb/errortext.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace {

using dbroles::Role;

QStringList column(fb::Connection& c, const QString& sql)
{
    fb::Transaction t(&c);
    fb::Statement s(&c, &t);
    s.prepare(sql);
    s.execute();
    QStringList out;
    while (s.fetch())
        out << s.value(0).toString().trimmed();
    s.closeCursor();
    t.commit();
    return out;
}

void run(fb::Connection& c, const QString& sql)
{
    fb::Transaction t(&c);
    fb::Statement s(&c, &t);
    s.prepare(sql);
    s.execute();
    s.unprepare();
    t.commit();
}

class ServerUsers : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        path = createFilledDatabase(QStringLiteral("pruefung.sql"));
        name = srv->name(path);
        // the owner's first connect through the program makes the roles
        auto owner = connectAs(srv->user, srv->password, ownerWindow);
        ASSERT_TRUE(owner && owner->Database.isOpen()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        owner.reset();
        srv->openAsAdmin(admin, path);
    }
    void TearDown() override
    {
        for (const QString& u : made) {
            try {
                useradmin::dropUser(&admin, u);
            } catch (const fb::Error&) {
            }
        }
        admin.close();
        frmDM = nullptr;
        ServerTest::TearDown();
    }
    // A user name of this test process (the server's users are shared by every test).
    QString user(const char* base)
    {
        const QString n = QStringLiteral("T%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(base)).toUpper();
        made << n;
        return n;
    }
    QString makeUser(const char* base, Role role, const QString& first = {}, const QString& last = {})
    {
        const QString n = user(base);
        useradmin::createUser(&admin, n, first, last, kPassword);
        useradmin::setRole(&admin, n, role);
        return n;
    }
    // A data module connected as `login` (null when Connect fails).
    std::unique_ptr<TfrmDM> connectAs(const QString& login, const QString& password, FakeMainWindow& w)
    {
        TSettings settings;
        settings.setDBName(name);
        serverlogin::keep(settings, fb::parseDatabaseName(name), {login, password}, false, nullptr);
        auto dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        dm->setFrmMain(&w);
        if (!dm->Connect()) {
            frmDM = nullptr;
            return nullptr;
        }
        dm->Selection().select({1, 10, 102, std::nullopt});
        return dm;
    }
    static ds::Field& f(ds::DataSet* d, const char* n) { return d->fieldByName(QString::fromLatin1(n)); }

    const QString kPassword = QStringLiteral("Ke'nn\"wort;--");
    QString path, name;
    fb::Connection admin;
    QStringList made;
    ScriptedDialogs dialogs;
    FakeMainWindow ownerWindow, windowA, windowB;
};

TEST_F(ServerUsers, BothRolesHoldOnlyTheRightsTheProgramUses)
{
    const auto privileges = [this](const QString& role) {
        const QStringList l = column(admin, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) || ':' || TRIM(RDB$PRIVILEGE) "
                                                           "FROM RDB$USER_PRIVILEGES WHERE RDB$USER_TYPE = 13 AND RDB$USER = '%1'")
                                                .arg(role));
        return QSet<QString>(l.begin(), l.end());
    };
    const auto check = [&] {
        QSet<QString> rwWanted, roWanted;
        QHash<QString, dbroles::ObjectRights> rights;
        for (const dbroles::ObjectRights& o : dbroles::programRights())
            rights.insert(o.object, o);
        // every object the catalogue has is the program's and has exactly its rights
        const QStringList objects = column(admin, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                                                 "UNION ALL SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        for (const QString& o : objects) {
            if (o == QLatin1String("SPAETER") || o == QLatin1String("SEQ_SPAETER"))
                continue;
            EXPECT_TRUE(rights.contains(o)) << qPrintable(o) << " has no line in the program's rights";
            for (const QChar c : rights.value(o).pruefer)
                rwWanted << o + QLatin1Char(':') + c;
            for (const QChar c : rights.value(o).nurLesen)
                roWanted << o + QLatin1Char(':') + c;
        }
        EXPECT_EQ(privileges(dbroles::roleName(Role::Pruefer)), rwWanted);
        EXPECT_EQ(privileges(dbroles::roleName(Role::NurLesen)), roWanted);
        // what decides every verdict is read only, for both
        for (const char* t : {"GRENZWERTE:S", "SCHUTZKLASSEN:S"}) {
            EXPECT_TRUE(rwWanted.contains(QLatin1String(t)) && roWanted.contains(QLatin1String(t)));
            for (const char* p : {":I", ":U", ":D"}) {
                const QString no = QString::fromLatin1(t).section(QLatin1Char(':'), 0, 0) + QLatin1String(p);
                EXPECT_FALSE(rwWanted.contains(no) || roWanted.contains(no)) << qPrintable(no);
            }
        }
        for (const QString& r : roWanted)
            EXPECT_TRUE(r.endsWith(QLatin1String(":S"))) << qPrintable(r);
        EXPECT_TRUE(rwWanted.contains(QStringLiteral("PRUEFSCHRITTE:U")) && rwWanted.contains(QStringLiteral("SEQ_PRUEFLINGE:G")));
    };
    check();

    // A database of an earlier version granted everything, someone granted more by hand, a
    // table and a sequence were made by hand: the owner's next connect leaves only the above.
    for (const char* sql : {"GRANT INSERT, UPDATE, DELETE ON GRENZWERTE TO ROLE OHMVISTA_PRUEFER",
                            "GRANT DELETE ON SCHUTZKLASSEN TO ROLE OHMVISTA_PRUEFER",
                            "GRANT UPDATE ON GRENZWERTE TO ROLE OHMVISTA_NURLESEN",
                            "GRANT USAGE ON SEQUENCE SEQ_KUNDEN TO ROLE OHMVISTA_NURLESEN",
                            "CREATE TABLE SPAETER (ID INTEGER NOT NULL PRIMARY KEY)", "CREATE SEQUENCE SEQ_SPAETER",
                            "GRANT ALL ON SPAETER TO ROLE OHMVISTA_PRUEFER",
                            "GRANT USAGE ON SEQUENCE SEQ_SPAETER TO ROLE OHMVISTA_PRUEFER"})
        run(admin, QString::fromLatin1(sql));
    auto owner = connectAs(srv->user, srv->password, ownerWindow);
    ASSERT_TRUE(owner) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(owner->access().admin);
    check();
    // and once right, a connect changes nothing
    TUpdateDB again(&owner->Database, &owner->Transaction);
    again.CheckRoles();
    EXPECT_TRUE(again.executedStatements().isEmpty()) << again.executedStatements().join(QLatin1Char('\n')).toStdString();
    owner.reset();
    frmDM = nullptr;

    // The server itself refuses an inspector what the program never does.
    const QString pruefer = makeUser("rechte", Role::Pruefer);
    fb::Connection c;
    c.setDatabaseName(name);
    fb::ConnectParams p;
    p.user = pruefer;
    p.password = kPassword;
    p.role = dbroles::roleName(Role::Pruefer);
    c.setParams(p);
    c.open();
    for (const char* sql : {"UPDATE GRENZWERTE SET WERT_I = WERT_I * 1000", "DELETE FROM GRENZWERTE", "DELETE FROM SCHUTZKLASSEN",
                            "INSERT INTO SCHUTZKLASSEN (KUERZEL, BEZEICHNUNG) VALUES ('X', 'X')", "DELETE FROM AUFTRAGNEHMER",
                            "SELECT NEXT VALUE FOR SEQ_SPAETER FROM RDB$DATABASE", "SELECT COUNT(*) FROM SPAETER"}) {
        SCOPED_TRACE(sql);
        try {
            run(c, QString::fromLatin1(sql));
            ADD_FAILURE() << "the server let the inspector do it";
        } catch (const fb::Error& e) {
            EXPECT_EQ(fb::diagnose(e).cause, fb::Cause::NoRights) << e.text().toStdString();
        }
    }
    EXPECT_EQ(column(c, QStringLiteral("SELECT COUNT(*) FROM GRENZWERTE")), QStringList{QStringLiteral("5")});
    run(c, QStringLiteral("SELECT NEXT VALUE FOR SEQ_PRUEFLINGE FROM RDB$DATABASE"));
}

TEST_F(ServerUsers, AFileUsedByTheProgramItselfGetsNoRoles)
{
    const QString local = createSchemaDatabase();
    TSettings settings;
    settings.setDBName(local);
    auto dm = std::make_unique<TfrmDM>();
    frmDM = dm.get();
    ASSERT_TRUE(dm->Connect()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dm->access().canWrite());
    EXPECT_TRUE(dm->Database.params().role.isEmpty());
    EXPECT_TRUE(column(dm->Database, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES WHERE RDB$ROLE_NAME STARTING 'OHMVISTA'"))
                    .isEmpty());
}

TEST_F(ServerUsers, EachLoginWorksAsItsRoleAllows)
{
    struct Case {
        const char* login;
        Role role;
        bool connects;
        bool saves;
    } cases[] = {
        {"pruefer", Role::Pruefer, true, true},
        {"buero", Role::NurLesen, true, false},
        {"ohne", Role::None, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        const QString login = makeUser(c.login, c.role);
        dialogs.clear();
        auto dm = connectAs(login, kPassword, windowA);
        if (!c.connects) {
            EXPECT_FALSE(dm);
            // the German message naming the missing right and who grants it, no empty window
            EXPECT_EQ(dialogs.messages(), QStringList{dbroles::noRoleText(login, srv->user)});
            EXPECT_TRUE(dialogs.messages().value(0).contains(QStringLiteral("„Prüfer“")));
            EXPECT_TRUE(dialogs.messages().value(0).contains(QStringLiteral("SYSDBA")));
            continue;
        }
        ASSERT_TRUE(dm) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(dm->access().role, c.role);
        EXPECT_EQ(dm->access().canWrite(), c.saves);
        EXPECT_FALSE(dm->access().admin);
        // every list is there
        EXPECT_EQ(dm->dsetKunden->recordCount(), 1);
        EXPECT_EQ(dm->dsetPrueflinge->recordCount(), 3);
        // the report view as well
        EXPECT_EQ(column(dm->Database, QStringLiteral("SELECT COUNT(*) FROM PRUEFPROTOKOLL")), QStringList{QStringLiteral("4")});

        ds::DataSet* k = dm->dsetKunden;
        if (c.saves) {
            EXPECT_TRUE(k->canModify());
            k->edit();
            f(k, "ORT").setAsString(QStringLiteral("Kiel"));
            k->post();
            EXPECT_TRUE(dialogs.messages().isEmpty());
        } else {
            // the program refuses with the reason, and so does the server
            for (ds::DataSet* d : {dm->dsetKunden, dm->dsetPrueflinge, dm->dsetPruefschritte, dm->dsetPruefungen2}) {
                EXPECT_FALSE(d->canModify()) << qPrintable(d->name());
                EXPECT_EQ(d->readOnlyReason(), dbroles::readOnlyText(login));
            }
            try {
                k->edit();
                ADD_FAILURE() << "edit of a read-only login";
            } catch (const ds::DataError& e) {
                EXPECT_EQ(e.text(), dbroles::readOnlyText(login));
            }
            EXPECT_THROW(dm->dsetPrueflinge->append(), ds::DataError);
            EXPECT_THROW(dm->dsetPrueflinge->remove(), ds::DataError);
            try {
                run(dm->Database, QStringLiteral("UPDATE KUNDEN SET ORT = 'Kiel' WHERE ID = 1"));
                ADD_FAILURE() << "the server let a read-only login write";
            } catch (const fb::Error& e) {
                EXPECT_EQ(fb::diagnose(e).cause, fb::Cause::NoRights) << e.text().toStdString();
            }
        }
        EXPECT_EQ(column(admin, QStringLiteral("SELECT COALESCE(ORT, '') FROM KUNDEN WHERE ID = 1")),
                  QStringList{c.saves ? QStringLiteral("Kiel") : QString()});
        dm.reset();
        frmDM = nullptr;
        if (c.saves)
            run(admin, QStringLiteral("UPDATE KUNDEN SET ORT = NULL WHERE ID = 1"));
    }
}

TEST_F(ServerUsers, TwoInspectorsWithTheirOwnLoginsWorkOnOneDatabase)
{
    const QString anna = makeUser("anna", Role::Pruefer, QStringLiteral("Anna"), QStringLiteral("Alt"));
    const QString bernd = makeUser("bernd", Role::Pruefer, QStringLiteral("Bernd"), QStringLiteral("Börner"));
    auto a = connectAs(anna, kPassword, windowA);
    auto b = connectAs(bernd, kPassword, windowB);
    ASSERT_TRUE(a && b) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    frmDM = a.get();

    // A new test item by Anna, seen by Bernd after reading again
    a->dsetPrueflinge->append();
    f(a->dsetPrueflinge, "NUMMER").setAsString(QStringLiteral("42"));
    f(a->dsetPrueflinge, "BEZEICHNUNG").setAsString(QStringLiteral("Wasserkocher"));
    a->dsetPrueflinge->post();
    frmDM = b.get();
    b->dsetPrueflinge->reopen();
    ASSERT_TRUE(b->dsetPrueflinge->locate(QStringLiteral("NUMMER"), 42));
    EXPECT_EQ(f(b->dsetPrueflinge, "BEZEICHNUNG").asString(), QStringLiteral("Wasserkocher"));

    // the login's names are the inspector of a new inspection
    b->dsetPruefungen2->append();
    EXPECT_EQ(f(b->dsetPruefungen2, "PRUEFER").asString(), QStringLiteral("Bernd Börner"));
    b->dsetPruefungen2->cancel();
    frmDM = a.get();
    a->dsetPruefungen2->append();
    EXPECT_EQ(f(a->dsetPruefungen2, "PRUEFER").asString(), QStringLiteral("Anna Alt"));
    a->dsetPruefungen2->cancel();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    frmDM = nullptr;
}

TEST_F(ServerUsers, UsersAreCreatedListedChangedAndRemovedThroughTheServer)
{
    const QString n = user("verwaltet");
    useradmin::createUser(&admin, n.toLower(), QStringLiteral("Jörg"), QStringLiteral("O'Neill"), kPassword);
    const auto find = [&]() -> std::optional<useradmin::User> {
        for (const useradmin::User& u : useradmin::listUsers(&admin))
            if (u.name == n)
                return u;
        return std::nullopt;
    };
    ASSERT_TRUE(find()) << "stored upper case, as the server does for a plain name";
    // the same name again, in any case, is told in German and changes nothing
    for (const QString& again : {n, n.toLower()}) {
        try {
            useradmin::createUser(&admin, again, QStringLiteral("Zweiter"), {}, QStringLiteral("anders"));
            ADD_FAILURE() << "created twice";
        } catch (const fb::Error& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Den Benutzer „%1“ gibt es auf dem Datenbankserver schon. Bitte einen anderen "
                                               "Namen wählen.")
                                    .arg(n));
        }
    }
    EXPECT_EQ(find()->firstName, QStringLiteral("Jörg"));
    EXPECT_EQ(find()->lastName, QStringLiteral("O'Neill"));
    EXPECT_EQ(find()->role, Role::None);

    for (const Role r : {Role::NurLesen, Role::Pruefer, Role::Pruefer, Role::None, Role::Pruefer}) {
        useradmin::setRole(&admin, n, r);
        EXPECT_EQ(find()->role, r);
        EXPECT_EQ(dbroles::grantedRole(&admin, n), r);
    }

    // the new password works, the old one no longer
    const QString next = QStringLiteral("neu 'mit' \"Zeichen\"");
    useradmin::changePassword(&admin, n, next);
    EXPECT_FALSE(connectAs(n, kPassword, windowA));
    serverlogin::clearSession();
    dialogs.clear();
    EXPECT_TRUE(connectAs(n, next, windowA)) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    frmDM = nullptr;

    useradmin::dropUser(&admin, n);
    EXPECT_FALSE(find());
    EXPECT_TRUE(column(admin, QStringLiteral("SELECT RDB$USER FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '%1'").arg(n)).isEmpty());
}

TEST_F(ServerUsers, APasswordWithUmlautsMadeHereLogsInHere)
{
    const QString login = user("umlaut");
    const QString password = QStringLiteral("Prüfer-9 äöüß");
    useradmin::createUser(&admin, login, {}, {}, password);
    useradmin::setRole(&admin, login, Role::Pruefer);
    auto dm = connectAs(login, password, windowA);
    EXPECT_TRUE(dm) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    frmDM = nullptr;
    dm.reset();
    serverlogin::clearSession();
    dialogs.clear();
    EXPECT_FALSE(connectAs(login, QStringLiteral("Prufer-9 aous"), windowA));
    frmDM = nullptr;
}

TEST_F(ServerUsers, HostileUserNamesAreRefusedAndNeverExecuted)
{
    const QStringList before = column(admin, QStringLiteral("SELECT SEC$USER_NAME FROM SEC$USERS"));
    const QString hostile[] = {
        QStringLiteral("x\"; DROP USER SYSDBA; --"),
        QStringLiteral("O'Brien"),
        QStringLiteral("a;b"),
        QStringLiteral("Müller"),
        QStringLiteral("1pruefer"),
        QStringLiteral("mit leer"),
        QString(),
        QString(32, QLatin1Char('A')),
    };
    for (const QString& h : hostile) {
        SCOPED_TRACE(h.toStdString());
        const QString why = useradmin::checkNewUserName(h);
        EXPECT_FALSE(why.isEmpty());
        try {
            useradmin::createUser(&admin, h, {}, {}, kPassword);
            ADD_FAILURE() << "created";
        } catch (const fb::Error& e) {
            EXPECT_EQ(e.text(), why);
        }
    }
    EXPECT_EQ(column(admin, QStringLiteral("SELECT SEC$USER_NAME FROM SEC$USERS")), before);

    // an existing name with quotes (made by hand) is only ever quoted, never run
    const QString odd = QStringLiteral("T%1 x\"; DROP USER SYSDBA; --").arg(QCoreApplication::applicationPid());
    run(admin, QStringLiteral("CREATE USER %1 PASSWORD 'x1'").arg(dbroles::quoteIdentifier(odd)));
    made << odd;
    useradmin::setRole(&admin, odd, Role::NurLesen);
    EXPECT_EQ(dbroles::grantedRole(&admin, odd), Role::NurLesen);
    useradmin::changePassword(&admin, odd, QStringLiteral("y2"));
    useradmin::dropUser(&admin, odd);
    const QStringList after = column(admin, QStringLiteral("SELECT SEC$USER_NAME FROM SEC$USERS"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(after.contains(QStringLiteral("SYSDBA")));
}

TEST_F(ServerUsers, NamesOfTheServerItselfNeverBecomeUsersOrGetARole)
{
    // A user named PUBLIC with a role would hand that role to every login of the server.
    const QStringList before = column(admin, QStringLiteral("SELECT SEC$USER_NAME FROM SEC$USERS"));
    for (const char* reserved : {"public", "PUBLIC", "None", "ohmvista_pruefer", "OHMVISTA_NURLESEN", "RDB$ADMIN", "rdb$x",
                                 "SEC$USERS", "mon$x"}) {
        SCOPED_TRACE(reserved);
        const QString n = QString::fromLatin1(reserved);
        const QString why = useradmin::checkNewUserName(n);
        EXPECT_TRUE(why.contains(QStringLiteral("vorbehalten"))) << why.toStdString();
        EXPECT_THROW(useradmin::createUser(&admin, n, {}, {}, kPassword), fb::Error);
        try {
            useradmin::setRole(&admin, n, Role::Pruefer);
            ADD_FAILURE() << "role granted";
        } catch (const fb::Error& e) {
            EXPECT_EQ(e.text(), why);
        }
    }
    EXPECT_EQ(column(admin, QStringLiteral("SELECT SEC$USER_NAME FROM SEC$USERS")), before);
    EXPECT_TRUE(column(admin, QStringLiteral("SELECT RDB$USER FROM RDB$USER_PRIVILEGES WHERE RDB$PRIVILEGE = 'M' "
                                             "AND RDB$USER IN ('PUBLIC', 'NONE')"))
                    .isEmpty());
    for (const char* fine : {"PUBLICA", "NONE1", "PRUEFER_RDB$"})
        EXPECT_TRUE(useradmin::checkNewUserName(QString::fromLatin1(fine)).isEmpty()) << fine;

    // Granted to everyone by hand: a login without a role gets in as an inspector ...
    const QString ohne = makeUser("ohne_rolle", Role::None);
    run(admin, QStringLiteral("GRANT %1 TO PUBLIC").arg(dbroles::roleName(Role::Pruefer)));
    run(admin, QStringLiteral("GRANT %1 TO PUBLIC").arg(dbroles::roleName(Role::NurLesen)));
    {
        auto dm = connectAs(ohne, kPassword, windowA);
        ASSERT_TRUE(dm);
        EXPECT_TRUE(dm->access().canWrite());
        frmDM = nullptr;
    }
    // ... until the owner's next connect takes it back.
    {
        auto owner = connectAs(srv->user, srv->password, ownerWindow);
        ASSERT_TRUE(owner) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        frmDM = nullptr;
    }
    EXPECT_TRUE(column(admin, QStringLiteral("SELECT RDB$USER FROM RDB$USER_PRIVILEGES WHERE RDB$PRIVILEGE = 'M' "
                                             "AND RDB$USER = 'PUBLIC'"))
                    .isEmpty());
    serverlogin::clearSession();
    dialogs.clear();
    EXPECT_FALSE(connectAs(ohne, kPassword, windowA));
    EXPECT_EQ(dialogs.messages(), QStringList{dbroles::noRoleText(ohne, srv->user)});
    frmDM = nullptr;
}

TEST_F(ServerUsers, PasswordsAndNamesAreCheckedBeforeAnythingRuns)
{
    struct Case {
        QString password, repeated;
        bool ok;
    } cases[] = {
        {QStringLiteral("geheim"), QStringLiteral("geheim"), true},
        {QStringLiteral("geheim"), QStringLiteral("Geheim"), false},
        {QString(), QString(), false},
        {QStringLiteral("€uro"), QStringLiteral("€uro"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(useradmin::checkPassword(c.password, c.repeated).isEmpty(), c.ok) << c.password.toStdString();
    EXPECT_TRUE(useradmin::checkPersonName(QStringLiteral("Jörg"), QStringLiteral("Vorname")).isEmpty());
    EXPECT_FALSE(useradmin::checkPersonName(QString(33, QLatin1Char('x')), QStringLiteral("Vorname")).isEmpty());
    EXPECT_TRUE(useradmin::checkNewUserName(QStringLiteral("Pruefer_2$")).isEmpty());
}

} // namespace
