// Backup and restore through Firebird's services: the engine inside the process for a file,
// the private server of the test run for a server name.
#include "common/fb_server.h"
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/core/onlinebackup.h"
#include "db/fb/fbapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

namespace {

fb::ConnectParams embeddedLogin()
{
    return fb::ConnectParams{};
}

// Rows of every user table, read straight from the database.
QMap<QString, qint64> rowCounts(const QString& databaseName, const fb::ConnectParams& login)
{
    QMap<QString, qint64> out;
    fb::Connection conn;
    conn.setParams(login);
    conn.setDatabaseName(databaseName);
    conn.open();
    fb::Transaction tra(&conn);
    tra.start();
    QStringList tables;
    {
        fb::Statement st(&conn, &tra);
        st.prepare(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                  "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"));
        st.execute();
        while (st.fetch())
            tables << st.value(0).toString();
    }
    for (const QString& t : tables) {
        fb::Statement st(&conn, &tra);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + t);
        st.execute();
        EXPECT_TRUE(st.fetch());
        out[t] = st.value(0).toInt64();
    }
    return out;
}

struct Where {
    const char* what;
    bool server;
};

class OnlineBackup : public ::testing::TestWithParam<Where> {
protected:
    void SetUp() override
    {
        testenv::clearSettings();
        path = createSchemaDatabase();
        {
            fb::Connection c;
            c.setDatabaseName(path);
            c.open();
            fb::Transaction t(&c);
            loadSqlScript(c, t, QStringLiteral("mainwindow.sql"));
        }
        if (GetParam().server) {
            const TestServer& srv = TestServer::shared();
            ASSERT_FALSE(srv.port.isEmpty());
            login.user = srv.user;
            login.password = srv.password;
            name = srv.name(path);
            targetPath = testenv::freshPath(QStringLiteral("neu.fdb"));
            target = srv.name(targetPath);
        } else {
            login = embeddedLogin();
            name = path;
            targetPath = testenv::freshPath(QStringLiteral("neu.fdb"));
            target = targetPath;
        }
        // the program's own connection stays attached all the time: the backup is online
        open.setParams(login);
        open.setDatabaseName(name);
        open.open();
    }

    // A table VIELE of that many rows (up to about 190,000).
    void fillLargeTable(int rows)
    {
        fb::Transaction tra(&open);
        tra.start();
        fb::Statement st(&open, &tra);
        st.prepare(QStringLiteral("CREATE TABLE VIELE (ID INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(20))"));
        st.execute();
        tra.commit();
        tra.start();
        fb::Statement fill(&open, &tra);
        fill.prepare(QStringLiteral("INSERT INTO VIELE SELECT ROW_NUMBER() OVER (), 'Zeile' FROM RDB$TYPES A, RDB$TYPES B, "
                                    "(SELECT 1 AS X FROM RDB$TYPES ROWS 3) C ROWS %1").arg(rows));
        fill.execute();
        tra.commit();
    }

    fb::ConnectParams login;
    QString path, name, target, targetPath;
    fb::Connection open;
};

TEST_P(OnlineBackup, RoundTripGivesANewDatabaseWithTheSameRows)
{
    const QString file = testenv::freshPath(QStringLiteral("sicherung.fbk"));
    qint64 lastProgress = 0;
    const onlinebackup::Result b = onlinebackup::createBackup(name, login, file, [&](qint64 n) { lastProgress = n; });
    ASSERT_TRUE(b.ok) << b.message.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_EQ(lastProgress, QFileInfo(file).size());

    onlinebackup::Restored restored;
    QStringList lines;
    const onlinebackup::Result r = onlinebackup::restoreBackup(file, target, name, login, &restored,
                                                               [&](const QString& l) { lines << l; });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(lines.isEmpty());
    const onlinebackup::Result c = onlinebackup::checkRestored(target, login, restored);
    EXPECT_TRUE(c.ok) << c.message.toStdString();

    const QMap<QString, qint64> before = rowCounts(name, login), after = rowCounts(target, login);
    EXPECT_EQ(after, before);
    EXPECT_EQ(before.value(QStringLiteral("PRUEFLINGE")), 7);
    // what the restore reported is what the tables hold
    for (const QString& t : before.keys())
        EXPECT_EQ(restored.rows.value(t, 0), before.value(t)) << t.toStdString();
    for (const QString& t : before.keys())
        EXPECT_TRUE(restored.tables.contains(t)) << t.toStdString();
}

TEST_P(OnlineBackup, RestoreNeverGoesOverTheOpenDatabaseOrAnExistingFile)
{
    const QString file = testenv::freshPath(QStringLiteral("sicherung.fbk"));
    ASSERT_TRUE(onlinebackup::createBackup(name, login, file).ok);
    const QMap<QString, qint64> before = rowCounts(name, login);

    const onlinebackup::Result overOpen = onlinebackup::restoreBackup(file, name, name, login, nullptr);
    EXPECT_FALSE(overOpen.ok);
    EXPECT_TRUE(overOpen.message.contains(QStringLiteral("Über die geöffnete Datenbank wird nie zurückgespielt")))
        << overOpen.message.toStdString();
    EXPECT_TRUE(overOpen.message.contains(file)) << overOpen.message.toStdString();

    // another database that exists: refused before anything starts for a file, by the
    // server itself for a server name; its rows stay
    const QString other = createSchemaDatabase();
    const QString otherName = GetParam().server ? TestServer::shared().name(other) : other;
    const QMap<QString, qint64> otherBefore = rowCounts(otherName, login);
    const onlinebackup::Result overExisting = onlinebackup::restoreBackup(file, otherName, name, login, nullptr);
    EXPECT_FALSE(overExisting.ok);
    EXPECT_TRUE(overExisting.message.startsWith(QStringLiteral("Die Sicherung \"%1\" konnte nicht").arg(file)))
        << overExisting.message.toStdString();
    if (!GetParam().server) {
        EXPECT_TRUE(overExisting.message.contains(QStringLiteral("gibt es schon"))) << overExisting.message.toStdString();
    }
    EXPECT_EQ(rowCounts(otherName, login), otherBefore);

    EXPECT_EQ(rowCounts(name, login), before);

    // a file that is no backup, and one that is not there: German first
    const QString noBackup = testenv::freshPath(QStringLiteral("brief.fbk"));
    {
        QFile f(noBackup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString fresh = GetParam().server ? TestServer::shared().name(testenv::freshPath(QStringLiteral("neu.fdb")))
                                            : testenv::freshPath(QStringLiteral("neu.fdb"));
    const onlinebackup::Result notABackup = onlinebackup::restoreBackup(noBackup, fresh, name, login, nullptr);
    EXPECT_FALSE(notABackup.ok);
    EXPECT_TRUE(notABackup.message.contains(QStringLiteral("\nDie Datei ist keine Datenbanksicherung, oder sie ist beschädigt.\n")))
        << notABackup.message.toStdString();
    const onlinebackup::Result missing = onlinebackup::restoreBackup(noBackup + QStringLiteral(".weg"), fresh, name, login, nullptr);
    EXPECT_TRUE(missing.message.endsWith(QStringLiteral("\nDie Datei gibt es nicht."))) << missing.message.toStdString();
}

TEST_P(OnlineBackup, AFailedBackupLeavesNothingNewUnderItsName)
{
    struct Case {
        const char* what;
        QByteArray before; // empty: no file there before
    } cases[] = {{"new name", QByteArray()}, {"older backup there", QByteArray("ältere Sicherung")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = testenv::freshPath(QStringLiteral("sicherung.fbk"));
        if (!c.before.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        // a database that is not there
        const QString missing = GetParam().server ? TestServer::shared().name(testenv::freshPath(QStringLiteral("fehlt.fdb")))
                                                  : testenv::freshPath(QStringLiteral("fehlt.fdb"));
        const onlinebackup::Result r = onlinebackup::createBackup(missing, login, file);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Die Sicherung \"%1\" konnte nicht erstellt werden.\n").arg(file)))
            << r.message.toStdString();
        if (c.before.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(file));
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.before);
        }
        // nor a temporary file left beside it
        EXPECT_EQ(QFileInfo(file).dir().entryList(QDir::Files).size(), c.before.isEmpty() ? 0 : 1);
    }
}

TEST_P(OnlineBackup, TablesOfMoreThanTenThousandRowsRestoreWhole)
{
    fillLargeTable(25001);
    const QString file = testenv::freshPath(QStringLiteral("gross.fbk"));
    ASSERT_TRUE(onlinebackup::createBackup(name, login, file).ok);
    onlinebackup::Restored restored;
    const onlinebackup::Result r = onlinebackup::restoreBackup(file, target, name, login, &restored);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(restored.rows.value(QStringLiteral("VIELE")), 25001);
    EXPECT_EQ(rowCounts(target, login).value(QStringLiteral("VIELE")), 25001);
}

TEST_P(OnlineBackup, AFailedRestoreLeavesNothingUnderTheTargetName)
{
    const QString file = testenv::freshPath(QStringLiteral("sicherung.fbk"));
    ASSERT_TRUE(onlinebackup::createBackup(name, login, file).ok);
    const QString folder = QFileInfo(targetPath).absolutePath();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    // while a file is restored, its name stays free: a restore that is killed leaves nothing there
    if (!GetParam().server) {
        bool seen = false;
        const onlinebackup::Result r = onlinebackup::restoreBackup(file, target, name, login, nullptr, [&](const QString&) {
            seen = seen || QFileInfo::exists(targetPath);
        });
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_FALSE(seen);
        EXPECT_TRUE(QFileInfo::exists(targetPath));
        ASSERT_TRUE(QFile::remove(targetPath));
    }

    // a backup cut off in the middle of its data
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = testenv::freshPath(QStringLiteral("abgeschnitten.fbk"));
    QFile part(cut);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(bytes.left(bytes.size() * 2 / 3));
    part.close();
    const onlinebackup::Result r = onlinebackup::restoreBackup(cut, target, name, login, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Die Sicherung \"%1\" konnte nicht").arg(cut))) << r.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(targetPath)) << r.message.toStdString();
    QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    after.removeAll(QFileInfo(cut).fileName());
    EXPECT_EQ(after, before);
}

TEST_P(OnlineBackup, AKilledRestoreIsGoneAfterTheNextOne)
{
    fillLargeTable(150000);
    const QString file = testenv::freshPath(QStringLiteral("gross.fbk"));
    ASSERT_TRUE(onlinebackup::createBackup(name, login, file).ok);
    const QString folder = QFileInfo(targetPath).absolutePath();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    // the program is killed while the rows of the large table arrive
    QProcess restoring;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), login.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), login.password);
    restoring.setProcessEnvironment(env);
    restoring.start(qEnvironmentVariable("OHMVISTA_TEST_HELPER"), {QStringLiteral("--restore"), file, target});
    ASSERT_TRUE(restoring.waitForStarted());
    bool inTheMiddle = false;
    while (!inTheMiddle && restoring.waitForReadyRead(60000))
        while (restoring.canReadLine()) {
            const QByteArray l = restoring.readLine();
            ASSERT_FALSE(l.startsWith("restored") || l.startsWith("error")) << l.toStdString();
            inTheMiddle = inTheMiddle || l.contains("records restored");
        }
    ASSERT_TRUE(inTheMiddle);
    if (!GetParam().server) {
        EXPECT_FALSE(QFileInfo::exists(targetPath)) << "a file is built under another name";
    }
    restoring.kill();
    restoring.waitForFinished();
    if (GetParam().server) {
        // the server notices the lost client in its own time; until then its restore holds the database
        for (int i = 0; i < 300; ++i) {
            try {
                fb::Connection c;
                c.setParams(login);
                c.setDatabaseName(target);
                c.open();
                break;
            } catch (const fb::Error&) {
                QThread::msleep(100);
            }
        }
    } else {
        EXPECT_FALSE(QFileInfo::exists(targetPath));
    }

    // the next restore removes what the killed one left, and the name is free again
    const QString elsewhere = testenv::freshPath(QStringLiteral("anders.fdb"));
    const onlinebackup::Result r = onlinebackup::restoreBackup(file, GetParam().server ? TestServer::shared().name(elsewhere) : elsewhere,
                                                               name, login, nullptr);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(targetPath));
    QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    after.removeAll(QFileInfo(file).fileName());
    after.removeAll(QFileInfo(elsewhere).fileName());
    EXPECT_EQ(after, before);
    const onlinebackup::Result again = onlinebackup::restoreBackup(file, target, name, login, nullptr);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_EQ(rowCounts(target, login).value(QStringLiteral("VIELE")), 150000);
}

INSTANTIATE_TEST_SUITE_P(EngineAndServer, OnlineBackup, ::testing::Values(Where{"embedded", false}, Where{"server", true}),
                         [](const ::testing::TestParamInfo<Where>& i) { return std::string(i.param.what); });

TEST(RestoreReport, TablesAndRowsFromTheReportLines)
{
    onlinebackup::ReportReader r;
    for (const char* l : {"gbak:opened file stdin", "gbak:restoring table KUNDEN", "gbak:restoring table LEER",
                          "gbak:restoring data for table KUNDEN", "gbak:   3 records restored", "gbak:restoring index X",
                          "gbak:restoring data for table EINS", "gbak:   1 record restored"})
        r.add(QString::fromLatin1(l));
    EXPECT_EQ(r.result().tables, (QStringList{"KUNDEN", "LEER"}));
    EXPECT_EQ(r.result().rows, (QMap<QString, qint64>{{"KUNDEN", 3}, {"EINS", 1}}));

    // a large table: a count every 10,000 records, then the total
    onlinebackup::ReportReader large;
    for (const char* l : {"gbak:restoring table GROSS", "gbak:restoring data for table GROSS", "gbak:   10000 records restored",
                          "gbak:   20000 records restored", "gbak:   25001 records restored", "gbak:restoring index RDB$PRIMARY1"})
        large.add(QString::fromLatin1(l));
    EXPECT_EQ(large.result().rows.value(QStringLiteral("GROSS")), 25001);
}

} // namespace
