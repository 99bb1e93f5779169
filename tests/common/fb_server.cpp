#include "common/fb_server.h"

#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/core/serverlogin.h"
#include "db/core/tupdatedb.h"
#include "db/fb/fbapi.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

QString script()
{
    return QStringLiteral(OHMVISTA_TESTS_DIR "/server/fbserver.sh");
}

bool runScript(const QStringList& args, const QString& port, QString* output, const QString& password = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!port.isEmpty())
        env.insert(QStringLiteral("FBSERVER_PORT"), port);
    if (!password.isEmpty())
        env.insert(QStringLiteral("FBSERVER_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{script()} + args);
    const bool done = p.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool TestServer::load(const QString& serverFolder)
{
    QFile f(serverFolder + QStringLiteral("/server.env"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    folder = serverFolder;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = line.left(eq), v = line.mid(eq + 1);
        if (k == QLatin1String("OHMVISTA_FB_HOST"))
            host = v;
        else if (k == QLatin1String("OHMVISTA_FB_PORT"))
            port = v;
        else if (k == QLatin1String("OHMVISTA_FB_USER"))
            user = v;
        else if (k == QLatin1String("OHMVISTA_FB_PASSWORD"))
            password = v;
        else if (k == QLatin1String("OHMVISTA_FB_PID"))
            pid = v.toLongLong();
        else if (k == QLatin1String("OHMVISTA_FB_DATA"))
            dataDir = v;
    }
    return !port.isEmpty() && !password.isEmpty();
}

const TestServer& TestServer::shared()
{
    static TestServer s;
    static bool loaded = s.load(qEnvironmentVariable("OHMVISTA_TEST_SERVER"));
    if (!loaded)
        ADD_FAILURE() << "no test server: " << qPrintable(qEnvironmentVariable("OHMVISTA_TEST_SERVER"))
                      << "/server.env is missing (did the fixture fbserver_start fail?)";
    return s;
}

QString TestServer::name(const QString& path) const
{
    return host + QLatin1Char('/') + port + QLatin1Char(':') + path;
}

void TestServer::openAsAdmin(fb::Connection& conn, const QString& path, bool withRoles) const
{
    conn.setDatabaseName(name(path));
    fb::ConnectParams p;
    p.user = user;
    p.password = password;
    conn.setParams(p);
    conn.open();
    if (withRoles) {
        fb::Transaction t(&conn);
        TUpdateDB(&conn, &t).CheckRoles();
    }
}

QString createFilledDatabase(const QString& script)
{
    const QString path = createSchemaDatabase();
    fb::Connection c;
    c.setDatabaseName(path);
    c.open();
    fb::Transaction t(&c);
    loadSqlScript(c, t, script);
    return path;
}

void ServerTest::SetUp()
{
    testenv::clearSettings();
    serverlogin::clearSession();
    srv = &TestServer::shared();
    ASSERT_FALSE(srv->port.isEmpty());
}

void ServerTest::TearDown()
{
    serverlogin::clearSession();
}

OwnServer::OwnServer()
{
    static int n = 0;
    m_folder = testenv::root() + QStringLiteral("/own-server-") + QString::number(++n);
}

OwnServer::~OwnServer()
{
    stop();
}

bool OwnServer::start(const QString& port, QString* output, const QString& password)
{
    if (!runScript({QStringLiteral("start"), m_folder}, port, output, password))
        return false;
    return m_server.load(m_folder);
}

void OwnServer::stop()
{
    runScript({QStringLiteral("stop"), m_folder}, QString(), nullptr);
}

void OwnServer::kill()
{
    if (m_server.pid <= 0)
        return;
    ::kill(pid_t(m_server.pid), SIGKILL);
    // Gone when it no longer exists or is only waiting to be reaped.
    for (int i = 0; i < 100; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_server.pid));
        if (!stat.open(QIODevice::ReadOnly))
            break;
        const QByteArray s = stat.readAll();
        const int close = s.lastIndexOf(')');
        if (close > 0 && s.mid(close + 2, 1) == "Z")
            break;
        QThread::msleep(50);
    }
}
