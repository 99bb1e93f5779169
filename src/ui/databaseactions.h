#pragma once
// The "Datenbank" menu's service commands beside connecting: the file copy, the backup
// through the database's services and its restore, and the server's users.
#include <QObject>

class ICommandHost;
class QAction;

class DatabaseActions : public QObject {
public:
    DatabaseActions(ICommandHost& host, QAction* backup, QAction* sicherungErstellen,
                    QAction* sicherungZurueckspielen, QAction* benutzerVerwalten, QObject* parent = nullptr);

    // The copy of the database file ("Backup").
    void copyDatabase();
    void createBackup();
    // After the restore the user may switch to the restored database: the record windows
    // let go, the selection is kept and the program connects to it.
    void restoreBackup();
    void manageUsers();
    // After a connect that succeeded: the backup commands become usable.
    void enableBackups();
    // User administration, and the backup through a server's services, for the owner or
    // SYSDBA on a server; a disabled command says why.
    void updateAccess();

private:
    // Not for an inspector on a server: its services refuse him the whole database.
    bool mayCreateBackup() const;
    ICommandHost& m_host;
    QAction* m_backup;
    QAction* m_sicherungErstellen;
    QAction* m_sicherungZurueckspielen;
    QAction* m_benutzerVerwalten;
    bool m_backupsEnabled = false;
};
