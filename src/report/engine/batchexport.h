#pragma once
// The command-line export of inspection reports as PDF documents, for offices that send
// many protocols: the same engine and layout as the report window, no window, no
// stored selection read and no setting written.
//
//   ohmvista --export-pdf FILE --inspection ID [--report all|passed|failed|inventory] [--database PATH]
//   ohmvista --export-pdf FILE --inspection ID --report labels [--label-format a4|roll]
//            [--label-items passed|all] [--label-start 1-24] [--database PATH]
#include "report/engine/reportengine.h"

#include <QString>
#include <QStringList>

class QTextStream;
class TfrmDM;

namespace report {

enum BatchExit {
    ExitOk = 0,
    ExitUsage = 2,
    ExitDatabase = 3,
    ExitInspection = 4,
    ExitLayout = 5,
    ExitFile = 6,
    ExitReport = 7,
    ExitNoLabels = 8, // --report labels: no test item to label
};

// True when the arguments (without the program name) ask for the batch export.
bool isBatchExport(const QStringList& args);
// Runs the export; messages go to `err` in German. Returns the exit code. Needs a
// QGuiApplication (any platform, offscreen is enough).
int runBatchExport(const QStringList& args, QTextStream& err);
// The usage text.
QString batchUsage();

// The rows of dsetReportGesamt for an inspection, `partSize` at a time, for
// ReportEngine::generatePdf(); the data set keeps its filter.
ReportEngine::RowParts reportRowParts(TfrmDM& dm, int inspection, int partSize = 250);

} // namespace report
