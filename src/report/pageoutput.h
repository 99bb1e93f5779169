#pragma once
// Printing and saving generated pages from a window, through the dialog seam.
#include "report/engine/reportengine.h"

#include <QString>

class QWidget;

namespace report {

// The print dialog for pages 1 to lastPage, then the chosen range and copies to the chosen
// printer or file, on the whole sheet with the pages' own layout. `failure` begins the
// German message shown when the printer is not ready ("Der Bericht konnte nicht gedruckt werden").
void printWithDialog(QWidget* owner, const PageStream& pages, int lastPage, const QString& failure);
// Asks for a PDF file (proposedName in folder, asking before replacing one) and writes the
// pages there; a failure gets its German message.
void savePdfWithDialog(QWidget* owner, const PageStream& pages, const QString& folder, const QString& proposedName);

} // namespace report
