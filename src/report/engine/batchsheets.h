#pragma once
// The spreadsheet exports on the command line, for offices that automate: the same tables
// and file writers as the two "Exportieren" commands, no window, no setting written.
//
//   ohmvista --export-items FILE --object ID [--database PATH]
//   ohmvista --export-results FILE --inspection ID [--report all|passed|failed] [--database PATH]
//
// CSV or xlsx by the file's ending; the exit codes are the PDF export's.
#include <QString>
#include <QStringList>

class QTextStream;

namespace report {

// True when the arguments (without the program name) ask for one of the two exports.
bool isBatchSheetExport(const QStringList& args);
// Runs the export; messages go to `err` in German. Returns the exit code. Needs a
// QCoreApplication.
int runBatchSheetExport(const QStringList& args, QTextStream& err);
QString batchSheetUsage();

} // namespace report
