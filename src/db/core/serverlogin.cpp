#include "db/core/serverlogin.h"

#include "app/core/dialogs.h"
#include "app/core/passwordstore.h"
#include "app/core/settings.h"

#include <QHash>

namespace serverlogin {

namespace {

QHash<QString, QString>& session()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

// One settings key per server; the name is reduced to characters every settings format keeps.
QString userKey(const fb::DatabaseName& name)
{
    QString server = name.server().toLower();
    for (QChar& c : server)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')))
            c = QLatin1Char('_');
    return QStringLiteral("ServerUser_") + server;
}

std::optional<QString>& givenPassword()
{
    static std::optional<QString> password;
    return password;
}

} // namespace

void useGivenPassword(const std::optional<QString>& password)
{
    givenPassword() = password;
}

QString userFor(const TSettings& settings, const fb::DatabaseName& name)
{
    return settings.readString(userKey(name), settings.DbUser());
}

void rememberUser(TSettings& settings, const fb::DatabaseName& name, const QString& user)
{
    if (user != userFor(settings, name))
        settings.writeString(userKey(name), user);
}

QString passwordKey(const QString& user, const fb::DatabaseName& name)
{
    return user.toUpper() + QLatin1Char('@') + name.server().toLower();
}

std::optional<Login> loginFor(TSettings& settings, const fb::DatabaseName& name, QObject* parent, const QString& user)
{
    Login l;
    l.user = user.isEmpty() ? userFor(settings, name) : user;
    if (givenPassword()) {
        if (user.isEmpty() && !qEnvironmentVariableIsEmpty("ISC_USER"))
            l.user = qEnvironmentVariable("ISC_USER");
        l.password = *givenPassword();
        return l;
    }
    const QString key = passwordKey(l.user, name);
    if (const auto it = session().constFind(key); it != session().constEnd()) {
        l.password = *it;
        return l;
    }
    if (const std::optional<QString> stored = passwordStore().read(key)) {
        l.password = *stored;
        return l;
    }
    if (!qEnvironmentVariableIsEmpty("ISC_PASSWORD")) {
        // The client library's own variable: left to the library, never copied. Its
        // partner ISC_USER names the user it belongs to.
        if (user.isEmpty() && !qEnvironmentVariableIsEmpty("ISC_USER"))
            l.user = qEnvironmentVariable("ISC_USER");
        return l;
    }
    IDialogs::LoginRequest req;
    req.server = name.displayText();
    req.user = l.user;
    if (!dialogs().askLogin(parent, req))
        return std::nullopt;
    l.user = req.user.trimmed().isEmpty() ? l.user : req.user.trimmed();
    l.password = req.password;
    QString error;
    if (!keep(settings, name, l, req.remember, &error))
        dialogs().message(parent,
                          QStringLiteral("Das Kennwort konnte nicht gespeichert werden.\n") + error
                              + QStringLiteral("\nEs wird beim nächsten Programmstart wieder abgefragt."),
                          QStringLiteral("Kennwort"), IDialogs::Warning);
    return l;
}

bool keep(TSettings& settings, const fb::DatabaseName& name, const Login& login, bool remember, QString* error)
{
    rememberUser(settings, name, login.user);
    const QString key = passwordKey(login.user, name);
    session().insert(key, login.password);
    if (!remember) {
        passwordStore().remove(key);
        return true;
    }
    return passwordStore().write(key, login.password, error);
}

bool hasStoredPassword(const QString& user, const fb::DatabaseName& name)
{
    return passwordStore().read(passwordKey(user, name)).has_value();
}

void forgetStored(const QString& user, const fb::DatabaseName& name)
{
    const QString key = passwordKey(user, name);
    session().remove(key);
    passwordStore().remove(key);
}

void forgetForSession(const QString& user, const fb::DatabaseName& name)
{
    session().remove(passwordKey(user, name));
}

void clearSession()
{
    session().clear();
}

} // namespace serverlogin
