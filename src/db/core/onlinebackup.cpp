#include "db/core/onlinebackup.h"

#include "app/core/safefile.h"

#include "db/fb/connstring.h"
#include "db/fb/errortext.h"
#include "db/fb/service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <firebird/Interface.h>

namespace onlinebackup {

namespace {

QString shown(const QString& databaseName)
{
    return fb::parseDatabaseName(databaseName).displayText();
}

QString quotedName(const QString& table)
{
    QString q = table;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

Result createBackup(const QString& databaseName, const fb::ConnectParams& login, const QString& file,
                    const std::function<void(qint64)>& progress)
{
    const QString failed = QStringLiteral("Die Sicherung \"%1\" konnte nicht erstellt werden.\n").arg(QDir::toNativeSeparators(file));
    if (sameDatabase(file, databaseName))
        return {false, failed + QStringLiteral("Die Sicherung darf die Datenbank selbst nicht überschreiben.")};
    SafeFile out(file);
    if (!out.open())
        return {false, failed + out.reason()};
    try {
        fb::backupDatabase(databaseName, login, out, progress);
    } catch (const fb::Error& e) {
        // a write that failed says more than the service's complaint about it
        const QString reason = out.reason().isEmpty() ? fb::userText(e) : out.reason();
        out.cancel();
        return {false, failed + reason};
    }
    if (!out.commit())
        return {false, failed + out.reason()};
    return {true, QString()};
}

namespace {

// Whether a database answers under this name (with this login).
bool attachable(const QString& databaseName, const fb::ConnectParams& login)
{
    try {
        fb::Connection conn;
        conn.setParams(login);
        conn.setDatabaseName(databaseName);
        conn.open();
        conn.close();
        return true;
    } catch (const fb::Error&) {
        return false;
    }
}

// Whether another copy of the program is restoring into this file right now (a server
// refuses to drop a database in use by itself).
bool restoreRunning(const QString& databaseName, const fb::ConnectParams& login)
{
    if (fb::parseDatabaseName(databaseName).remote || !QFileInfo::exists(databaseName))
        return false;
    try {
        fb::Connection conn;
        conn.setParams(login);
        conn.setDatabaseName(databaseName);
        conn.open();
        return false;
    } catch (const fb::Error& e) {
        return fb::diagnose(e).cause == fb::Cause::InUse;
    }
}

// Removes what a failed restore built; a server's database is dropped. True when nothing of
// it is left.
bool discard(const QString& databaseName, const fb::ConnectParams& login)
{
    const fb::DatabaseName n = fb::parseDatabaseName(databaseName);
    if (!n.remote)
        return QFile::remove(n.attachName()) || !QFileInfo::exists(n.attachName());
    auto drop = [&] {
        fb::Connection conn;
        conn.setParams(login);
        conn.setDatabaseName(databaseName);
        conn.open();
        conn.dropDatabase();
    };
    // The server may still be closing the failed restore's own attachment when its error
    // arrives: the drop is tried again for a few seconds before the database is left there.
    for (int attempt = 1;; ++attempt) {
        try {
            drop();
            return true;
        } catch (const fb::Error& e) {
            if (fb::diagnose(e).cause == fb::Cause::FileMissing)
                return true;
            if (attempt == 30)
                return false;
            // a restore that fails part-way leaves its database shut down
            if (e.hasCode(isc_shutdown)) {
                try {
                    fb::bringOnline(databaseName, login);
                    continue;
                } catch (const fb::Error&) {
                }
            }
            QThread::msleep(100);
        }
    }
}

// Restores that were started and have not ended, noted on this computer while they run: what
// a killed one left is removed by the next restore. A file is built under a hidden name; a
// server's database cannot be renamed from here, so it is built under its own name and,
// when its restore was killed, stays there half built (shut down for maintenance) until then.
class UnfinishedRestores {
public:
    static QStringList all()
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static void note(const QString& databaseName)
    {
        QStringList names = all();
        if (!names.contains(databaseName))
            store(names << databaseName);
    }
    static void ended(const QString& databaseName)
    {
        QStringList names = all();
        if (names.removeAll(databaseName) > 0)
            store(names);
    }

private:
    static QString path()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/ohmvista/unfinished-restores");
    }
    static void store(const QStringList& names)
    {
        if (names.isEmpty()) {
            QFile::remove(path());
            return;
        }
        QDir().mkpath(QFileInfo(path()).absolutePath());
        SafeFile f(path());
        if (f.open()) {
            f.write(names.join(QLatin1Char('\n')).toUtf8() + '\n');
            f.commit();
        }
    }
};

// The restore's report says when it has created the database: only then is there anything
// of its own to remove (a name that was taken is never dropped).
bool createdBy(const QString& reportLine)
{
    return reportLine.trimmed().startsWith(QLatin1String("gbak:created database"));
}

Result checkCounts(const QString& databaseName, const QString& shownName, const fb::ConnectParams& login, const Restored& restored)
{
    const QString failed = QStringLiteral("Die zurückgespielte Datenbank \"%1\" ist nicht vollständig.\n").arg(shownName);
    try {
        fb::Connection conn;
        conn.setParams(login);
        conn.setDatabaseName(databaseName);
        conn.open();
        fb::Transaction tra(&conn);
        tra.start();
        // the report names views among the tables; their rows are the tables' rows
        QStringList views;
        {
            fb::Statement st(&conn, &tra);
            st.prepare(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL"));
            st.execute();
            while (st.fetch())
                views << st.value(0).toString();
        }
        for (const QString& table : restored.tables) {
            if (views.contains(table))
                continue;
            fb::Statement st(&conn, &tra);
            st.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + quotedName(table));
            st.execute();
            const qint64 rows = st.fetch() ? st.value(0).toInt64() : -1;
            st.closeCursor();
            const qint64 want = restored.rows.value(table, 0);
            if (rows != want)
                return {false, failed + QStringLiteral("Die Tabelle %1 hat %2 Zeilen, die Sicherung enthält %3.").arg(table).arg(rows).arg(want)};
        }
        tra.commit();
    } catch (const fb::Error& e) {
        return {false, failed + fb::userText(e)};
    }
    return {true, QString()};
}

} // namespace

namespace {

// The restore's own words for a file that is no backup, or one cut short, with a German
// sentence first.
QString restoreFailureText(const fb::Error& e)
{
    if (e.text().contains(QLatin1String("expected backup"), Qt::CaseInsensitive))
        return QStringLiteral("Die Datei ist keine Datenbanksicherung, oder sie ist beschädigt.\n") + e.text();
    if (e.text().contains(QLatin1String("unexpected end of file"), Qt::CaseInsensitive))
        return QStringLiteral("Die Sicherung ist unvollständig: die Datei endet zu früh.\n") + e.text();
    return fb::userText(e);
}

} // namespace

Result restoreBackup(const QString& file, const QString& newDatabaseName, const QString& openDatabaseName,
                     const fb::ConnectParams& login, Restored* restored, const std::function<void(const QString&)>& line)
{
    const QString target = shown(newDatabaseName);
    const QString failed = QStringLiteral("Die Sicherung \"%1\" konnte nicht in \"%2\" zurückgespielt werden.\n")
                               .arg(QDir::toNativeSeparators(file), target);
    if (!openDatabaseName.isEmpty() && sameDatabase(newDatabaseName, openDatabaseName))
        return {false, failed + QStringLiteral("Über die geöffnete Datenbank wird nie zurückgespielt; bitte einen neuen Dateinamen wählen.")};
    const fb::DatabaseName n = fb::parseDatabaseName(newDatabaseName);
    if (!n.remote && QFileInfo::exists(n.attachName()))
        return {false, failed + QStringLiteral("Die Datei \"%1\" gibt es schon; zurückgespielt wird nur in eine neue Datei.")
                                    .arg(QDir::toNativeSeparators(n.attachName()))};
    // only a database this restore created may be dropped when it fails
    if (n.remote && attachable(newDatabaseName, login))
        return {false, failed + QStringLiteral("Die Datenbank \"%1\" gibt es schon; zurückgespielt wird nur in eine neue Datenbank.").arg(target)};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {false, failed
                           + (!QFileInfo::exists(file)           ? QStringLiteral("Die Datei gibt es nicht.")
                              : !QFileInfo(file).isReadable() ? QStringLiteral("Keine Berechtigung, die Datei zu lesen.")
                                                              : QStringLiteral("Die Datei kann nicht geöffnet werden (%1).").arg(in.errorString()))};
    // what killed restores left behind
    for (const QString& left : UnfinishedRestores::all())
        if (!restoreRunning(left, login) && discard(left, login))
            UnfinishedRestores::ended(left);

    // A file is built under a hidden name beside the target and takes the target's name only
    // when it is complete and checked: a restore that fails or is killed leaves nothing
    // under that name.
    QString building = newDatabaseName;
    if (!n.remote) {
        const QFileInfo finalName(n.attachName());
        building = finalName.dir().filePath(QLatin1Char('.') + finalName.fileName() + QStringLiteral(".zurueckspielen"));
        QFile::remove(building); // left by a restore that was killed
    }
    ReportReader report;
    bool created = false;
    try {
        fb::restoreDatabase(in, building, login, [&](const QString& l) {
            if (!created && createdBy(l)) {
                created = true;
                UnfinishedRestores::note(building);
            }
            report.add(l);
            if (line)
                line(l);
        });
    } catch (const fb::Error& e) {
        // a server's name that was taken before is never dropped; the hidden file is ours
        if (created || !n.remote)
            discard(building, login);
        UnfinishedRestores::ended(building);
        return {false, failed + restoreFailureText(e)};
    }
    const Result check = checkCounts(building, target, login, report.result());
    if (!check.ok) {
        discard(building, login);
        UnfinishedRestores::ended(building);
        return check;
    }
    if (!n.remote && !QFile::rename(building, n.attachName())) {
        QFile::remove(building);
        UnfinishedRestores::ended(building);
        return {false, failed + QStringLiteral("Die neue Datei kann nicht unter ihrem Namen abgelegt werden.")};
    }
    UnfinishedRestores::ended(building);
    if (restored)
        *restored = report.result();
    return {true, QString()};
}

bool databaseExists(const QString& databaseName, const fb::ConnectParams& login)
{
    const fb::DatabaseName n = fb::parseDatabaseName(databaseName);
    return n.remote ? attachable(databaseName, login) : QFileInfo::exists(n.attachName());
}

Result checkRestored(const QString& newDatabaseName, const fb::ConnectParams& login, const Restored& restored)
{
    return checkCounts(newDatabaseName, shown(newDatabaseName), login, restored);
}

void ReportReader::add(const QString& line)
{
    // "gbak:restoring table KUNDEN", "gbak:restoring data for table KUNDEN", "gbak:   3 records restored"
    static const QRegularExpression table(QStringLiteral(R"(^gbak:\s*restoring table (\S+)\s*$)"));
    static const QRegularExpression data(QStringLiteral(R"(^gbak:\s*restoring data for table (\S+)\s*$)"));
    static const QRegularExpression rows(QStringLiteral(R"(^gbak:\s*(\d+) records? restored\s*$)"));
    const QString l = line.trimmed();
    if (const QRegularExpressionMatch m = table.match(l); m.hasMatch()) {
        if (!m_result.tables.contains(m.captured(1)))
            m_result.tables << m.captured(1);
    } else if (const QRegularExpressionMatch d = data.match(l); d.hasMatch()) {
        m_dataTable = d.captured(1);
    } else if (const QRegularExpressionMatch r = rows.match(l); r.hasMatch() && !m_dataTable.isEmpty()) {
        // a large table reports every 10,000 records and then its total: the last one holds
        m_result.rows[m_dataTable] = r.captured(1).toLongLong();
    }
}

bool sameDatabase(const QString& a, const QString& b)
{
    const fb::DatabaseName x = fb::parseDatabaseName(a), y = fb::parseDatabaseName(b);
    if (x.remote != y.remote)
        return false;
    if (x.remote)
        return x.server().compare(y.server(), Qt::CaseInsensitive) == 0 && x.path == y.path;
    const QFileInfo fx(x.attachName()), fy(y.attachName());
    if (fx.exists() && fy.exists())
        return fx.canonicalFilePath() == fy.canonicalFilePath();
    return QDir::cleanPath(fx.absoluteFilePath()) == QDir::cleanPath(fy.absoluteFilePath());
}

} // namespace onlinebackup
