#include "db/core/filebackup.h"

#include "app/core/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

} // namespace

bool isLocked(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    if (const QString problem = SafeFile::targetProblem(target); !problem.isEmpty())
        return fail(target, problem);
    if (isLocked(target))
        return fail(target, QStringLiteral("Die Zieldatei wird von einem anderen Programm verwendet."));

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(target, QStringLiteral("Die Datenbankdatei \"%1\" kann nicht gelesen werden: %2")
                                .arg(QDir::toNativeSeparators(source), in.errorString()));

    // The temporary file lives beside the target, so the final rename cannot cross devices.
    SafeFile out(target);
    if (!out.open())
        return fail(target, out.reason());

    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray buf;
    buf.resize(kChunk);
    for (;;) {
        const qint64 n = in.read(buf.data(), kChunk);
        if (n < 0) {
            out.cancel();
            return fail(target, QStringLiteral("Die Datenbankdatei konnte nicht gelesen werden: ") + in.errorString());
        }
        if (n == 0)
            break;
        if (out.write(buf.constData(), n) != n)
            return fail(target, out.reason());
        done += n;
        if (progress)
            progress(done, total);
    }
    if (done != total) {
        out.cancel();
        return fail(target, QStringLiteral("Die Datenbankdatei wurde während des Kopierens verändert."));
    }
    // Flushes to disk, then renames over the final name.
    if (!out.commit())
        return fail(target, out.reason());
    if (progress && total == 0)
        progress(0, 0);
    return {true, {}};
}

} // namespace filebackup
