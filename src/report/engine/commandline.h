#pragma once
// What the program is asked to do on its command line: open its window, print help or
// its version, or run an export without a window. Decided before any application object
// exists, so help, version and a wrong call need no display.
#include <QString>
#include <QStringList>

namespace report {

enum class CommandMode { Window, Help, Version, ExportPdf, ImportMeasurements, Unknown };

// "--option=value" as the two arguments "--option" "value"; everything else unchanged.
QStringList normalizedArgs(const QStringList& args);
// The mode for the arguments (without the program name). For Unknown, `offending` gets
// the first argument not understood. The toolkit's own window options (-style, -platform,
// -session …) are left to the window.
CommandMode commandMode(const QStringList& args, QString* offending = nullptr);
// --help: what the program does on its command line, with every form and exit code.
QString helpText();
// --version
QString versionText();

} // namespace report
