#include "app/core/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Large enough that a PDF written in small pieces costs few system calls.
constexpr qsizetype kBufferSize = 1 << 20;

QString shownFolder(const QFileInfo& info)
{
    return QDir::toNativeSeparators(info.absolutePath());
}

} // namespace

SafeFile::SafeFile(const QString& path) : m_path(path) {}

SafeFile::~SafeFile()
{
    cancel();
}

QString SafeFile::targetProblem(const QString& path)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || info.fileName().isEmpty())
        return QStringLiteral("Es ist kein Dateiname angegeben.");
    if (!info.absoluteDir().exists())
        return QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(shownFolder(info));
    if (!info.exists())
        return QString();
    if (info.isDir())
        return QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner.");
    // A device or pipe would be replaced by a regular file, or written into.
    if (!info.isFile())
        return QStringLiteral("„%1“ ist keine gewöhnliche Datei (etwa ein Gerät oder eine Pipe) und wird nicht überschrieben.")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    // Without any write permission the file is read-only even for an administrator.
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & writeBits))
        return QStringLiteral("Die vorhandene Datei ist schreibgeschützt.");
    return QString();
}

QString SafeFile::writeReason(int err, const QString& detail)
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
    case EIO:
        return QStringLiteral("Der Datenträger meldet einen Schreibfehler.");
#endif
    default:
        break;
    }
    if (detail.isEmpty())
        return QStringLiteral("Die Datei konnte nicht geschrieben werden.");
    return QStringLiteral("Die Datei konnte nicht geschrieben werden (%1).").arg(detail);
}

bool SafeFile::fail(const QString& reason)
{
    if (m_reason.isEmpty())
        m_reason = reason;
    setErrorString(m_reason);
    return false;
}

bool SafeFile::open(OpenMode)
{
    m_reason.clear();
    m_written = 0;
    m_buffer.clear();
    const QString problem = targetProblem(m_path);
    if (!problem.isEmpty())
        return fail(problem);
    const QFileInfo info(m_path);
    m_file = std::make_unique<QSaveFile>(info.absoluteFilePath());
    // Never write straight into the target: it would be half-written on a failure.
    m_file->setDirectWriteFallback(false);
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int err = errno;
        m_file.reset();
        if (err == EACCES || err == EPERM || !QFileInfo(info.absolutePath()).isWritable())
            return fail(QStringLiteral("Keine Berechtigung, im Ordner „%1“ zu schreiben.").arg(shownFolder(info)));
        return fail(writeReason(err));
    }
    m_buffer.reserve(kBufferSize);
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeFile::writeData(const char* data, qint64 len)
{
    if (!m_file || !m_reason.isEmpty())
        return -1;
    m_buffer.append(data, qsizetype(len));
    m_written += len;
    if (m_buffer.size() >= kBufferSize && !flushBuffer())
        return -1;
    return len;
}

bool SafeFile::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    errno = 0;
    const qint64 n = m_file->write(m_buffer);
    int err = errno;
    const qsizetype size = m_buffer.size();
    m_buffer.clear();
    if (n == size)
        return true;
    if (err == 0 && QStorageInfo(QFileInfo(m_file->fileName()).absolutePath()).bytesAvailable() == 0)
        err = ENOSPC;
    return fail(writeReason(err));
}

bool SafeFile::commit()
{
    if (!m_file) {
        fail(QStringLiteral("Die Datei ist nicht zum Schreiben geöffnet."));
        return false;
    }
    bool ok = m_reason.isEmpty() && flushBuffer();
    if (ok && m_file->error() != QFileDevice::NoError)
        ok = fail(writeReason(0));
#ifdef Q_OS_UNIX
    // The size on the disk proves that no write was lost; fsync reports space that a file
    // system hands out only when it writes (delayed allocation, network file systems).
    if (ok) {
        struct stat st {};
        if (::fstat(m_file->handle(), &st) != 0 || st.st_size != m_written)
            ok = fail(QStringLiteral("Die Datei wurde nicht vollständig geschrieben."));
    }
    if (ok && ::fsync(m_file->handle()) != 0 && errno != EINVAL)
        ok = fail(writeReason(errno));
#endif
    if (ok) {
        errno = 0;
        if (!m_file->commit())
            ok = fail(writeReason(errno));
    }
    if (!ok)
        m_file->cancelWriting();
    m_file.reset();
    m_buffer.clear();
    QIODevice::close();
    return ok;
}

void SafeFile::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}
