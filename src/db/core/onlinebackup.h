#pragma once
// Backup and restore of a database in use ("Sicherung erstellen...", "Sicherung
// zurückspielen..."): through Firebird's services, consistent while others keep working,
// for files and servers alike. Failures are described in German, naming the file.
#include "db/fb/fbapi.h"

#include <QMap>
#include <QString>
#include <functional>

namespace onlinebackup {

struct Result {
    bool ok = false;
    QString message; // empty on success
};

// Writes a backup of the database to file (on this computer). The bytes go to a temporary
// file beside it and take the final name only when the backup is complete, so a failure
// leaves nothing under that name that was not there before. progress: bytes so far.
Result createBackup(const QString& databaseName, const fb::ConnectParams& login, const QString& file,
                    const std::function<void(qint64)>& progress = {});

// What a restore reported: the tables of the backup and the rows restored into each.
struct Restored {
    QStringList tables;
    QMap<QString, qint64> rows; // tables without rows are missing here
};

// Creates the new database newDatabaseName from the backup file and checks it (as
// checkRestored). Refused before anything starts when it names the open database
// (openDatabaseName) or an existing one. A file is built under a hidden name beside the
// target and renamed when checked; what a failed restore built is removed (a server's
// database dropped). line: each line the restore reports.
Result restoreBackup(const QString& file, const QString& newDatabaseName, const QString& openDatabaseName,
                     const fb::ConnectParams& login, Restored* restored,
                     const std::function<void(const QString&)>& line = {});

// Attaches the restored database and counts the rows of every table of the backup (views
// aside); a table that does not open or holds another number of rows than restored makes
// it fail.
Result checkRestored(const QString& newDatabaseName, const fb::ConnectParams& login, const Restored& restored);

// Collects tables and row counts from the restore's report lines.
class ReportReader {
public:
    void add(const QString& line);
    const Restored& result() const { return m_result; }

private:
    Restored m_result;
    QString m_dataTable;
};

// Whether a database of that name is there: a local file, or a server's database the login
// can attach.
bool databaseExists(const QString& databaseName, const fb::ConnectParams& login);

// Whether two database names mean the same database (same server and path, or the same
// local file).
bool sameDatabase(const QString& a, const QString& b);

} // namespace onlinebackup
