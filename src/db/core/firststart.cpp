#include "db/core/firststart.h"

#include "app/core/dialogs.h"
#include "app/core/settings.h"
#include "db/core/tfirebird.h"
#include "db/fb/fbapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void createFullDatabase(const QString& path, const TSettings& settings, bool& made)
{
    fb::Connection conn;
    fb::ConnectParams params;
    params.user = settings.DbUser();
    params.password = settings.DbPassword();
    conn.setParams(params);
    conn.setDatabaseName(path);
    conn.createDatabase();
    made = true;
    fb::Transaction tra(&conn);
    TFirebird schema(&conn, &tra);
    schema.doTables();
    schema.doDefaults();
}

} // namespace

bool ensureFirstStartDatabase(TSettings& settings)
{
    // A stored path is the user's choice, even an empty or wrong one: connecting reports
    // it. A NUL character can be no path, so it tells "not stored" apart.
    const QString notStored(QChar(0));
    if (settings.readString(QStringLiteral("DBName"), notStored) != notStored)
        return true;
    const QString path = settings.DBName();
    if (QFileInfo::exists(path))
        return true;

    // Only a file this start made is ours to clean up: when creating fails because a file
    // appeared meanwhile (another copy starting at the same moment), that file is kept.
    bool created = false;
    try {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw fb::Error(QStringLiteral("Der Ordner kann nicht angelegt werden."));
        createFullDatabase(path, settings, created);
        return true;
    } catch (const std::exception&) {
        // A half-built file at the default path would be taken for the database at every
        // later start; remove it so the next start tries again.
        if (created)
            QFile::remove(path);
        dialogs().message(nullptr, QStringLiteral("Fehler beim Erzeugen der Datenbank"), QStringLiteral("Fehler"),
                          IDialogs::Error);
        return false;
    }
}
