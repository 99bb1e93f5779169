#include "app/core/passwordstore.h"

namespace {

class NoPasswordStore : public IPasswordStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("Es ist kein sicherer Kennwortspeicher (Schlüsselbund) verfügbar.");
        return false;
    }
    void remove(const QString&) override {}
};

NoPasswordStore g_none;
IPasswordStore* g_store = nullptr;

} // namespace

IPasswordStore& passwordStore()
{
    return g_store ? *g_store : g_none;
}

void setPasswordStore(IPasswordStore* s)
{
    g_store = s;
}
