// The command-line export against a database on the private server of the test run: the
// login comes from the settings' user and ISC_PASSWORD, or from ISC_USER / ISC_PASSWORD; a
// wrong or missing password ends with a German message and an exit code, and no file.
#include "app/core/settings.h"
#include "common/fb_server.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/core/dbroles.h"
#include "db/core/tupdatedb.h"
#include "db/core/useradmin.h"
#include "report/engine/batchexport.h"
#include "report_fixture.h"
#include "report_helpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

TEST(BatchExportServer, LoginFromTheEnvironmentOrTheSettingsAndGermanRefusals)
{
    const TestServer& srv = TestServer::shared();
    ASSERT_FALSE(srv.port.isEmpty());
    const QString db = reportfixture::filledDatabase(3);
    const QString name = srv.name(db);
    const struct {
        const char* what;
        QString settingsUser, iscUser, iscPassword;
        int code;
        QString expected;
    } cases[] = {
        {"user and password from the environment", QStringLiteral("NIEMAND"), srv.user, srv.password, report::ExitOk, QString()},
        {"user from the settings, password from the environment", srv.user, QString(), srv.password, report::ExitOk, QString()},
        {"wrong password", srv.user, srv.user, QStringLiteral("falsch-") + srv.password, report::ExitDatabase,
         QStringLiteral("Der Datenbankserver hat die Anmeldung abgelehnt")},
        {"no password anywhere", srv.user, QString(), QString(), report::ExitDatabase,
         QStringLiteral("ist kein Kennwort bekannt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::clearSettings();
        TSettings().writeString(QStringLiteral("DBUser"), c.settingsUser);
        const QString pdf = testenv::freshPath(QStringLiteral("server.pdf"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        if (!c.iscUser.isEmpty())
            env.insert(QStringLiteral("ISC_USER"), c.iscUser);
        if (!c.iscPassword.isEmpty())
            env.insert(QStringLiteral("ISC_PASSWORD"), c.iscPassword);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OHMVISTA_EXE), {QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"),
                                               QStringLiteral("3"), QStringLiteral("--database"), name});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code) << err.toStdString();
        if (c.code == report::ExitOk) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_EQ(reportfixture::pdfPages(pdf), 3);
        } else {
            EXPECT_TRUE(err.startsWith(QStringLiteral("Fehler: Die Datenbank „%1“ ist nicht erreichbar.").arg(name)))
                << err.toStdString();
            EXPECT_TRUE(err.contains(c.expected)) << err.toStdString();
            EXPECT_FALSE(err.contains(srv.password)) << "the password must never be shown";
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
    }
}

TEST(BatchExportServer, AReadOnlyUserExportsProtocolsAUserWithoutRoleIsRefused)
{
    const TestServer& srv = TestServer::shared();
    ASSERT_FALSE(srv.port.isEmpty());
    const QString db = reportfixture::filledDatabase(3);
    const QString name = srv.name(db);
    fb::Connection admin;
    admin.setDatabaseName(name);
    fb::ConnectParams p;
    p.user = srv.user;
    p.password = srv.password;
    admin.setParams(p);
    admin.open();
    fb::Transaction t(&admin);
    TUpdateDB(&admin, &t).CheckRoles();
    const QString password = QStringLiteral("lese'n");
    const struct {
        const char* user;
        dbroles::Role role;
        int code;
    } cases[] = {
        {"BUERO", dbroles::Role::NurLesen, report::ExitOk},
        {"OHNE", dbroles::Role::None, report::ExitDatabase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const QString user = QStringLiteral("T%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.user));
        useradmin::createUser(&admin, user, {}, {}, password);
        useradmin::setRole(&admin, user, c.role);
        testenv::clearSettings();
        const QString pdf = testenv::freshPath(QStringLiteral("buero.pdf"));
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("ISC_USER"), user);
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
        proc.setProcessEnvironment(env);
        proc.start(QStringLiteral(OHMVISTA_EXE), {QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"),
                                                  QStringLiteral("3"), QStringLiteral("--database"), name});
        ASSERT_TRUE(proc.waitForFinished(120000));
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        useradmin::dropUser(&admin, user);
        EXPECT_EQ(proc.exitCode(), c.code) << err.toStdString();
        if (c.code == report::ExitOk) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_EQ(reportfixture::pdfPages(pdf), 3);
        } else {
            EXPECT_TRUE(err.contains(QStringLiteral("Der Benutzer „%1“ hat kein Recht, diese Datenbank zu lesen.").arg(user)))
                << err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
    }
}

} // namespace
