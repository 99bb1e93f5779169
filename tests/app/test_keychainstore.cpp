#include "app/gui/keychainstore.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

// A desktop without a keyring service (here: no session bus at all) is told so in German,
// not with the library's "Unknown error".
TEST(KeychainStore, WithoutAKeyringServiceSaysSoInGerman)
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY"); // no bus started on the fly either
    KeychainPasswordStore store;
    QString error;
    EXPECT_FALSE(store.write(QStringLiteral("PRUEFER@server"), QStringLiteral("geheim"), &error));
    EXPECT_EQ(error, QStringLiteral("Auf diesem Rechner ist kein Schlüsselbund verfügbar (es läuft kein Dienst wie "
                                    "GNOME-Schlüsselbund oder KWallet). Das Programm behält das Kennwort, bis es beendet wird."));
    EXPECT_FALSE(store.read(QStringLiteral("PRUEFER@server")).has_value());
}

} // namespace
