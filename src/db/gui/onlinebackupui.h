#pragma once
// "Sicherung erstellen..." and "Sicherung zurückspielen..." of the menu "Datenbank": the
// questions to the user, a busy window while the service works, and the messages.
#include <QString>

class QWidget;

namespace onlinebackupui {

// Asks for the backup file and writes a backup of the open database into it.
void createBackup(QWidget* parent);

// Asks for a backup file and restores it into a new database (a new file beside a local
// database, a stamped name in the server's folder for a server), checks it and asks
// whether to connect to it. Returns that database's name when the user wants to, else
// an empty string.
QString restoreBackup(QWidget* parent);

} // namespace onlinebackupui
