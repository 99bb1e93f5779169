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
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <vector>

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
        // Firebird 3 would abort the whole server on it
        {"a user name over 31 characters", srv->user, QStringLiteral("pruefer.nord@elektro-pruefdienst.example"), srv->password,
         report::ExitDatabase, QStringLiteral("ist zu lang")},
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

TEST_F(BatchExportServer, PasswordFromAFileOnlyItsOwnerMayReadOrFromStandardInput)
{
    const QString db = reportfixture::filledDatabase(3);
    const QString name = srv->name(db);
    const QString file = testenv::freshPath(QStringLiteral("kennwort"));
    const struct {
        const char* what;
        QString content;
        QFileDevice::Permissions mode;
        bool viaStdin;
        int code;
        QString expected;
    } cases[] = {
        {"file 0600", srv->password + QStringLiteral("\n"), QFileDevice::ReadOwner | QFileDevice::WriteOwner, false, report::ExitOk, QString()},
        {"file 0400 without line end", srv->password, QFileDevice::ReadOwner, false, report::ExitOk, QString()},
        {"file others may read", srv->password, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther, false,
         report::ExitDatabase, QStringLiteral("chmod 600")},
        {"file the group may read", srv->password, QFileDevice::ReadOwner | QFileDevice::ReadGroup, false, report::ExitDatabase,
         QStringLiteral("chmod 600")},
        {"file with a wrong password", QStringLiteral("falsch\n"), QFileDevice::ReadOwner, false, report::ExitDatabase,
         QStringLiteral("Der Datenbankserver hat die Anmeldung abgelehnt")},
        {"standard input", srv->password + QStringLiteral("\r\n"), {}, true, report::ExitOk, QString()},
        {"nothing on standard input", QString(), {}, true, report::ExitDatabase, QStringLiteral("kein Kennwort")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::clearSettings();
        QStringList args{QStringLiteral("--export-pdf"), testenv::freshPath(QStringLiteral("pw.pdf")), QStringLiteral("--inspection"),
                         QStringLiteral("3"), QStringLiteral("--database"), name};
        QByteArray input;
        if (c.viaStdin) {
            args << QStringLiteral("--password-stdin");
            input = c.content.toUtf8();
        } else {
            QFile::remove(file);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content.toUtf8());
            f.close();
            ASSERT_TRUE(f.setPermissions(c.mode));
            args << QStringLiteral("--password-file") << file;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ISC_PASSWORD"));
        env.insert(QStringLiteral("ISC_USER"), srv->user);
        const ProgramRun r = runProgram(QStringLiteral(OHMVISTA_EXE), args, env, input);
        EXPECT_EQ(r.exitCode, c.code) << r.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(args.at(1)), c.code == report::ExitOk);
        if (c.code != report::ExitOk) {
            EXPECT_TRUE(r.err.contains(c.expected)) << r.err.toStdString();
        }
        EXPECT_FALSE(r.err.contains(srv->password)) << "the password must never be shown";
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
        // an import by a reading login is refused in German before anything is written, and
        // a trial run says the same instead of promising what would fail
        std::vector<ProgramRun> imports;
        if (c.role == dbroles::Role::NurLesen) {
            const QString csv = testenv::freshPath(QStringLiteral("messung.csv"));
            QFile f(csv);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("Nr.;RPE [Ohm]\n1;0,1\n");
            f.close();
            for (const bool dry : {true, false}) {
                QStringList args{QStringLiteral("--import-measurements"), csv, QStringLiteral("--inspection"), QStringLiteral("3"),
                                 QStringLiteral("--database"), name};
                if (dry)
                    args << QStringLiteral("--dry-run");
                imports.push_back(runProgram(QStringLiteral(OHMVISTA_EXE), args, env));
            }
        }
        useradmin::dropUser(&admin, user);
        for (const ProgramRun& i : imports) {
            EXPECT_EQ(i.exitCode, report::ExitReport) << i.err.toStdString();
            EXPECT_EQ(i.err, QStringLiteral("Fehler: %1\nEs wurde nichts importiert.\n").arg(dbroles::readOnlyText(user)));
            EXPECT_TRUE(i.out.isEmpty()) << i.out.toStdString();
        }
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
