#include "ui/controls/exportcommand.h"

#include "app/core/dialogs.h"
#include "app/core/umisc.h"
#include "export/csvwriter.h"
#include "export/tables.h"

#include <QWidget>

void exportTableAs(QWidget* owner, const exporter::Table& table, const QString& baseName, const QString& sheetName)
{
    QString base = baseName;
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('*'), QLatin1Char('?'),
                          QLatin1Char('"'), QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('|')})
        base.replace(c, QLatin1Char('_'));
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Exportieren");
    req.filter = QStringLiteral("CSV-Dateien (*.csv);;Excel-Arbeitsmappen (*.xlsx)");
    req.defaultSuffix = QStringLiteral("csv");
    req.directory = getSpecialFolder(SpecialFolder::PersonalDocuments);
    req.proposedName = base.trimmed() + QStringLiteral(".csv");
    req.confirmOverwrite = true;
    const QString path = dialogs().saveFile(owner, req);
    if (path.isEmpty())
        return;
    try {
        exporter::writeTable(table, path, sheetName);
    } catch (const exporter::ExportError& e) {
        dialogs().message(owner, e.text(), QString(), IDialogs::Error);
    }
}
