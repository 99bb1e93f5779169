#pragma once
// Rights of the program's users on a server database. The tables belong to the user who
// created the database; everyone else works through one of two roles of the database: the
// inspectors' role may read and change everything, the other one may only read. The owner's
// (or SYSDBA's) connect keeps both roles and their grants complete.
#include <QList>
#include <QString>
#include <QStringList>

namespace fb {
class Connection;
class Transaction;
}

namespace dbroles {

enum class Role { None, Pruefer, NurLesen };

// The roles' names in the database.
QString roleName(Role r);
// The name the program shows: "Prüfer", "Nur lesen", "keine".
QString roleCaption(Role r);

// Who is attached and what he may do.
struct Access {
    QString user;    // CURRENT_USER
    QString owner;   // the database's owner
    Role role = Role::None; // the role attached with
    bool admin = false;     // the owner or SYSDBA: every right, keeps the roles
    bool canRead() const { return admin || role != Role::None; }
    bool canWrite() const { return admin || role == Role::Pruefer; }
};

// Reads CURRENT_USER, CURRENT_ROLE and the owner of the attached database.
Access currentAccess(fb::Connection* conn);
// The program's role granted to `user` in this database (the inspectors' role first).
Role grantedRole(fb::Connection* conn, const QString& user);

// First and last name of the logged-in user as the server keeps them, joined by a blank;
// empty when none are set or the server does not tell.
QString loginFullName(fb::Connection* conn);

// What each role may do with one table, view or sequence of the program, as the catalogue
// spells it (RDB$USER_PRIVILEGES letters: S select, I insert, U update, D delete, G usage).
struct ObjectRights {
    QString object;
    bool sequence = false;
    QString pruefer;  // the inspectors' role
    QString nurLesen; // the reading role
};
// Every object of the program with its rights: only what the program itself does. A new
// table, view or sequence gets its line here; any other object gets no right at all.
const QList<ObjectRights>& programRights();

// The statements that bring the two roles to exactly programRights() on the objects this
// database has: CREATE ROLE when missing, REVOKE of every other right they hold (granted
// by an earlier version or by hand), GRANT of what is missing.
QStringList missingGrants(fb::Connection* conn);

// REVOKE statements for the program's roles granted to PUBLIC (every login of the server)
// or to NONE, whoever granted them.
QStringList publicRoleGrants(fb::Connection* conn);

// The German message for a user who has neither role: names the missing right and who
// may grant it.
QString noRoleText(const QString& user, const QString& owner);

// Why a read-only login cannot change anything: the tool tip of disabled editing commands
// and the refusal of an edit.
QString readOnlyText(const QString& user);

// `name` in double quotes, inner quotes doubled: a delimited identifier as the catalogue
// spells it.
QString quoteIdentifier(const QString& name);
// `text` in single quotes, inner quotes doubled.
QString quoteLiteral(const QString& text);

} // namespace dbroles
