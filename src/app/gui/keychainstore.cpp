#include "app/gui/keychainstore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Ohmvista");

// The keyring answers asynchronously; the callers need the answer now.
void runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    // Never the unencrypted fallback file of the library.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

std::optional<QString> KeychainPasswordStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    runJob(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainPasswordStore::write(const QString& key, const QString& password, QString* error)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(password);
    runJob(job);
    if (job.error() == QKeychain::NoError)
        return true;
    if (error) {
        // Without a keyring service the library says only "Unknown error" (OtherError).
        switch (job.error()) {
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            *error = QStringLiteral("Der Schlüsselbund hat das Speichern abgelehnt (er blieb gesperrt oder die Freigabe wurde abgebrochen).");
            break;
        default:
            *error = QStringLiteral("Auf diesem Rechner ist kein Schlüsselbund verfügbar (es läuft kein Dienst wie "
                                    "GNOME-Schlüsselbund oder KWallet). Das Programm behält das Kennwort, bis es beendet wird.");
            break;
        }
    }
    return false;
}

void KeychainPasswordStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    runJob(job);
}
