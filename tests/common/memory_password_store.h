#pragma once
// A keyring for tests: kept in memory, installed while it lives.
#include "app/core/passwordstore.h"

#include <QHash>

class MemoryPasswordStore : public IPasswordStore {
public:
    MemoryPasswordStore() { setPasswordStore(this); }
    ~MemoryPasswordStore() override { setPasswordStore(nullptr); }
    std::optional<QString> read(const QString& key) override
    {
        const auto it = entries.constFind(key);
        return it == entries.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    bool write(const QString& key, const QString& password, QString* error) override
    {
        if (refuse) {
            if (error)
                *error = QStringLiteral("kein Schlüsselbund");
            return false;
        }
        entries.insert(key, password);
        return true;
    }
    void remove(const QString& key) override { entries.remove(key); }

    QHash<QString, QString> entries;
    bool refuse = false;
};
