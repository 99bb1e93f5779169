#pragma once
// Each test process runs in its own temporary HOME with its own XDG folders, so no
// test touches the user's settings or databases.
#include <QString>
#include <QStringList>

namespace testenv {

// Called by the test mains before the Qt application object exists.
void isolate();
// The process's scratch folder (removed at exit).
QString root();
// A fresh, not yet existing file path in the scratch folder.
QString freshPath(const QString& fileName);
// Clears all stored settings of the program.
void clearSettings();
// One part of a zip file (a workbook's sheet XML), read with unzip; empty if missing.
QString unzipEntry(const QString& zipFile, const QString& entry);

} // namespace testenv
