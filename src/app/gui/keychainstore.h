#pragma once
// Server passwords in the desktop's keyring (Secret Service, KWallet; the Windows
// credential store), never in the settings file.
#include "app/core/passwordstore.h"

class KeychainPasswordStore : public IPasswordStore {
public:
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& password, QString* error) override;
    void remove(const QString& key) override;
};
