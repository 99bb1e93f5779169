#include "app/gui/helpfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString findHelpFile(const QString& executableDir)
{
    const QString page = QStringLiteral("hilfe/index.html");
    const QDir exeDir(executableDir);
    for (const QString& candidate : {exeDir.filePath(page), exeDir.filePath(QStringLiteral("../share/ohmvista/") + page)})
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("ohmvista/") + page);
}
