#pragma once
// Copies a closed database file to a backup path so that a backup is either complete or
// absent: the bytes go to a temporary file in the target folder, are flushed to disk, and
// only then take the final name. A failure leaves nothing under the final name that was
// not there before, and is described in German, naming the target.
#include <QDateTime>
#include <QString>
#include <functional>

namespace filebackup {

struct Result {
    bool ok = false;
    QString message; // empty on success
};

// done/total in bytes; called after each chunk and once at the end.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Replaces an existing target (the caller asks first) unless another program holds it.
Result copyFile(const QString& source, const QString& target, const Progress& progress = {});

// True when another open file description holds a lock on the file (Firebird locks the
// database files it has attached).
bool isLocked(const QString& path);

// "yyyyMMdd_HHmm_" + the part of the database path after its last separator.
QString backupName(const QDateTime& stamp, const QString& databasePath);

} // namespace filebackup
