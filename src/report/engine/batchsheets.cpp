#include "report/engine/batchsheets.h"

#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "db/fb/fbapi.h"
#include "export/csvwriter.h"
#include "export/tables.h"
#include "report/engine/batchexport.h"
#include "report/engine/batchsession.h"
#include "report/engine/commandline.h"
#include "report/engine/labels.h"

#include <QTextStream>
#include <exception>

namespace report {

namespace {

const QString kItems = QStringLiteral("--export-items");
const QString kResults = QStringLiteral("--export-results");

struct Options {
    bool items = false; // --export-items, else --export-results
    QString file;
    int id = 0; // the object or the inspection
    int mode = 0; // --report: 0 all, 1 passed, 2 failed (the report window's choices)
    QString database;
    LoginOptions login;
};

// Reads the options; an empty error means they are fine.
QString parse(const QStringList& args, Options& o)
{
    o.items = args.contains(kItems);
    const QString id = o.items ? QStringLiteral("--object") : QStringLiteral("--inspection");
    OptionReader reader;
    reader.value(o.items ? kItems : kResults, OptionReader::into(o.file))
        .value(id,
               [&o](const QString& v) {
                   if (!o.items)
                       return readInspectionId(v, o.id);
                   bool ok = false;
                   o.id = v.toInt(&ok);
                   return ok ? QString() : QStringLiteral("„%1“ ist keine Objektnummer.").arg(v);
               })
        .value(QStringLiteral("--database"), OptionReader::into(o.database));
    if (!o.items)
        reader.value(QStringLiteral("--report"), [&o](const QString& v) {
            const QStringList modes{QStringLiteral("all"), QStringLiteral("passed"), QStringLiteral("failed")};
            o.mode = int(modes.indexOf(v));
            return o.mode >= 0 ? QString() : QStringLiteral("Unbekannte Auswahl „%1“ (all, passed oder failed).").arg(v);
        });
    addLoginOptions(reader, o.login);
    const QString fault = reader.read(args);
    if (!fault.isEmpty())
        return fault;
    if (!reader.given(id))
        return o.items ? QStringLiteral("Das Objekt (--object) fehlt.") : QStringLiteral("Die Prüfung (--inspection) fehlt.");
    // a CSV file named .xls or .ods would open as garbage
    if (!o.file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) && !o.file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return QStringLiteral("Die Datei „%1“ muss auf .csv oder .xlsx enden.").arg(o.file);
    return QString();
}

QString objectName(TfrmDM& dm, int id)
{
    ds::Query q(&dm.Database, &dm.Transaction);
    q.setSQL(QStringLiteral("SELECT NAME FROM OBJEKTE WHERE ID = ?"));
    q.setParam(0, fb::Value(id));
    q.exec();
    return q.eof() ? QString() : q.value(0).toString().trimmed();
}

} // namespace

QString batchSheetUsage()
{
    return QStringLiteral("       ohmvista --export-items DATEI --object ID [--database PFAD]\n"
                          "       ohmvista --export-results DATEI --inspection ID [--report all|passed|failed] [--database PFAD]");
}

bool isBatchSheetExport(const QStringList& args)
{
    const QStringList normalized = normalizedArgs(args);
    return normalized.contains(kItems) || normalized.contains(kResults);
}

int runBatchSheetExport(const QStringList& rawArgs, QTextStream& err)
{
    const QStringList args = normalizedArgs(rawArgs);
    Options o;
    const QString usageError = parse(args, o);
    if (!usageError.isEmpty())
        return failWith(err, ExitUsage, usageError + QStringLiteral("\nAufruf: ") + batchSheetUsage().trimmed());

    BatchSession session;
    if (!session.connect(o.database, o.login, err))
        return ExitDatabase;
    TfrmDM& dm = session.dm();
    return runCatching(err, [&]() -> int {
        exporter::Table table;
        QString sheet;
        if (o.items) {
            if (!session.hasRecord(QStringLiteral("OBJEKTE"), o.id))
                return failWith(err, ExitInspection, QStringLiteral("Ein Objekt mit der ID %1 gibt es in der Datenbank nicht.").arg(o.id));
            sheet = objectName(dm, o.id);
            table = exporter::prueflingeTable(dm, o.id);
        } else {
            if (!session.hasRecord(QStringLiteral("PRUEFUNGEN"), o.id))
                return failWith(err, ExitInspection, QStringLiteral("Eine Prüfung mit der ID %1 gibt es in der Datenbank nicht.").arg(o.id));
            sheet = readInspectionName(dm, o.id);
            // the report window's rows for its choice of all, passed or failed items
            ds::DataSet& rows = *dm.dsetReportGesamt;
            rows.close();
            rows.tag = o.mode;
            rows.setFiltered(o.mode != 0);
            rows.setParam(0, fb::Value(o.id));
            dm.openGrenzwertDataSets();
            rows.open();
            table = exporter::ergebnisTable(dm, rows);
        }
        try {
            exporter::writeTable(table, o.file, sheet);
        } catch (const exporter::ExportError& e) {
            return failWith(err, ExitFile, e.text());
        }
        return ExitOk;
    });
}

} // namespace report
