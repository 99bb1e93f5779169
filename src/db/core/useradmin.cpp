#include "db/core/useradmin.h"

#include "db/core/catalogue.h"
#include "db/fb/errortext.h"
#include "db/fb/fbapi.h"

#include <QHash>
#include <QRegularExpression>

using dbroles::quoteIdentifier;
using dbroles::quoteLiteral;
using dbroles::Role;

namespace useradmin {

namespace {

bool latin1(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// One statement in a transaction of its own, committed at once.
void exec(fb::Connection* conn, const QString& sql, const QStringList& params = {})
{
    fb::Transaction tra(conn);
    tra.start();
    fb::Statement st(conn, &tra);
    st.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    st.unprepare();
    tra.commit();
}

void require(const QString& problem)
{
    if (!problem.isEmpty())
        throw fb::Error(problem);
}

void requireName(const QString& name)
{
    if (name.trimmed().isEmpty() || !latin1(name))
        throw fb::Error(QStringLiteral("Kein gültiger Benutzer gewählt."));
}

QString reservedNameText(const QString& name)
{
    return QStringLiteral("Der Benutzername „%1“ ist nicht zulässig: Er ist dem Datenbankserver vorbehalten "
                          "(PUBLIC, NONE, die Rollen des Programms und Namen, die mit RDB$, SEC$ oder MON$ beginnen).")
        .arg(name);
}

} // namespace

QList<User> listUsers(fb::Connection* conn)
{
    QHash<QString, Role> roles;
    for (const QStringList& r : catalogue::rows(conn,
                                     QStringLiteral("SELECT RDB$USER, RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES "
                                                    "WHERE RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8 AND RDB$RELATION_NAME IN (?, ?)"),
                                     {dbroles::roleName(Role::Pruefer), dbroles::roleName(Role::NurLesen)})) {
        const Role role = r.value(1) == dbroles::roleName(Role::Pruefer) ? Role::Pruefer : Role::NurLesen;
        if (roles.value(r.value(0), Role::None) != Role::Pruefer)
            roles.insert(r.value(0), role);
    }
    QList<User> out;
    for (const QStringList& r : catalogue::rows(conn, QStringLiteral("SELECT SEC$USER_NAME, SEC$FIRST_NAME, SEC$LAST_NAME FROM SEC$USERS "
                                                          "ORDER BY SEC$USER_NAME"))) {
        User u;
        u.name = r.value(0);
        u.firstName = r.value(1);
        u.lastName = r.value(2);
        u.role = roles.value(u.name, Role::None);
        out << u;
    }
    return out;
}

bool isReservedName(const QString& name)
{
    // A grant to PUBLIC is a grant to every login of the server; NONE is the name of no user.
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("PUBLIC") || n == QLatin1String("NONE") || n == dbroles::roleName(Role::Pruefer)
        || n == dbroles::roleName(Role::NurLesen))
        return true;
    for (const char* prefix : {"RDB$", "SEC$", "MON$"})
        if (n.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

QString checkNewUserName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (name.isEmpty())
        return QStringLiteral("Bitte einen Benutzernamen eingeben.");
    if (name.size() > 31)
        return QStringLiteral("Der Benutzername ist zu lang (höchstens 31 Zeichen).");
    if (!plain.match(name).hasMatch())
        return QStringLiteral("Der Benutzername „%1“ ist nicht zulässig: Er muss mit einem Buchstaben beginnen und darf nur "
                              "Buchstaben ohne Umlaute, Ziffern, „_“ und „$“ enthalten.")
            .arg(name);
    if (isReservedName(name))
        return reservedNameText(name);
    return QString();
}

QString checkPassword(const QString& password, const QString& repeated)
{
    if (password.isEmpty())
        return QStringLiteral("Bitte ein Kennwort eingeben.");
    if (password != repeated)
        return QStringLiteral("Die beiden Kennwörter stimmen nicht überein.");
    if (!latin1(password))
        return QStringLiteral("Das Kennwort enthält Zeichen, die der Datenbankserver nicht annimmt.");
    return QString();
}

QString checkPersonName(const QString& name, const QString& caption)
{
    if (name.size() > 32)
        return QStringLiteral("Der %1 ist zu lang (höchstens 32 Zeichen).").arg(caption);
    if (!latin1(name))
        return QStringLiteral("Der %1 enthält Zeichen, die der Datenbankserver nicht speichern kann.").arg(caption);
    return QString();
}

void createUser(fb::Connection* conn, const QString& name, const QString& firstName, const QString& lastName,
                const QString& password)
{
    require(checkNewUserName(name));
    require(checkPassword(password, password));
    require(checkPersonName(firstName, QStringLiteral("Vorname")));
    require(checkPersonName(lastName, QStringLiteral("Nachname")));
    // a plain name is stored upper case, as the server does for an unquoted one
    QString sql = QStringLiteral("CREATE USER %1 PASSWORD %2").arg(quoteIdentifier(name.toUpper()), quoteLiteral(password));
    if (!firstName.isEmpty())
        sql += QStringLiteral(" FIRSTNAME ") + quoteLiteral(firstName);
    if (!lastName.isEmpty())
        sql += QStringLiteral(" LASTNAME ") + quoteLiteral(lastName);
    // SYSDBA sees every user, the owner perhaps only himself: the server's refusal says the rest
    const QString exists = QStringLiteral("Den Benutzer „%1“ gibt es auf dem Datenbankserver schon. Bitte einen anderen "
                                          "Namen wählen.")
                               .arg(name.toUpper());
    if (!catalogue::rows(conn, QStringLiteral("SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {name.toUpper()}).isEmpty())
        throw fb::Error(exists);
    try {
        exec(conn, sql);
    } catch (const fb::Error& e) {
        if (fb::diagnose(e).cause == fb::Cause::DuplicateKey)
            throw fb::Error(exists);
        throw;
    }
}

void changePassword(fb::Connection* conn, const QString& name, const QString& password)
{
    requireName(name);
    require(checkPassword(password, password));
    exec(conn, QStringLiteral("ALTER USER %1 PASSWORD %2").arg(quoteIdentifier(name), quoteLiteral(password)));
}

void setRole(fb::Connection* conn, const QString& name, Role role)
{
    requireName(name);
    // such a name may have been made by hand; a role granted to it would reach others
    if (role != Role::None && isReservedName(name))
        throw fb::Error(reservedNameText(name));
    // A role is revoked in the name of whoever granted it.
    const QList<QStringList> granted = catalogue::rows(conn,
                                            QStringLiteral("SELECT RDB$RELATION_NAME, RDB$GRANTOR FROM RDB$USER_PRIVILEGES "
                                                           "WHERE RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8 AND RDB$USER = ? "
                                                           "AND RDB$RELATION_NAME IN (?, ?)"),
                                            {name, dbroles::roleName(Role::Pruefer), dbroles::roleName(Role::NurLesen)});
    for (const QStringList& g : granted) {
        if (role != Role::None && g.value(0) == dbroles::roleName(role) && granted.size() == 1)
            return; // already so
        exec(conn, QStringLiteral("REVOKE %1 FROM %2 GRANTED BY %3").arg(g.value(0), quoteIdentifier(name), quoteIdentifier(g.value(1))));
    }
    if (role != Role::None)
        exec(conn, QStringLiteral("GRANT %1 TO %2").arg(dbroles::roleName(role), quoteIdentifier(name)));
}

void dropUser(fb::Connection* conn, const QString& name)
{
    requireName(name);
    setRole(conn, name, Role::None);
    exec(conn, QStringLiteral("DROP USER %1").arg(quoteIdentifier(name)));
}

} // namespace useradmin
