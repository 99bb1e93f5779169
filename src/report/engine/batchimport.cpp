#include "report/engine/batchimport.h"

#include "data/frmdm.h"
#include "db/core/dbroles.h"
#include "db/fb/fbapi.h"
#include "export/messimport.h"
#include "report/engine/batchexport.h"
#include "report/engine/batchsession.h"
#include "report/engine/commandline.h"

#include <QTextStream>
#include <exception>

namespace report {

namespace {

const QString kImport = QStringLiteral("--import-measurements");

struct Options {
    QString file;
    int inspection = 0;
    QString profile;
    std::optional<exporter::MessMatch> match;
    bool dryRun = false;
    bool skipFaulty = false;
    QString database;
    LoginOptions login;
};

// Reads the options; an empty error means they are fine.
QString parse(const QStringList& args, Options& o)
{
    OptionReader reader;
    reader.value(kImport, OptionReader::into(o.file))
        .value(QStringLiteral("--inspection"), [&o](const QString& v) { return readInspectionId(v, o.inspection); })
        .value(QStringLiteral("--profile"), OptionReader::into(o.profile))
        .value(QStringLiteral("--match"),
               [&o](const QString& v) {
                   o.match = exporter::messMatchFromName(v);
                   return o.match ? QString() : QStringLiteral("Unbekannte Zuordnung „%1“ (number, code oder serial).").arg(v);
               })
        .value(QStringLiteral("--database"), OptionReader::into(o.database))
        .flag(QStringLiteral("--dry-run"), o.dryRun)
        .flag(QStringLiteral("--skip-faulty"), o.skipFaulty);
    addLoginOptions(reader, o.login);
    const QString fault = reader.read(args);
    if (!fault.isEmpty())
        return fault;
    const bool haveFile = reader.given(kImport), haveInspection = reader.given(QStringLiteral("--inspection"));
    if (!haveFile)
        return QStringLiteral("Die Datei (--import-measurements) fehlt.");
    if (!haveInspection)
        return QStringLiteral("Die Prüfung (--inspection) fehlt.");
    return QString();
}

} // namespace

QString batchImportUsage()
{
    return QStringLiteral("       ohmvista --import-measurements DATEI --inspection ID [--profile NAME] [--match number|code|serial]\n"
                          "                [--dry-run] [--skip-faulty] [--database PFAD]");
}

bool isBatchImport(const QStringList& args)
{
    return normalizedArgs(args).contains(kImport);
}

int runBatchImport(const QStringList& rawArgs, QTextStream& out, QTextStream& err)
{
    const QStringList args = normalizedArgs(rawArgs);
    Options o;
    const QString usageError = parse(args, o);
    if (!usageError.isEmpty())
        return failWith(err, ExitUsage, usageError + QLatin1Char('\n') + batchImportUsage().trimmed());

    // the file first: a file that cannot be read needs no database
    exporter::Sheet sheet;
    try {
        sheet = exporter::readSheet(o.file);
    } catch (const exporter::ExportError& e) {
        return failWith(err, ExitFile, e.text());
    }

    BatchSession session;
    if (!session.connect(o.database, o.login, err))
        return ExitDatabase;
    TfrmDM& dm = session.dm();
    // A reading login is told so before anything is checked or written, in a trial run too.
    if (!dm.access().canWrite())
        return failWith(err, ExitReport, dbroles::readOnlyText(dm.access().user) + QStringLiteral("\nEs wurde nichts importiert."));
    return runCatching(err, [&]() -> int {
        exporter::MessContext context;
        try {
            context = exporter::messContext(dm, o.inspection);
        } catch (const exporter::ExportError& e) {
            return failWith(err, ExitInspection, e.text());
        }
        exporter::MessMapping mapping;
        if (!o.profile.isEmpty()) {
            std::optional<exporter::MessMapping> p;
            QStringList names;
            try {
                p = exporter::loadMessProfile(dm.Settings(), o.profile);
                names = exporter::messProfileNames(dm.Settings());
            } catch (const exporter::ExportError& e) {
                return failWith(err, ExitUsage, e.text());
            }
            if (!p) {
                return failWith(err, ExitUsage, QStringLiteral("Ein Profil „%1“ gibt es nicht.%2")
                                               .arg(o.profile, names.isEmpty() ? QStringLiteral(" Es ist noch kein Profil gespeichert.")
                                                                               : QStringLiteral(" Gespeichert: ") + names.join(QStringLiteral(", "))));
            }
            // a profile of another instrument would find no value and import nothing, without a fault
            const QStringList missing = exporter::missingMessColumns(sheet, *p);
            if (!missing.isEmpty())
                return failWith(err, ExitUsage, QStringLiteral("Das Profil „%1“ passt nicht zur Datei: sie hat %2 nicht.")
                                               .arg(o.profile, missing.join(QStringLiteral(", "))));
            mapping = *p;
        } else {
            const exporter::MessGuess guess = exporter::guessMessMapping(sheet);
            mapping = guess.mapping;
            for (const QString& h : guess.unassigned)
                err << "Hinweis: " << h << " wird nicht gelesen.\n";
        }
        if (o.match)
            mapping.match = *o.match;

        const exporter::MessPlan plan = exporter::planMessImport(sheet, mapping, context);
        for (const exporter::MessProblem& p : plan.problems) {
            err << (p.fault ? "Zeile " : "Hinweis: Zeile ") << p.fileRow;
            if (!p.column.isEmpty())
                err << ", " << p.column;
            err << ": " << p.text << '\n';
        }
        const int faulty = plan.faultyRows();
        const int good = plan.toWrite();
        auto measurements = [](int n) { return n == 1 ? QStringLiteral("1 Messung") : QStringLiteral("%1 Messungen").arg(n); };
        if (o.dryRun) {
            out << "Probelauf: " << measurements(good) << (good == 1 ? " würde" : " würden") << " importiert";
            if (faulty > 0)
                out << ", " << faulty << (faulty == 1 ? " Zeile ist fehlerhaft" : " Zeilen sind fehlerhaft");
            out << ".\n";
            out.flush();
            return faulty > 0 ? ExitFaultyRows : ExitOk;
        }
        if (faulty > 0 && !o.skipFaulty)
            return failWith(err, ExitFaultyRows, QStringLiteral("%1 fehlerhaft; es wurde nichts importiert.")
                                                .arg(faulty == 1 ? QStringLiteral("1 Zeile ist") : QStringLiteral("%1 Zeilen sind").arg(faulty)));
        const int n = exporter::writeMessImport(dm, context, plan);
        out << measurements(n) << (n == 1 ? " wurde" : " wurden") << " importiert.\n";
        out.flush();
        err.flush();
        return faulty > 0 ? ExitFaultyRows : ExitOk;
    }, QStringLiteral("Es wurde nichts importiert.\n"));
}

} // namespace report
