// The command-line export against a database on the private server of the test run: the
// login comes from the settings' user and ISC_PASSWORD, or from ISC_USER / ISC_PASSWORD; a
// wrong or missing password ends with a German message and an exit code, and no file.
#include "app/core/settings.h"
#include "common/fb_server.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/core/dbroles.h"
#include "db/core/useradmin.h"
#include "program_run.h"
#include "report/engine/batchexport.h"
#include "report_fixture.h"
#include "report_helpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using BatchExportServer = ServerTest;

TEST_F(BatchExportServer, LoginFromTheEnvironmentOrTheSettingsAndGermanRefusals)
{
    const QString db = reportfixture::filledDatabase(3);
    const QString name = srv->name(db);
    const struct {
        const char* what;
        QString settingsUser, iscUser, iscPassword;
        int code;
        QString expected;
    } cases[] = {
        {"user and password from the environment", QStringLiteral("NIEMAND"), srv->user, srv->password, report::ExitOk, QString()},
        {"user from the settings, password from the environment", srv->user, QString(), srv->password, report::ExitOk, QString()},
        {"wrong password", srv->user, srv->user, QStringLiteral("falsch-") + srv->password, report::ExitDatabase,
         QStringLiteral("Der Datenbankserver hat die Anmeldung abgelehnt")},
        {"no password anywhere", srv->user, QString(), QString(), report::ExitDatabase,
         QStringLiteral("ist kein Kennwort bekannt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::clearSettings();
        TSettings().writeString(QStringLiteral("DBUser"), c.settingsUser);
        const QString pdf = testenv::freshPath(QStringLiteral("server.pdf"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        if (!c.iscUser.isEmpty())
            env.insert(QStringLiteral("ISC_USER"), c.iscUser);
        if (!c.iscPassword.isEmpty())
            env.insert(QStringLiteral("ISC_PASSWORD"), c.iscPassword);
        const ProgramRun r = runProgram(QStringLiteral(OHMVISTA_EXE), {QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"),
                                                                       QStringLiteral("3"), QStringLiteral("--database"), name},
                                        env);
        const QString& err = r.err;
        EXPECT_EQ(r.exitCode, c.code) << err.toStdString();
        if (c.code == report::ExitOk) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_EQ(reportfixture::pdfPages(pdf), 3);
        } else {
            EXPECT_TRUE(err.startsWith(QStringLiteral("Fehler: Die Datenbank „%1“ ist nicht erreichbar.").arg(name)))
                << err.toStdString();
            EXPECT_TRUE(err.contains(c.expected)) << err.toStdString();
            EXPECT_FALSE(err.contains(srv->password)) << "the password must never be shown";
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
    }
}

TEST_F(BatchExportServer, AReadOnlyUserExportsProtocolsAUserWithoutRoleIsRefused)
{
    const QString db = reportfixture::filledDatabase(3);
    const QString name = srv->name(db);
    fb::Connection admin;
    srv->openAsAdmin(admin, db, true);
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), user);
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
        const ProgramRun r = runProgram(QStringLiteral(OHMVISTA_EXE), {QStringLiteral("--export-pdf"), pdf, QStringLiteral("--inspection"),
                                                                       QStringLiteral("3"), QStringLiteral("--database"), name},
                                        env);
        const QString& err = r.err;
        useradmin::dropUser(&admin, user);
        EXPECT_EQ(r.exitCode, c.code) << err.toStdString();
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
