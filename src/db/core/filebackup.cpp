#include "db/core/filebackup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace filebackup {

namespace {

constexpr qint64 kChunk = 1 << 20;

Result fail(const QString& target, const QString& reason)
{
    return {false, QStringLiteral("Die Sicherung nach \"%1\" ist fehlgeschlagen.\n%2")
                       .arg(QDir::toNativeSeparators(target), reason)};
}

QString writeReason(int err, const QString& detail)
{
    switch (err) {
#ifdef Q_OS_UNIX
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Keine Berechtigung, im Zielordner zu schreiben.");
#endif
    default:
        break;
    }
    return QStringLiteral("Die Datei konnte nicht geschrieben werden: ") + detail;
}

} // namespace

bool isLocked(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        locked = (errno == EWOULDBLOCK);
    else
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
#else
    QFile f(path);
    return QFileInfo::exists(path) && !f.open(QIODevice::ReadWrite);
#endif
}

QString backupName(const QDateTime& stamp, const QString& databasePath)
{
    QString name = databasePath;
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QDir::separator()));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return stamp.toString(QStringLiteral("yyyyMMdd_HHmm_")) + name;
}

Result copyFile(const QString& source, const QString& target, const Progress& progress)
{
    const QFileInfo targetInfo(target);
    if (target.trimmed().isEmpty() || targetInfo.fileName().isEmpty())
        return fail(target, QStringLiteral("Es ist kein Dateiname angegeben."));
    const QFileInfo sourceInfo(source);
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath())
        return fail(target, QStringLiteral("Das Ziel ist die Datenbankdatei selbst."));
    const QDir folder = targetInfo.absoluteDir();
    if (!folder.exists())
        return fail(target, QStringLiteral("Der Zielordner existiert nicht: ")
                                + QDir::toNativeSeparators(folder.absolutePath()));
    if (targetInfo.isDir())
        return fail(target, QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner."));
    if (isLocked(target))
        return fail(target, QStringLiteral("Die Zieldatei wird von einem anderen Programm verwendet."));

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(target, QStringLiteral("Die Datenbankdatei \"%1\" kann nicht gelesen werden: %2")
                                .arg(QDir::toNativeSeparators(source), in.errorString()));

    // The temporary file lives beside the target, so the final rename cannot cross devices.
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS || !QFileInfo(folder.absolutePath()).isWritable())
            return fail(target, QStringLiteral("Keine Berechtigung, im Zielordner zu schreiben."));
        return fail(target, writeReason(err, out.errorString()));
    }

    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray buf;
    buf.resize(kChunk);
    for (;;) {
        const qint64 n = in.read(buf.data(), kChunk);
        if (n < 0) {
            out.cancelWriting();
            return fail(target, QStringLiteral("Die Datenbankdatei konnte nicht gelesen werden: ") + in.errorString());
        }
        if (n == 0)
            break;
        errno = 0;
        if (out.write(buf.constData(), n) != n) {
            const int err = errno;
            const QString detail = out.errorString();
            out.cancelWriting();
            return fail(target, writeReason(err, detail));
        }
        done += n;
        if (progress)
            progress(done, total);
    }
    if (done != total) {
        out.cancelWriting();
        return fail(target, QStringLiteral("Die Datenbankdatei wurde während des Kopierens verändert."));
    }
    // Flushes to disk, then renames over the final name.
    errno = 0;
    if (!out.commit()) {
        const int err = errno;
        return fail(target, writeReason(err, out.errorString()));
    }
    if (progress && total == 0)
        progress(0, 0);
    return {true, {}};
}

} // namespace filebackup
