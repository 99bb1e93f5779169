#include "report/engine/batchexport.h"

#include "app/core/dialogs.h"
#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "data/reportconnections.h"
#include "report/engine/reportengine.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <exception>

namespace report {

namespace {

const QString kExport = QStringLiteral("--export-pdf");

// Collects what the data module would show in message boxes; nobody is there to answer.
class CollectingDialogs : public IDialogs {
public:
    QStringList texts;
    int message(QObject*, const QString& text, const QString&, Icon, int buttons, int) override
    {
        texts << text;
        return (buttons & Ok) ? Ok : Cancel;
    }
    void beep() override {}
    void exclamation() override {}
    QString openFile(QObject*, const FileRequest&) override { return QString(); }
    QString saveFile(QObject*, const FileRequest&) override { return QString(); }
    QString chooseFolder(QObject*, const QString&, const QString&) override { return QString(); }
    bool print(QObject*, PrintRequest&) override { return false; }
};

struct DialogsScope {
    explicit DialogsScope(IDialogs* d) { setDialogs(d); }
    ~DialogsScope() { setDialogs(nullptr); }
};

struct Options {
    QString file;
    int inspection = 0;
    QString report = QStringLiteral("all");
    QString database;
};

// Reads the options; an empty error means they are fine.
QString parse(const QStringList& args, Options& o)
{
    bool haveFile = false, haveInspection = false, haveReport = false, haveDatabase = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool* seen = nullptr;
        if (a == kExport)
            seen = &haveFile;
        else if (a == QLatin1String("--inspection"))
            seen = &haveInspection;
        else if (a == QLatin1String("--report"))
            seen = &haveReport;
        else if (a == QLatin1String("--database"))
            seen = &haveDatabase;
        else
            return QStringLiteral("Unbekannte Angabe „%1“.").arg(a);
        if (*seen)
            return QStringLiteral("„%1“ ist mehrfach angegeben.").arg(a);
        *seen = true;
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            return QStringLiteral("Zu „%1“ fehlt der Wert.").arg(a);
        const QString v = args[++i];
        if (a == kExport) {
            o.file = v;
        } else if (a == QLatin1String("--inspection")) {
            bool ok = false;
            o.inspection = v.toInt(&ok);
            if (!ok)
                return QStringLiteral("„%1“ ist keine Prüfungsnummer.").arg(v);
        } else if (a == QLatin1String("--report")) {
            if (!QStringList{QStringLiteral("all"), QStringLiteral("passed"), QStringLiteral("failed"), QStringLiteral("inventory")}.contains(v))
                return QStringLiteral("Unbekannter Bericht „%1“ (all, passed, failed oder inventory).").arg(v);
            o.report = v;
        } else {
            o.database = v;
        }
    }
    if (!haveFile)
        return QStringLiteral("Die Zieldatei (--export-pdf) fehlt.");
    if (!haveInspection)
        return QStringLiteral("Die Prüfung (--inspection) fehlt.");
    return QString();
}

} // namespace

QString batchUsage()
{
    return QStringLiteral("Aufruf: ohmvista --export-pdf DATEI --inspection ID [--report all|passed|failed|inventory] [--database PFAD]");
}

bool isBatchExport(const QStringList& args)
{
    return args.contains(kExport);
}

int runBatchExport(const QStringList& args, QTextStream& err)
{
    Options o;
    const QString usageError = parse(args, o);
    if (!usageError.isEmpty()) {
        err << "Fehler: " << usageError << '\n' << batchUsage() << '\n';
        err.flush();
        return ExitUsage;
    }
    auto failWith = [&](int code, const QString& text) {
        err << "Fehler: " << text << '\n';
        err.flush();
        return code;
    };

    ReportEngine engine;
    try {
        engine.loadFromFile(findLayoutFile());
    } catch (const ReportError& e) {
        return failWith(ExitLayout, e.text());
    }

    CollectingDialogs collected;
    DialogsScope scope(&collected);
    TfrmDM dm;
    if (!o.database.isEmpty())
        dm.FDBNameOverride = QFileInfo(o.database).absoluteFilePath();
    const QString dbName = o.database.isEmpty() ? dm.Settings().DBName() : dm.FDBNameOverride;
    if (!dm.Connect())
        return failWith(ExitDatabase, QStringLiteral("Die Datenbank „%1“ ist nicht erreichbar.\n%2")
                                          .arg(QDir::toNativeSeparators(dbName), collected.texts.join(QLatin1Char('\n'))));

    try {
        ds::Query q(&dm.Database, &dm.Transaction);
        q.setSQL(QStringLiteral("SELECT COUNT(*) FROM PRUEFUNGEN WHERE ID = ?"));
        q.setParam(0, fb::Value(o.inspection));
        q.exec();
        if (q.value(0).toInt64() == 0)
            return failWith(ExitInspection, QStringLiteral("Eine Prüfung mit der ID %1 gibt es in der Datenbank nicht.").arg(o.inspection));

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
        rows.open();
        dm.openGrenzwertDataSets();

        engine.setConnections(&connections);
        engine.selectReport(inventory ? QStringLiteral("Inventarliste") : QStringLiteral("Pruefungen"));
        engine.setOrientation(inventory ? QPageLayout::Landscape : QPageLayout::Portrait);
        PageStream stream;
        try {
            engine.generate(stream);
        } catch (const ReportError& e) {
            return failWith(ExitLayout, e.text());
        }
        try {
            savePdf(stream, o.file);
        } catch (const ReportError& e) {
            return failWith(ExitFile, e.text());
        }
    } catch (const fb::Error& e) {
        return failWith(ExitReport, e.text());
    } catch (const std::exception& e) {
        return failWith(ExitReport, QString::fromUtf8(e.what()));
    }
    return ExitOk;
}

} // namespace report
