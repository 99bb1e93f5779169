#pragma once
// A nearly full disk: a small tmpfs mounted on a fresh folder, for as long as the object
// lives. Mounting needs the right to mount (root in a container); without it `mounted()`
// is false and the caller falls back to FileSizeLimit.
#include <QDir>
#include <QString>
#include <sys/mount.h>

class SmallDisk {
public:
    SmallDisk(const QString& folder, int kilobytes) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    bool m_mounted = false;
};
