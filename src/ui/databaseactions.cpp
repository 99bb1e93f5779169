#include "ui/databaseactions.h"

#include "data/frmdm.h"
#include "db/core/dbroles.h"
#include "db/gui/frmbenutzer.h"
#include "db/gui/frmdbbackup.h"
#include "db/gui/onlinebackupui.h"
#include "ui/commandhost.h"

#include <QAction>

DatabaseActions::DatabaseActions(ICommandHost& host, QAction* backup, QAction* sicherungErstellen,
                                 QAction* sicherungZurueckspielen, QAction* benutzerVerwalten, QObject* parent)
    : QObject(parent), m_host(host), m_backup(backup), m_sicherungErstellen(sicherungErstellen),
      m_sicherungZurueckspielen(sicherungZurueckspielen), m_benutzerVerwalten(benutzerVerwalten)
{
}

void DatabaseActions::copyDatabase()
{
    TfrmDbBackup dlg(m_host.commandWindow());
    dlg.exec();
}

void DatabaseActions::createBackup()
{
    updateAccess();
    if (!mayCreateBackup())
        return;
    onlinebackupui::createBackup(m_host.commandWindow());
}

void DatabaseActions::restoreBackup()
{
    const QString restored = onlinebackupui::restoreBackup(m_host.commandWindow());
    if (restored.isEmpty() || !frmDM || !m_host.releaseRecordWindows())
        return;
    // the restored database becomes the one to work with, as if chosen in "Verbindung"
    m_host.storeSelection();
    frmDM->Settings().setDBName(restored);
    frmDM->Database.close();
    m_host.reconnect();
}

void DatabaseActions::manageUsers()
{
    updateAccess();
    if (!m_benutzerVerwalten->isEnabled())
        return;
    TfrmBenutzer dlg(&frmDM->Database, m_host.commandWindow());
    dlg.exec();
}

void DatabaseActions::enableBackups()
{
    m_backupsEnabled = true;
    for (QAction* a : {m_backup, m_sicherungErstellen, m_sicherungZurueckspielen})
        a->setEnabled(true);
    updateAccess();
}

bool DatabaseActions::mayCreateBackup() const
{
    // the server's services let only these two read the whole database
    const bool server = frmDM && frmDM->Database.isOpen() && frmDM->Database.isRemote();
    return !server || frmDM->access().admin;
}

void DatabaseActions::updateAccess()
{
    const bool open = frmDM && frmDM->Database.isOpen();
    const bool server = open && frmDM->Database.isRemote();
    const bool admin = open && frmDM->access().admin;
    m_benutzerVerwalten->setEnabled(server && admin);
    m_benutzerVerwalten->setToolTip(m_benutzerVerwalten->isEnabled() ? QString()
                                    : server ? QStringLiteral("Benutzer verwaltet nur der Eigentümer der Datenbank oder SYSDBA.")
                                             : QStringLiteral("Benutzer gibt es nur bei einer Datenbank auf einem Datenbankserver."));
    m_sicherungErstellen->setEnabled(m_backupsEnabled && mayCreateBackup());
    m_sicherungErstellen->setToolTip(mayCreateBackup()
                                         ? QString()
                                         : QStringLiteral("Eine Sicherung erstellt nur der Eigentümer der Datenbank oder SYSDBA."));
}
