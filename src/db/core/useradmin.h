#pragma once
// The server's users and their role in the connected database, managed through Firebird's
// own SQL (CREATE/ALTER/DROP USER, GRANT/REVOKE of the program's roles). User names are
// identifiers and passwords literals in those statements (neither can be a parameter):
// a new name must be a plain identifier, everything else is quoted. No statement text of
// this file is kept or reported anywhere, so no password leaves it.
#include "db/core/dbroles.h"

#include <QList>
#include <QString>

namespace fb {
class Connection;
}

namespace useradmin {

struct User {
    QString name;
    QString firstName;
    QString lastName;
    dbroles::Role role = dbroles::Role::None;
};

// Every user the server lets the login see (SYSDBA: all), by name, with the program's role
// in this database.
QList<User> listUsers(fb::Connection* conn);

// Names that are no ordinary user (PUBLIC, NONE, the program's roles, RDB$..., SEC$...,
// MON$...), whatever their case: none of them may be made or get a role.
bool isReservedName(const QString& name);
// Empty when `name` may become a user name (a letter, then letters, digits, "_" or "$",
// at most 31, no umlauts, not reserved; case does not count); otherwise the German reason.
QString checkNewUserName(const QString& name);
// Empty when the two typed passwords may be used; otherwise the German reason.
QString checkPassword(const QString& password, const QString& repeated);
// Empty when a first or last name may be stored; otherwise the German reason.
QString checkPersonName(const QString& name, const QString& caption);

// Each throws fb::Error (the German reason for refused input, the server's text otherwise)
// and commits when done. `name` of an existing user is taken as the server spells it.
void createUser(fb::Connection* conn, const QString& name, const QString& firstName, const QString& lastName,
                const QString& password);
void changePassword(fb::Connection* conn, const QString& name, const QString& password);
// Revokes the program's roles in this database and grants `role` (none: only revokes).
void setRole(fb::Connection* conn, const QString& name, dbroles::Role role);
// Revokes the roles in this database, then removes the user from the server.
void dropUser(fb::Connection* conn, const QString& name);

} // namespace useradmin
