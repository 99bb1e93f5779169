#include "db/gui/onlinebackupui.h"

#include "app/core/clock.h"
#include "app/core/dialogs.h"
#include "data/frmdm.h"
#include "db/core/onlinebackup.h"
#include "db/fb/connstring.h"
#include "report/tfrmstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>
#include <algorithm>

namespace onlinebackupui {

namespace {

const QString kBackupFilter = QStringLiteral("Firebird-Sicherung (*.fbk);;Alle Dateien (*)");

bool connected(QWidget* parent)
{
    if (frmDM && frmDM->Database.isOpen())
        return true;
    dialogs().message(parent, QStringLiteral("Es besteht keine Verbindung zu einer Datenbank."), QString(), IDialogs::Warning);
    return false;
}

// The busy window over the main window; repainted now and then while the service works.
class Busy {
public:
    explicit Busy(QWidget* parent) : m_status(parent)
    {
        m_status.showCentered();
        m_clock.start();
    }
    void show(const QString& text, bool force = false)
    {
        if (!force && m_clock.elapsed() < 100)
            return;
        m_clock.restart();
        m_status.setProgress(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    TfrmStatus m_status;
    QElapsedTimer m_clock;
};

// The file part of a database name, without its extension: "pruefung" for "host:/d/pruefung.fdb".
QString baseName(const QString& databaseName)
{
    QString path = fb::parseDatabaseName(databaseName).path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(path.section(QLatin1Char('/'), -1)).completeBaseName();
}

QString stamp()
{
    return Clock::now().toString(QStringLiteral("yyyyMMdd_HHmm"));
}

// Where a restore goes: for a local database a new file the user picks beside it, for a
// server a stamped name in the folder of the open database there. Empty when cancelled.
QString restoreTarget(QWidget* parent, const QString& databaseName, const fb::ConnectParams& login)
{
    const fb::DatabaseName open = fb::parseDatabaseName(databaseName);
    const int slash = std::max(open.path.lastIndexOf(QLatin1Char('/')), open.path.lastIndexOf(QLatin1Char('\\')));
    if (open.remote && slash < 0) {
        dialogs().message(parent,
                          QStringLiteral("Die Datenbank ist über den Alias \"%1\" verbunden; der Ordner auf dem Server ist "
                                         "daher unbekannt. Bitte mit dem Pfad der Datenbank verbinden und erneut versuchen.")
                              .arg(open.path),
                          QString(), IDialogs::Warning);
        return QString();
    }
    // the stamped name, with a number when a restore of the same minute took it already
    const QString folder = open.remote ? open.server() + QLatin1Char(':') + open.path.left(slash + 1)
                                       : QFileInfo(open.attachName()).absolutePath() + QLatin1Char('/');
    QString proposed;
    for (int i = 1; proposed.isEmpty() || onlinebackup::databaseExists(folder + proposed, login); ++i)
        proposed = baseName(databaseName) + QLatin1Char('_') + stamp() + (i > 1 ? QStringLiteral("_%1").arg(i) : QString())
            + QStringLiteral(".fdb");
    if (!open.remote) {
        IDialogs::FileRequest req;
        req.title = QStringLiteral("Neue Datenbank für die zurückgespielte Sicherung");
        req.directory = QFileInfo(open.attachName()).absolutePath();
        req.filter = QStringLiteral("Firebird-Datenbank (*.fdb)");
        req.defaultSuffix = QStringLiteral("fdb");
        req.proposedName = proposed;
        req.confirmOverwrite = false; // an existing file is refused anyway
        return dialogs().saveFile(parent, req);
    }
    const QString target = folder + proposed;
    const int answer = dialogs().message(
        parent,
        QStringLiteral("Die Sicherung wird auf dem Server in die neue Datenbank \"%1\" zurückgespielt. Fortfahren?")
            .arg(fb::parseDatabaseName(target).displayText()),
        QString(), IDialogs::Question, IDialogs::Yes | IDialogs::No, IDialogs::Yes);
    return answer == IDialogs::Yes ? target : QString();
}

} // namespace

void createBackup(QWidget* parent)
{
    if (!connected(parent))
        return;
    const QString databaseName = frmDM->Database.databaseName();
    const fb::DatabaseName open = fb::parseDatabaseName(databaseName);
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Sicherung erstellen");
    req.directory = open.remote ? QDir::homePath() : QFileInfo(open.attachName()).absolutePath();
    req.filter = kBackupFilter;
    req.defaultSuffix = QStringLiteral("fbk");
    req.proposedName = stamp() + QLatin1Char('_') + baseName(databaseName) + QStringLiteral(".fbk");
    const QString file = dialogs().saveFile(parent, req);
    if (file.isEmpty())
        return;
    onlinebackup::Result r;
    {
        Busy busy(parent);
        const QLocale german(QLocale::German, QLocale::Germany);
        r = onlinebackup::createBackup(databaseName, frmDM->Database.params(), file, [&](qint64 bytes) {
            busy.show(QStringLiteral("Sicherung: %1 MB").arg(german.toString(double(bytes) / (1024.0 * 1024.0), 'f', 1)));
        });
    }
    if (!r.ok) {
        dialogs().message(parent, r.message, QString(), IDialogs::Error);
        return;
    }
    dialogs().message(parent, QStringLiteral("Die Sicherung wurde erstellt:\n%1").arg(QDir::toNativeSeparators(file)),
                      QString(), IDialogs::Information);
}

QString restoreBackup(QWidget* parent)
{
    if (!connected(parent))
        return QString();
    const QString databaseName = frmDM->Database.databaseName();
    const fb::ConnectParams login = frmDM->Database.params();
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Sicherung zurückspielen");
    req.directory = fb::parseDatabaseName(databaseName).remote
        ? QDir::homePath()
        : QFileInfo(fb::parseDatabaseName(databaseName).attachName()).absolutePath();
    req.filter = kBackupFilter;
    const QString file = dialogs().openFile(parent, req);
    if (file.isEmpty())
        return QString();
    const QString target = restoreTarget(parent, databaseName, login);
    if (target.isEmpty())
        return QString();

    onlinebackup::Restored restored;
    onlinebackup::Result r;
    {
        Busy busy(parent);
        r = onlinebackup::restoreBackup(file, target, databaseName, login, &restored, [&](const QString& line) {
            busy.show(QStringLiteral("Zurückspielen: ") + line.section(QLatin1Char(':'), 1).trimmed());
        });
    }
    if (!r.ok) {
        dialogs().message(parent, r.message, QString(), IDialogs::Error);
        return QString();
    }
    qint64 rows = 0;
    for (const qint64 n : restored.rows)
        rows += n;
    const int answer = dialogs().message(
        parent,
        QStringLiteral("Die Sicherung wurde in die neue Datenbank \"%1\" zurückgespielt und geprüft (%2 Tabellen, %3 Datensätze).\n"
                       "Jetzt mit dieser Datenbank verbinden?")
            .arg(fb::parseDatabaseName(target).displayText())
            .arg(restored.tables.size())
            .arg(QLocale(QLocale::German, QLocale::Germany).toString(rows)),
        QString(), IDialogs::Question, IDialogs::Yes | IDialogs::No, IDialogs::No);
    return answer == IDialogs::Yes ? target : QString();
}

} // namespace onlinebackupui
