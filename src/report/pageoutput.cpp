#include "report/pageoutput.h"

#include "app/core/dialogs.h"

#include <QPrinter>
#include <QWidget>
#include <algorithm>

namespace report {

void printWithDialog(QWidget* owner, const PageStream& pages, int lastPage, const QString& failure)
{
    IDialogs::PrintRequest req;
    req.fromPage = 1;
    req.toPage = lastPage;
    req.minPage = 1;
    req.maxPage = 9999;
    if (!dialogs().print(owner, req))
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!req.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(req.outputFile);
    } else if (!req.printerName.isEmpty()) {
        printer.setPrinterName(req.printerName);
    }
    printer.setDocName(pages.title);
    // the pages carry their own margins (labels go to the edge of the sheet)
    printer.setFullPage(true);
    printer.setPageLayout(pages.pageLayout());
    int copies = std::max(1, req.copies);
    if (printer.supportsMultipleCopies()) {
        printer.setCopyCount(copies);
        copies = 1;
    }
    if (!renderPages(printer, pages, req.fromPage, req.toPage, copies))
        dialogs().message(owner, QStringLiteral("%1: Der Drucker „%2“ ist nicht bereit.")
                                     .arg(failure, req.outputFile.isEmpty() ? printer.printerName() : req.outputFile),
                          QString(), IDialogs::Error);
}

void savePdfWithDialog(QWidget* owner, const PageStream& pages, const QString& folder, const QString& proposedName)
{
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Sichern als PDF-Dokument");
    req.filter = QStringLiteral("PDF-Dokumente (*.pdf)");
    req.defaultSuffix = QStringLiteral("pdf");
    req.directory = folder;
    req.proposedName = proposedName;
    req.confirmOverwrite = true;
    const QString path = dialogs().saveFile(owner, req);
    if (path.isEmpty())
        return;
    try {
        savePdf(pages, path);
    } catch (const ReportError& e) {
        dialogs().message(owner, e.text(), QString(), IDialogs::Error);
    }
}

} // namespace report
