#pragma once
// The command-line import of a test instrument's measurements, for offices that automate:
//
//   ohmvista --import-measurements FILE --inspection ID [--profile NAME]
//            [--match number|code|serial] [--dry-run] [--skip-faulty] [--database PATH]
//
// Any faulty row: nothing written (unless --skip-faulty), every fault on standard error
// with row, column and reason, exit code 9. The other exit codes are the export's.
#include <QString>
#include <QStringList>

class QTextStream;

namespace report {

// Faulty rows in the file (nothing written without --skip-faulty).
constexpr int ExitFaultyRows = 9;

// True when the arguments (without the program name) ask for the import.
bool isBatchImport(const QStringList& args);
// Runs the import; faults and messages go to `err`, the result to `out`, in German.
// Returns the exit code. Needs a QCoreApplication.
int runBatchImport(const QStringList& args, QTextStream& out, QTextStream& err);
QString batchImportUsage();

} // namespace report
