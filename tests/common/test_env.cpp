#include "common/test_env.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>
#include <unistd.h>

namespace testenv {

namespace {
QTemporaryDir*& dir()
{
    static QTemporaryDir* d = nullptr;
    return d;
}

pid_t g_owner = 0;

// The scratch folder goes with the process that made it: thousands of runs would otherwise
// fill /tmp. A forked child leaving through exit() must not take its parent's folder.
void removeScratch()
{
    if (getpid() == g_owner)
        delete dir();
    dir() = nullptr;
}
}

void isolate()
{
    dir() = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/ohmvista-test-XXXXXX"));
    g_owner = getpid();
    std::atexit(removeScratch);
    const QByteArray base = dir()->path().toUtf8();
    const char* sub[][2] = {{"HOME", "/home"},
                            {"XDG_CONFIG_HOME", "/home/.config"},
                            {"XDG_DATA_HOME", "/home/.local/share"},
                            {"XDG_CACHE_HOME", "/home/.cache"},
                            {"XDG_RUNTIME_DIR", "/run"}};
    for (auto& s : sub) {
        const QByteArray p = base + s[1];
        QDir().mkpath(QString::fromUtf8(p));
        setenv(s[0], p.constData(), 1);
    }
    QFile::setPermissions(QString::fromUtf8(base + "/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // All processes of one test run share a lock folder, like all copies of the program
    // of one user do.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        setenv("FIREBIRD_LOCK", (QDir::tempPath() + QStringLiteral("/ohmvista-test-fblock")).toUtf8().constData(), 1);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

QString root()
{
    return dir()->path();
}

QString freshPath(const QString& fileName)
{
    const QString folder = root() + QStringLiteral("/db-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

void clearSettings()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Morlex"));
    s.clear();
    s.sync();
}

QString unzipEntry(const QString& zipFile, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipFile, entry});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testenv
