#include "db/core/dbroles.h"

#include "db/core/catalogue.h"
#include "db/fb/fbapi.h"

#include <QHash>
#include <QSet>
#include <utility>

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

const QList<ObjectRights>& programRights()
{
    // What the program does with each table as the inspector: the limits and protection
    // classes that decide every verdict are only read, the contractor row is never deleted,
    // a sequence is used only where a window or an import makes a new record with it.
    static const QList<ObjectRights> rights{
        {QStringLiteral("AUFTRAGNEHMER"), false, QStringLiteral("SIU"), QStringLiteral("S")},
        {QStringLiteral("KUNDEN"), false, QStringLiteral("SIUD"), QStringLiteral("S")},
        {QStringLiteral("OBJEKTE"), false, QStringLiteral("SIUD"), QStringLiteral("S")},
        {QStringLiteral("PRUEFUNGEN"), false, QStringLiteral("SIUD"), QStringLiteral("S")},
        {QStringLiteral("PRUEFLINGE"), false, QStringLiteral("SIUD"), QStringLiteral("S")},
        {QStringLiteral("PRUEFSCHRITTE"), false, QStringLiteral("SIUD"), QStringLiteral("S")},
        {QStringLiteral("GRENZWERTE"), false, QStringLiteral("S"), QStringLiteral("S")},
        {QStringLiteral("SCHUTZKLASSEN"), false, QStringLiteral("S"), QStringLiteral("S")},
        {QStringLiteral("SETTINGS"), false, QStringLiteral("SIUD"), QStringLiteral("S")},
        {QStringLiteral("PRUEFPROTOKOLL"), false, QStringLiteral("S"), QStringLiteral("S")},
        {QStringLiteral("SEQ_AUFTRAGNEHMER"), true, QStringLiteral("G"), QString()},
        {QStringLiteral("SEQ_KUNDEN"), true, QStringLiteral("G"), QString()},
        {QStringLiteral("SEQ_OBJEKTE"), true, QStringLiteral("G"), QString()},
        {QStringLiteral("SEQ_PRUEFUNGEN"), true, QStringLiteral("G"), QString()},
        {QStringLiteral("SEQ_PRUEFLINGE"), true, QStringLiteral("G"), QString()},
    };
    return rights;
}

QStringList missingGrants(fb::Connection* conn)
{
    const QString rw = roleName(Role::Pruefer), ro = roleName(Role::NurLesen);
    QSet<QString> roles;
    for (const QStringList& r : catalogue::rows(conn, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES")))
        roles << r.value(0);
    QStringList out;
    for (const QString& role : {rw, ro})
        if (!roles.contains(role))
            out << QStringLiteral("CREATE ROLE %1").arg(role);

    // the objects of this database, so a table of a later version is granted when it is there
    QHash<QString, bool> present; // name -> sequence
    for (const QStringList& r : catalogue::rows(conn, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        present.insert(r.value(0), false);
    for (const QStringList& r : catalogue::rows(conn, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        present.insert(r.value(0), true);

    QSet<QString> want; // "role|object|letter"
    for (const ObjectRights& o : programRights()) {
        if (!present.contains(o.object) || present.value(o.object) != o.sequence)
            continue;
        for (const QChar c : o.pruefer)
            want << rw + QLatin1Char('|') + o.object + QLatin1Char('|') + c;
        for (const QChar c : o.nurLesen)
            want << ro + QLatin1Char('|') + o.object + QLatin1Char('|') + c;
    }

    const auto word = [](const QString& letter) {
        static const QHash<QString, QString> words{{QStringLiteral("S"), QStringLiteral("SELECT")},
                                                   {QStringLiteral("I"), QStringLiteral("INSERT")},
                                                   {QStringLiteral("U"), QStringLiteral("UPDATE")},
                                                   {QStringLiteral("D"), QStringLiteral("DELETE")},
                                                   {QStringLiteral("R"), QStringLiteral("REFERENCES")},
                                                   {QStringLiteral("G"), QStringLiteral("USAGE")}};
        return words.value(letter);
    };
    // Rights beyond those (an earlier version granted everything, or someone by hand) go,
    // in the name of whoever granted them.
    QSet<QString> have;
    QSet<QString> revoked;
    for (const QStringList& r : catalogue::rows(conn,
                                     QStringLiteral("SELECT RDB$USER, RDB$RELATION_NAME, RDB$PRIVILEGE, RDB$GRANTOR, RDB$OBJECT_TYPE "
                                                    "FROM RDB$USER_PRIVILEGES WHERE RDB$USER_TYPE = 13 AND RDB$USER IN (?, ?) "
                                                    "ORDER BY RDB$USER, RDB$RELATION_NAME, RDB$PRIVILEGE"),
                                     {rw, ro})) {
        const QString key = r.value(0) + QLatin1Char('|') + r.value(1) + QLatin1Char('|') + r.value(2);
        if (want.contains(key)) {
            have << key;
            continue;
        }
        const QString kind = r.value(4) == QLatin1String("14") ? QStringLiteral("SEQUENCE")
            : r.value(4) == QLatin1String("0")                 ? QStringLiteral("TABLE")
                                                               : QString();
        const QString what = word(r.value(2));
        if (kind.isEmpty() || what.isEmpty() || revoked.contains(key + QLatin1Char('|') + r.value(3)))
            continue;
        revoked << key + QLatin1Char('|') + r.value(3);
        out << QStringLiteral("REVOKE %1 ON %2 %3 FROM ROLE %4 GRANTED BY %5")
                   .arg(what, kind, quoteIdentifier(r.value(1)), r.value(0), quoteIdentifier(r.value(3)));
    }

    for (const ObjectRights& o : programRights()) {
        if (!present.contains(o.object) || present.value(o.object) != o.sequence)
            continue;
        for (const auto& [role, letters] : {std::pair{rw, o.pruefer}, std::pair{ro, o.nurLesen}}) {
            QStringList words;
            for (const QChar c : letters)
                if (!have.contains(role + QLatin1Char('|') + o.object + QLatin1Char('|') + c))
                    words << word(QString(c));
            if (!words.isEmpty())
                out << QStringLiteral("GRANT %1 ON %2 %3 TO ROLE %4")
                           .arg(words.join(QStringLiteral(", ")), o.sequence ? QStringLiteral("SEQUENCE") : QStringLiteral("TABLE"),
                                quoteIdentifier(o.object), role);
        }
    }
    return out;
}

QStringList publicRoleGrants(fb::Connection* conn)
{
    QStringList out;
    for (const QStringList& r : catalogue::rows(conn,
                                     QStringLiteral("SELECT RDB$RELATION_NAME, RDB$USER, RDB$GRANTOR FROM RDB$USER_PRIVILEGES "
                                                    "WHERE RDB$PRIVILEGE = 'M' AND RDB$USER IN ('PUBLIC', 'NONE') "
                                                    "AND RDB$RELATION_NAME IN (?, ?)"),
                                     {roleName(Role::Pruefer), roleName(Role::NurLesen)}))
        out << QStringLiteral("REVOKE %1 FROM %2 GRANTED BY %3").arg(r.value(0), r.value(1), quoteIdentifier(r.value(2)));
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
