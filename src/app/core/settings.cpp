#include "app/core/settings.h"

#include "app/core/clock.h"
#include "app/core/umisc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <stdexcept>

namespace {
const QString kSection = QStringLiteral("Ohmvista");
}

TSettings::TSettings()
    : FIniFileUsers(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Morlex")))
{
}

TSettings::~TSettings() = default;

QString TSettings::readString(const QString& name, const QString& def) const
{
    FIniFileUsers->sync();
    const QString key = kSection + QLatin1Char('/') + name;
    if (!FIniFileUsers->contains(key))
        return def;
    return FIniFileUsers->value(key).toString();
}

int TSettings::readInteger(const QString& name, int def) const
{
    const QString text = readString(name, QString());
    if (text.isEmpty())
        return def;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : def;
}

void TSettings::writeString(const QString& name, const QString& value)
{
    FIniFileUsers->setValue(kSection + QLatin1Char('/') + name, value);
    FIniFileUsers->sync();
    if (FIniFileUsers->status() != QSettings::NoError)
        throw std::runtime_error("Die Einstellung konnte nicht gespeichert werden.");
}

void TSettings::writeInteger(const QString& name, int value)
{
    writeString(name, QString::number(value));
}

QString TSettings::CommonPath() const
{
    return getSpecialFolder(SpecialFolder::CommonDocuments) + QStringLiteral("/Ohmvista");
}

void TSettings::setDBName(const QString& v) { writeString(QStringLiteral("DBName"), v); }
QString TSettings::DBName() const { return readString(QStringLiteral("DBName"), CommonPath() + QStringLiteral("/OHMVISTA.FDB")); }
QString TSettings::StyleName() const { return readString(QStringLiteral("windows"), QStringLiteral("Windows")); }
void TSettings::setStyleName(const QString& v) { writeString(QStringLiteral("windows"), v); }
int TSettings::KundeID() const { return readInteger(QStringLiteral("KundeID"), 0); }
void TSettings::setKundeID(int v) { writeInteger(QStringLiteral("KundeID"), v); }
int TSettings::ObjektId() const { return readInteger(QStringLiteral("ObjektID"), 0); }
void TSettings::setObjektId(int v) { writeInteger(QStringLiteral("ObjektID"), v); }
int TSettings::PruefungID() const { return readInteger(QStringLiteral("PruefungID"), 0); }
void TSettings::setPruefungID(int v) { writeInteger(QStringLiteral("PruefungID"), v); }
QString TSettings::DbBackupPath() const { return readString(QStringLiteral("DBBackupPath"), CommonPath()); }
void TSettings::setDbBackupPath(const QString& v) { writeString(QStringLiteral("DBBackupPath"), v); }
int TSettings::DefaultIntervallPruefling() const { return readInteger(QStringLiteral("DefaultIntervallPruefling"), 12); }
void TSettings::setDefaultIntervallPruefling(int v) { writeInteger(QStringLiteral("DefaultIntervallPruefling"), v); }
QString TSettings::MainWindowGeometry() const { return readString(QStringLiteral("MainWindowGeometry"), QString()); }
void TSettings::setMainWindowGeometry(const QString& v) { writeString(QStringLiteral("MainWindowGeometry"), v); }
int TSettings::MainWindowSplitter() const { return readInteger(QStringLiteral("MainWindowSplitter"), 0); }
void TSettings::setMainWindowSplitter(int v) { writeInteger(QStringLiteral("MainWindowSplitter"), v); }
QString TSettings::GridPrueflingeColumns() const { return readString(QStringLiteral("GridPrueflingeColumns"), QString()); }
void TSettings::setGridPrueflingeColumns(const QString& v) { writeString(QStringLiteral("GridPrueflingeColumns"), v); }
QString TSettings::GridPruefungColumns() const { return readString(QStringLiteral("GridPruefungColumns"), QString()); }
void TSettings::setGridPruefungColumns(const QString& v) { writeString(QStringLiteral("GridPruefungColumns"), v); }
QString TSettings::DbUser() const { return readString(QStringLiteral("DBUser"), QStringLiteral("SYSDBA")); }
QString TSettings::DbPassword() const { return readString(QStringLiteral("DBPassword"), QStringLiteral("quillfern")); }

QString setAsideDamagedSettings()
{
    QString file;
    QSettings::Status status = QSettings::NoError;
    {
        QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Morlex"));
        probe.childGroups(); // the status is known only once something was read
        status = probe.status();
        file = probe.fileName();
    }
    // A file the user may not read (left by a start as administrator), a folder of that
    // name or a link to nowhere looks empty to QSettings, and that would be a first start
    // with a new, empty database.
    const QFileInfo info(file);
    const bool named = info.exists() || info.isSymLink();
    if (!named)
        return QString();
    QString cause;
    errno = 0;
    const bool readable = QFile(file).open(QIODevice::ReadOnly);
    const int err = errno;
    if (info.isDir())
        cause = QStringLiteral("ist ein Ordner");
    else if (!info.exists() && err == ENOENT)
        cause = QStringLiteral("verweist auf eine Datei, die es nicht gibt");
    else if (!readable || status == QSettings::AccessError)
        cause = err == EACCES || err == EPERM ? QStringLiteral("kann nicht gelesen werden (keine Berechtigung)")
                                              : QStringLiteral("kann nicht gelesen werden");
    else if (status == QSettings::FormatError)
        cause = QStringLiteral("ist beschädigt");
    else
        return QString();
    const QString shown = QDir::toNativeSeparators(file);
    const QString aside = file + QStringLiteral(".damaged-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString noNewDatabase = QStringLiteral("Es wird keine neue Datenbank angelegt: Bitte wählen Sie Ihre Datenbank unter "
                                                 "„Datenbank“ > „Verbindung“.");
    if (!QFile::rename(file, aside)) {
        return QStringLiteral("Die Einstellungsdatei „%1“ %2 und kann nicht beiseitegelegt werden. "
                              "Die Einstellungen werden nicht gespeichert.\n")
                   .arg(shown, cause)
            + noNewDatabase;
    }
    return QStringLiteral("Die Einstellungsdatei „%1“ %2. Sie wurde als „%3“ aufbewahrt, "
                          "das Programm beginnt mit neuen Einstellungen.\n")
               .arg(shown, cause, QDir::toNativeSeparators(aside))
        + noNewDatabase;
}
