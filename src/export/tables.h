#pragma once
// What the two "Exportieren" commands write: the test items of an object (as the import
// reads them back) and the results of an inspection.
#include "export/table.h"

class TfrmDM;
namespace ds {
class DataSet;
}

namespace exporter {

// The test items of the object in number order, with their last and next test date.
Table prueflingeTable(TfrmDM& dm, int objektId);
// The rows of an inspection's report data set as it stands (its result filter applies):
// item, dates, the measured values with their units, and the verdict.
Table ergebnisTable(TfrmDM& dm, ds::DataSet& reportRows);

// A file written as a workbook when its name ends in .xlsx, otherwise as CSV.
void writeTable(const Table& table, const QString& path, const QString& sheetName);

} // namespace exporter
