#include "servererrors.h"

#include <firebird/Interface.h>

namespace fb {

bool isLoginFailure(const Error& e)
{
    return e.hasCode(isc_login);
}

bool isConnectionLost(const Error& e)
{
    for (const qint64 c : {isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_net_read_err,
                           isc_net_write_err, isc_net_lookup_err, isc_conn_lost, isc_lost_db_connection,
                           isc_att_shutdown, isc_shutdown}) {
        if (e.hasCode(c))
            return true;
    }
    return false;
}

bool isUpdateConflict(const Error& e)
{
    return e.hasCode(isc_update_conflict) || e.hasCode(isc_lock_conflict)
        || (e.hasCode(isc_deadlock) && e.sqlState() == QLatin1String("40001"));
}

QString serverFailureText(const Error& e)
{
    if (isLoginFailure(e))
        return QStringLiteral("Der Datenbankserver hat die Anmeldung abgelehnt: Benutzername oder Kennwort ist falsch.");
    if (isConnectionLost(e))
        return QStringLiteral("Die Verbindung zum Datenbankserver ist nicht möglich oder wurde unterbrochen.");
    return QString();
}

QString conflictText(const Error& e)
{
    if (!isUpdateConflict(e))
        return QString();
    return QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder ist von ihm "
                          "gesperrt. Ihre Eingaben sind noch da; laden Sie die Daten neu, um den "
                          "aktuellen Stand zu sehen.");
}

} // namespace fb
