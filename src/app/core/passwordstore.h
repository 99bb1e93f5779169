#pragma once
// Where server passwords are kept when the user asks for it: the desktop's keyring, never
// the settings file. Tests install a store of their own.
#include <QString>
#include <optional>

class IPasswordStore {
public:
    virtual ~IPasswordStore() = default;
    // The stored password; nothing when none is stored or the keyring cannot be reached.
    virtual std::optional<QString> read(const QString& key) = 0;
    // False, with a German reason, when the password could not be kept safely.
    virtual bool write(const QString& key, const QString& password, QString* error) = 0;
    virtual void remove(const QString& key) = 0;
};

// The program's store. Never null: until the program installs the keyring, nothing is
// kept and every write is refused.
IPasswordStore& passwordStore();
// Installs s (not owned); nullptr restores the default.
void setPasswordStore(IPasswordStore* s);
