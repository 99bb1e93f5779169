#pragma once
// An Excel workbook (.xlsx) of one table: a bold header row that stays in view, numbers as
// numbers, dates as dates in dd.mm.yyyy, columns wide enough for their content.
#include "export/table.h"

#include <QString>

namespace exporter {

// Writes the table as the only sheet `sheetName`; the file appears complete or not at all.
// ExportError (csvwriter.h) with a German text on failure.
void writeWorkbook(const Table& table, const QString& path, const QString& sheetName);

} // namespace exporter
