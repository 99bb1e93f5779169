#pragma once
// "Exportieren": asks where to, then writes the table as CSV or, for a name ending in
// .xlsx, as an Excel workbook. Failures are shown; nothing is reported on success.
#include "export/table.h"

#include <QString>

class QWidget;

// A name (an inspection's, an object's) as a proposed file name, never a path: the
// characters a file system or a path would read otherwise become "_".
QString fileNameOf(QString text);

// baseName: the proposed file name without ending; sheetName: the workbook's sheet.
void exportTableAs(QWidget* owner, const exporter::Table& table, const QString& baseName, const QString& sheetName);
