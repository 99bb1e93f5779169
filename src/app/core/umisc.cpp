#include "app/core/umisc.h"

#include "version.h"

#include <clocale>
#include <QDir>
#include <QStandardPaths>

QString getSpecialFolder(SpecialFolder folder)
{
    QString path;
    switch (folder) {
    case SpecialFolder::CommonDocuments:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case SpecialFolder::PersonalDocuments:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    }
    return path;
}

QString getFileVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(OHMVISTA_VERSION_MAJOR)
        .arg(OHMVISTA_VERSION_MINOR)
        .arg(OHMVISTA_VERSION_PATCH)
        .arg(OHMVISTA_VERSION_TWEAK);
}

void keepCNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}
