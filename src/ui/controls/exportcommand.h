#pragma once
// "Exportieren": asks where to, then writes the table as CSV or, for a name ending in
// .xlsx, as an Excel workbook. Failures are shown; nothing is reported on success.
#include "export/table.h"

#include <QString>

class QWidget;

// baseName: the proposed file name without ending; sheetName: the workbook's sheet.
void exportTableAs(QWidget* owner, const exporter::Table& table, const QString& baseName, const QString& sheetName);
