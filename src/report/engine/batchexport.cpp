#include "report/engine/batchexport.h"

#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "data/reportconnections.h"
#include "report/engine/batchsession.h"
#include "report/engine/commandline.h"
#include "report/engine/labels.h"
#include "report/engine/reportengine.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <exception>
#include <vector>

namespace report {

namespace {

const QString kExport = QStringLiteral("--export-pdf");

struct Options {
    QString file;
    int inspection = 0;
    QString report = QStringLiteral("all");
    QString database;
    LoginOptions login;
    // --report labels
    LabelOptions labels;
    bool allLabels = false;
};

// Reads the options; an empty error means they are fine.
QString parse(const QStringList& args, Options& o)
{
    OptionReader reader;
    reader
        .value(kExport, OptionReader::into(o.file))
        .value(QStringLiteral("--inspection"), [&o](const QString& v) { return readInspectionId(v, o.inspection); })
        .value(QStringLiteral("--report"),
               [&o](const QString& v) {
                   if (!QStringList{QStringLiteral("all"), QStringLiteral("passed"), QStringLiteral("failed"), QStringLiteral("inventory"),
                                    QStringLiteral("labels")}
                            .contains(v))
                       return QStringLiteral("Unbekannter Bericht „%1“ (all, passed, failed, inventory oder labels).").arg(v);
                   o.report = v;
                   return QString();
               })
        .value(QStringLiteral("--database"), OptionReader::into(o.database))
        .value(QStringLiteral("--label-format"),
               [&o](const QString& v) {
                   if (v != QLatin1String("a4") && v != QLatin1String("roll"))
                       return QStringLiteral("Unbekanntes Etikettenformat „%1“ (a4 oder roll).").arg(v);
                   o.labels.format = v == QLatin1String("a4") ? LabelFormat::SheetA4 : LabelFormat::Roll62;
                   return QString();
               })
        .value(QStringLiteral("--label-items"),
               [&o](const QString& v) {
                   if (v != QLatin1String("passed") && v != QLatin1String("all"))
                       return QStringLiteral("Unbekannte Auswahl „%1“ (passed oder all).").arg(v);
                   o.allLabels = v == QLatin1String("all");
                   return QString();
               })
        .value(QStringLiteral("--label-start"), [&o](const QString& v) {
            bool ok = false;
            o.labels.startPosition = v.toInt(&ok);
            if (!ok || o.labels.startPosition < 1 || o.labels.startPosition > kLabelsPerSheet)
                return QStringLiteral("„%1“ ist keine Etikettenposition (1 bis %2).").arg(v).arg(kLabelsPerSheet);
            return QString();
        });
    addLoginOptions(reader, o.login);
    const QString fault = reader.read(args);
    if (!fault.isEmpty())
        return fault;
    const bool haveFile = reader.given(kExport), haveInspection = reader.given(QStringLiteral("--inspection"));
    const bool haveStart = reader.given(QStringLiteral("--label-start"));
    const bool haveFormat = reader.given(QStringLiteral("--label-format")), haveItems = reader.given(QStringLiteral("--label-items"));
    if (!haveFile)
        return QStringLiteral("Die Zieldatei (--export-pdf) fehlt.");
    if (!haveInspection)
        return QStringLiteral("Die Prüfung (--inspection) fehlt.");
    if ((haveFormat || haveItems || haveStart) && o.report != QLatin1String("labels"))
        return QStringLiteral("Die Angaben --label-… gelten nur für --report labels.");
    if (haveStart && o.labels.format != LabelFormat::SheetA4)
        return QStringLiteral("--label-start gilt nur für das Format a4.");
    return QString();
}

} // namespace

// The report rows of an inspection a few hundred at a time, so ten thousand protocols
// take no more memory than a few hundred. The view's DISTINCT sorts every row it yields
// at full width (about 6 KB each), so a part must not be cut out of the whole result
// (ROWS m TO n sorts all of them for every part): the items' IDs are read first, in the
// report's order, from the tables, and each part asks the view for its own IDs only.
// An ID the view does not show only leaves its part a row short.
ReportEngine::RowParts reportRowParts(TfrmDM& dm, int inspection, int partSize)
{
    std::vector<qint64> ids;
    {
        ds::Query keys(&dm.Database, &dm.Transaction);
        keys.setSQL(QStringLiteral("SELECT l.ID FROM PRUEFSCHRITTE s JOIN PRUEFLINGE l ON l.ID = s.PRUEFLINGE_ID "
                                   "WHERE s.PRUEFUNGEN_ID = ? ORDER BY l.NUMMER, l.ID"));
        keys.setParam(0, fb::Value(inspection));
        for (keys.exec(); !keys.eof(); keys.next())
            ids.push_back(keys.value(0).toInt64());
    }
    ds::DataSet& rows = *dm.dsetReportGesamt;
    const QString whole = rows.selectSQL();
    const qsizetype order = whole.lastIndexOf(QLatin1String("ORDER BY"));
    const QString where = order < 0 ? whole + QLatin1Char(' ') : whole.left(order);
    const QString orderBy = order < 0 ? QStringLiteral("ORDER BY PRUEFLING_NUMMER, PRUEFLING_ID") : whole.mid(order).trimmed() + QStringLiteral(", PRUEFLING_ID");
    partSize = std::max(partSize, 1);
    return [&rows, whole, where, orderBy, ids = std::move(ids), inspection, partSize](int part) {
        const size_t first = size_t(part) * size_t(partSize);
        // no row at all is one empty part
        if (first >= std::max<size_t>(ids.size(), 1)) {
            // the data set reads all of them again the next time it opens
            rows.setSelectSQL(whole);
            return false;
        }
        // IDs read from the database, written as numbers
        QStringList in;
        for (size_t i = first; i < std::min(ids.size(), first + size_t(partSize)); ++i)
            in << QString::number(ids[i]);
        if (in.isEmpty())
            in << QStringLiteral("NULL");
        rows.close();
        rows.setSelectSQL(where + QStringLiteral("AND PRUEFLING_ID IN (") + in.join(QLatin1Char(',')) + QStringLiteral(") ") + orderBy);
        rows.setParam(0, fb::Value(inspection));
        rows.open();
        return true;
    };
}

QString batchUsage()
{
    return QStringLiteral("Aufruf: ohmvista --export-pdf DATEI --inspection ID [--report all|passed|failed|inventory] [--database PFAD]\n"
                          "       ohmvista --export-pdf DATEI --inspection ID --report labels [--label-format a4|roll] "
                          "[--label-items passed|all] [--label-start 1-24] [--database PFAD]");
}

bool isBatchExport(const QStringList& args)
{
    return normalizedArgs(args).contains(kExport);
}

int runBatchExport(const QStringList& rawArgs, QTextStream& err)
{
    const QStringList args = normalizedArgs(rawArgs);
    Options o;
    const QString usageError = parse(args, o);
    if (!usageError.isEmpty())
        return failWith(err, ExitUsage, usageError + QLatin1Char('\n') + batchUsage());

    // Labels are drawn by the program itself; the protocols need the layout file.
    ReportEngine engine;
    if (o.report != QLatin1String("labels")) {
        try {
            engine.loadFromFile(findLayoutFile());
        } catch (const ReportError& e) {
            return failWith(err, ExitLayout, e.text());
        }
    }

    BatchSession session;
    if (!session.connect(o.database, o.login, err))
        return ExitDatabase;
    TfrmDM& dm = session.dm();

    return runCatching(err, [&]() -> int {
        if (!session.hasRecord(QStringLiteral("PRUEFUNGEN"), o.inspection))
            return failWith(err, ExitInspection, QStringLiteral("Eine Prüfung mit der ID %1 gibt es in der Datenbank nicht.").arg(o.inspection));

        if (o.report == QLatin1String("labels")) {
            const std::vector<LabelItem> items = readLabelItems(dm, o.inspection, o.allLabels);
            if (items.empty())
                return failWith(err, ExitNoLabels, o.allLabels ? QStringLiteral("Die Prüfung %1 hat keine gemessenen Prüflinge.").arg(o.inspection)
                                                        : QStringLiteral("Die Prüfung %1 hat keine bestandenen Prüflinge.").arg(o.inspection));
            PageStream stream;
            o.labels.inspection = readInspectionName(dm, o.inspection);
            renderLabels(stream, readContractorName(dm), items, o.labels);
            try {
                savePdf(stream, o.file);
            } catch (const ReportError& e) {
                return failWith(err, ExitFile, e.text());
            }
            return ExitOk;
        }
        // The same set-up as the report window's choices.
        const int mode = o.report == QLatin1String("passed") ? 1 : o.report == QLatin1String("failed") ? 2 : 0;
        const bool inventory = o.report == QLatin1String("inventory");
        ReportConnections connections;
        setupReportConnections(connections, dm);
        ds::DataSet& rows = *dm.dsetReportGesamt;
        rows.close();
        rows.tag = mode;
        rows.setFiltered(mode != 0);
        rows.setParam(0, fb::Value(o.inspection));
        dm.openGrenzwertDataSets();
        const ReportEngine::RowParts parts = reportRowParts(dm, o.inspection);

        engine.setConnections(&connections);
        engine.selectReport(inventory ? QStringLiteral("Inventarliste") : QStringLiteral("Pruefungen"));
        engine.setOrientation(inventory ? QPageLayout::Landscape : QPageLayout::Portrait);
        // page by page into the file: thousands of protocols take no more memory than a few
        try {
            engine.generatePdf(o.file, parts);
        } catch (const PdfFileError& e) {
            return failWith(err, ExitFile, e.text());
        } catch (const ReportError& e) {
            return failWith(err, ExitLayout, e.text());
        }
        return ExitOk;
    });
}

} // namespace report
