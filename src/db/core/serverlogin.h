#pragma once
// User name and password for a database server. The user name lives in the settings, one
// per server (a local file is always opened with the embedded database's own user, DBUser);
// the password is kept for this run in memory, in the keyring when the user
// ticked "Kennwort speichern", or comes from ISC_PASSWORD, or is asked for.
#include "db/fb/connstring.h"

#include <QString>
#include <optional>

class QObject;
class TSettings;

namespace serverlogin {

struct Login {
    QString user;
    QString password;
};

// Key of the password in the keyring: user and server, not the database path.
QString passwordKey(const QString& user, const fb::DatabaseName& name);

// The user last logged in on this server; before any login there, the embedded database's.
QString userFor(const TSettings& settings, const fb::DatabaseName& name);
void rememberUser(TSettings& settings, const fb::DatabaseName& name, const QString& user);

// The login for a server name; asks (through the dialog seam) when no password is known.
// Nothing when the user cancels.
// user: the one to log in as; empty means the one last used on that server.
std::optional<Login> loginFor(TSettings& settings, const fb::DatabaseName& name, QObject* parent,
                              const QString& user = QString());

// Remembers the login the user typed: the user name for this server, the password for
// this run, and in the keyring when remember is set (else any stored one is removed).
// False with a German reason when the keyring refused it (the password is then still
// kept for this run).
bool keep(TSettings& settings, const fb::DatabaseName& name, const Login& login, bool remember, QString* error);

// Whether a password for this user and server is stored in the keyring.
bool hasStoredPassword(const QString& user, const fb::DatabaseName& name);

// Removes the password from the keyring (and from this run).
void forgetStored(const QString& user, const fb::DatabaseName& name);
// Drops the password kept for this run (after the server refused it).
void forgetForSession(const QString& user, const fb::DatabaseName& name);
// A password given on the command line: used by loginFor before the keyring and the
// environment, with ISC_USER's or the stored user name. Nothing: none given.
void useGivenPassword(const std::optional<QString>& password);

// Drops everything kept for this run (tests).
void clearSession();

} // namespace serverlogin
