#pragma once
// Backup and restore through Firebird's services manager, in the gbak format: the engine
// inside this process for a file name, the server's own for a server name (see
// connstring.h). The backup file always lives on this computer: the service streams the
// backup to us and reads the restore from us, so it works for a remote server as well.
#include "fbapi.h"

#include <QString>
#include <functional>

class QIODevice;

namespace fb {

// Writes a backup of the database to out while others keep working on it; progress gets
// the bytes written so far. Throws Error (Firebird's text, or a German one for a write
// failure).
void backupDatabase(const QString& databaseName, const ConnectParams& login, QIODevice& out,
                    const std::function<void(qint64)>& progress = {});

// Creates the new database newDatabaseName from the backup read from in; an existing
// database of that name is refused by the engine. line gets each line the restore
// reports. Throws Error.
void restoreDatabase(QIODevice& in, const QString& newDatabaseName, const ConnectParams& login,
                     const std::function<void(const QString&)>& line = {});

// Brings a database in shutdown back online (what a failed restore leaves behind).
void bringOnline(const QString& databaseName, const ConnectParams& login);

} // namespace fb
