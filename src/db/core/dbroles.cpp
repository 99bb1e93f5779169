#include "db/core/dbroles.h"

#include "db/core/catalogue.h"
#include "db/fb/fbapi.h"

#include <QSet>

namespace dbroles {

namespace {

const QString kSysdba = QStringLiteral("SYSDBA");

} // namespace

QString roleName(Role r)
{
    switch (r) {
    case Role::Pruefer:
        return QStringLiteral("OHMVISTA_PRUEFER");
    case Role::NurLesen:
        return QStringLiteral("OHMVISTA_NURLESEN");
    case Role::None:
        break;
    }
    return QString();
}

QString roleCaption(Role r)
{
    switch (r) {
    case Role::Pruefer:
        return QStringLiteral("Prüfer");
    case Role::NurLesen:
        return QStringLiteral("Nur lesen");
    case Role::None:
        break;
    }
    return QStringLiteral("keine");
}

Access currentAccess(fb::Connection* conn)
{
    const QList<QStringList> r = catalogue::rows(conn, QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE, MON$OWNER FROM MON$DATABASE"));
    Access a;
    if (r.isEmpty())
        return a;
    a.user = r.first().value(0);
    a.owner = r.first().value(2);
    const QString role = r.first().value(1);
    if (role == roleName(Role::Pruefer))
        a.role = Role::Pruefer;
    else if (role == roleName(Role::NurLesen))
        a.role = Role::NurLesen;
    a.admin = a.user == a.owner || a.user == kSysdba || role == QLatin1String("RDB$ADMIN");
    return a;
}

Role grantedRole(fb::Connection* conn, const QString& user)
{
    const QList<QStringList> r = catalogue::rows(conn,
                                      QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES WHERE RDB$PRIVILEGE = 'M' "
                                                     "AND RDB$USER_TYPE = 8 AND RDB$USER = ?"),
                                      {user});
    Role found = Role::None;
    for (const QStringList& row : r) {
        if (row.value(0) == roleName(Role::Pruefer))
            return Role::Pruefer;
        if (row.value(0) == roleName(Role::NurLesen))
            found = Role::NurLesen;
    }
    return found;
}

QString loginFullName(fb::Connection* conn)
{
    try {
        const QList<QStringList> r = catalogue::rows(conn, QStringLiteral("SELECT SEC$FIRST_NAME, SEC$LAST_NAME FROM SEC$USERS "
                                                               "WHERE SEC$USER_NAME = CURRENT_USER"));
        if (r.isEmpty())
            return QString();
        QStringList parts;
        for (const QString& p : r.first())
            if (!p.isEmpty())
                parts << p;
        return parts.join(QLatin1Char(' '));
    } catch (const fb::Error&) {
        // a security database of another kind: the name is only a convenience
        return QString();
    }
}

QStringList missingGrants(fb::Connection* conn)
{
    const QString rw = roleName(Role::Pruefer), ro = roleName(Role::NurLesen);
    QSet<QString> roles;
    for (const QStringList& r : catalogue::rows(conn, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES")))
        roles << r.value(0);
    QSet<QString> have; // "role|object|privilege"
    for (const QStringList& r : catalogue::rows(conn,
                                     QStringLiteral("SELECT RDB$USER, RDB$RELATION_NAME, RDB$PRIVILEGE FROM RDB$USER_PRIVILEGES "
                                                    "WHERE RDB$USER_TYPE = 13 AND RDB$USER IN (?, ?)"),
                                     {rw, ro}))
        have << r.join(QLatin1Char('|'));

    QStringList out;
    for (const QString& role : {rw, ro})
        if (!roles.contains(role))
            out << QStringLiteral("CREATE ROLE %1").arg(role);

    struct Want {
        QString role;
        QString privilege; // catalogue letter
        QString word;      // in the GRANT statement
    };
    const auto grant = [&](const QString& object, const QString& kind, const QList<Want>& wants) {
        for (const QString& role : {rw, ro}) {
            QStringList words;
            for (const Want& w : wants)
                if (w.role == role && !have.contains(role + QLatin1Char('|') + object + QLatin1Char('|') + w.privilege))
                    words << w.word;
            if (!words.isEmpty())
                out << QStringLiteral("GRANT %1 ON %2 %3 TO ROLE %4").arg(words.join(QStringLiteral(", ")), kind, quoteIdentifier(object), role);
        }
    };
    const QList<Want> table{{rw, QStringLiteral("S"), QStringLiteral("SELECT")},
                            {rw, QStringLiteral("I"), QStringLiteral("INSERT")},
                            {rw, QStringLiteral("U"), QStringLiteral("UPDATE")},
                            {rw, QStringLiteral("D"), QStringLiteral("DELETE")},
                            {ro, QStringLiteral("S"), QStringLiteral("SELECT")}};
    const QList<Want> view{{rw, QStringLiteral("S"), QStringLiteral("SELECT")}, {ro, QStringLiteral("S"), QStringLiteral("SELECT")}};
    for (const QStringList& r : catalogue::rows(conn, QStringLiteral("SELECT RDB$RELATION_NAME, IIF(RDB$VIEW_BLR IS NULL, 0, 1) FROM RDB$RELATIONS "
                                                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$RELATION_NAME")))
        grant(r.value(0), QStringLiteral("TABLE"), r.value(1) == QLatin1String("1") ? view : table);
    const QList<Want> sequence{{rw, QStringLiteral("G"), QStringLiteral("USAGE")}};
    for (const QStringList& r : catalogue::rows(conn, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$GENERATOR_NAME")))
        grant(r.value(0), QStringLiteral("SEQUENCE"), sequence);
    return out;
}

QString noRoleText(const QString& user, const QString& owner)
{
    QString who = QStringLiteral("der Administrator des Datenbankservers (SYSDBA)");
    if (!owner.isEmpty() && owner != kSysdba)
        who = QStringLiteral("der Eigentümer der Datenbank („%1“) oder ").arg(owner) + who;
    return QStringLiteral("Der Benutzer „%1“ hat kein Recht, diese Datenbank zu lesen.\n"
                          "Ihm fehlt die Rolle „%2“ (Lesen und Ändern) oder „%3“ (nur Lesen) dieser Datenbank.\n"
                          "Die Rolle kann %4 unter „Datenbank“ > „Benutzer verwalten...“ vergeben.")
        .arg(user, roleCaption(Role::Pruefer), roleCaption(Role::NurLesen), who);
}

QString readOnlyText(const QString& user)
{
    return QStringLiteral("Der Benutzer „%1“ darf in dieser Datenbank nur lesen (Rolle „%2“). Ändern darf nur ein Benutzer "
                          "mit der Rolle „%3“.")
        .arg(user, roleCaption(Role::NurLesen), roleCaption(Role::Pruefer));
}

QString quoteIdentifier(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString quoteLiteral(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace dbroles
