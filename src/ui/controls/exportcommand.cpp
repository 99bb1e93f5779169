#include "ui/controls/exportcommand.h"

#include "app/core/dialogs.h"
#include "app/core/umisc.h"
#include "export/csvwriter.h"
#include "export/tables.h"

#include <QWidget>

QString fileNameOf(QString text)
{
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('*'), QLatin1Char('?'),
                          QLatin1Char('"'), QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('|')})
        text.replace(c, QLatin1Char('_'));
    return text.trimmed();
}

void exportTableAs(QWidget* owner, const exporter::Table& table, const QString& baseName, const QString& sheetName)
{
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Exportieren");
    req.filter = QStringLiteral("CSV-Dateien (*.csv);;Excel-Arbeitsmappen (*.xlsx)");
    req.defaultSuffix = QStringLiteral("csv");
    req.directory = getSpecialFolder(SpecialFolder::PersonalDocuments);
    req.proposedName = fileNameOf(baseName) + QStringLiteral(".csv");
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
