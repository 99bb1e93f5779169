#include "report/engine/commandline.h"

#include "app/core/umisc.h"
#include "db/fb/fbapi.h"
#include "report/engine/batchexport.h"
#include "report/engine/batchimport.h"
#include "report/engine/batchsheets.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <exception>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace report {

namespace {

// The toolkit's options for a window, with or without a value; a session manager
// restarts the program with -session.
const QStringList kWindowOptionsWithValue{
    QStringLiteral("-platform"),   QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"), QStringLiteral("-plugin"),
    QStringLiteral("-style"),      QStringLiteral("-stylesheet"),         QStringLiteral("-session"),       QStringLiteral("-display"),
    QStringLiteral("-geometry"),   QStringLiteral("-qwindowgeometry"),    QStringLiteral("-qwindowicon"),   QStringLiteral("-qwindowtitle"),
    QStringLiteral("-name"),       QStringLiteral("-title"),              QStringLiteral("-visual")};
const QStringList kWindowFlags{QStringLiteral("-reverse"), QStringLiteral("-widgetcount"), QStringLiteral("-nograb"),
                               QStringLiteral("-dograb"), QStringLiteral("-sync")};

} // namespace

QStringList normalizedArgs(const QStringList& args)
{
    QStringList out;
    out.reserve(args.size());
    for (const QString& a : args) {
        const int eq = a.indexOf(QLatin1Char('='));
        if (a.startsWith(QLatin1String("--")) && eq > 2) {
            out << a.left(eq) << a.mid(eq + 1);
        } else {
            out << a;
        }
    }
    return out;
}

OptionReader::Take OptionReader::into(QString& target)
{
    return [&target](const QString& v) {
        target = v;
        return QString();
    };
}

OptionReader& OptionReader::value(const QString& name, Take take)
{
    m_options.push_back({name, std::move(take), nullptr});
    return *this;
}

OptionReader& OptionReader::flag(const QString& name, bool& set)
{
    m_options.push_back({name, Take(), &set});
    return *this;
}

QString OptionReader::read(const QStringList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto option = std::find_if(m_options.begin(), m_options.end(), [&a](const Option& o) { return o.name == a; });
        if (option == m_options.end())
            return QStringLiteral("Unbekannte Angabe „%1“.").arg(a);
        if (m_given.contains(a))
            return QStringLiteral("„%1“ ist mehrfach angegeben.").arg(a);
        m_given.insert(a);
        if (option->set) {
            *option->set = true;
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            return QStringLiteral("Zu „%1“ fehlt der Wert.").arg(a);
        const QString fault = option->take(args[++i]);
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}

void addLoginOptions(OptionReader& reader, LoginOptions& o)
{
    reader.value(QStringLiteral("--password-file"), OptionReader::into(o.passwordFile))
        .flag(QStringLiteral("--password-stdin"), o.passwordStdin);
}

namespace {

// The first line, without its line end.
QString firstLine(const QByteArray& bytes)
{
    QByteArray line = bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

std::optional<QString> readPasswordFile(const QString& path, QString* fault)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *fault = QStringLiteral("Die Kennwortdatei „%1“ kann nicht gelesen werden: %2").arg(path, f.errorString());
        return std::nullopt;
    }
#ifdef Q_OS_UNIX
    // checked on the open file itself, so it cannot be swapped between check and read
    struct stat st;
    if (::fstat(f.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *fault = QStringLiteral("Die Kennwortdatei „%1“ ist keine gewöhnliche Datei.").arg(path);
        return std::nullopt;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        *fault = QStringLiteral("Die Kennwortdatei „%1“ darf nur ihrem Eigentümer gehören und nur von ihm lesbar sein "
                                "(Rechte 600: chmod 600 „%1“). Das Kennwort wurde nicht verwendet.")
                     .arg(path);
        return std::nullopt;
    }
#endif
    const QString password = firstLine(f.read(4096));
    if (password.isEmpty()) {
        *fault = QStringLiteral("Die Kennwortdatei „%1“ enthält kein Kennwort.").arg(path);
        return std::nullopt;
    }
    return password;
}

std::optional<QString> givenPassword(const LoginOptions& o, QString* fault)
{
    if (!o.passwordFile.isEmpty())
        return readPasswordFile(o.passwordFile, fault);
    if (!o.passwordStdin)
        return std::nullopt;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        *fault = QStringLiteral("Das Kennwort kann nicht von der Standardeingabe gelesen werden.");
        return std::nullopt;
    }
    const QString password = firstLine(in.readLine(4096));
    if (password.isEmpty()) {
        *fault = QStringLiteral("Auf der Standardeingabe kam kein Kennwort.");
        return std::nullopt;
    }
    return password;
}

QString readInspectionId(const QString& value, int& id)
{
    bool ok = false;
    id = value.toInt(&ok);
    return ok ? QString() : QStringLiteral("„%1“ ist keine Prüfungsnummer.").arg(value);
}

CommandMode commandMode(const QStringList& rawArgs, QString* offending)
{
    const QStringList args = normalizedArgs(rawArgs);
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
        return CommandMode::Help;
    if (args.contains(QLatin1String("--version")))
        return CommandMode::Version;
    if (isBatchExport(args))
        return CommandMode::ExportPdf;
    if (isBatchImport(args))
        return CommandMode::ImportMeasurements;
    if (isBatchSheetExport(args))
        return CommandMode::ExportSheet;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString option = a.section(QLatin1Char('='), 0, 0);
        if (kWindowFlags.contains(a))
            continue;
        if (kWindowOptionsWithValue.contains(option)) {
            if (option == a)
                ++i; // the value follows
            continue;
        }
        if (offending)
            *offending = a;
        return CommandMode::Unknown;
    }
    return CommandMode::Window;
}

int failWith(QTextStream& err, int code, const QString& text)
{
    err << "Fehler: " << text << '\n';
    err.flush();
    return code;
}

int runCatching(QTextStream& err, const std::function<int()>& work, const QString& before)
{
    try {
        return work();
    } catch (const fb::Error& e) {
        return failWith(err, ExitReport, before + e.text());
    } catch (const std::exception& e) {
        return failWith(err, ExitReport, before + QString::fromUtf8(e.what()));
    }
}

QString usageText()
{
    return batchUsage() + QLatin1Char('\n') + batchImportUsage() + QLatin1Char('\n') + batchSheetUsage()
           + QStringLiteral("\n       ohmvista --help | --version");
}

QString versionText()
{
    return QStringLiteral("Ohmvista %1").arg(getFileVersion());
}

QString helpText()
{
    return versionText()
           + QStringLiteral(" – Prüfungen ortsveränderlicher elektrischer Geräte\n\n"
                            "Ohne Angaben öffnet sich das Programmfenster. Exporte und Import laufen ohne Fenster und ohne\n"
                            "Anzeige und speichern keine Einstellung.\n\n")
           + usageText()
           + QStringLiteral("\n\n"
                            "Jede Angabe geht auch in der Form --angabe=WERT.\n"
                            "Ohne --database gilt die im Programm eingestellte Datenbank.\n"
                            "Für eine Datenbank auf einem Server liest --password-file DATEI das Kennwort aus der ersten\n"
                            "Zeile einer Datei, die nur ihr Eigentümer lesen darf (chmod 600), --password-stdin aus der\n"
                            "Standardeingabe; der Benutzer kommt aus ISC_USER oder aus den Einstellungen des Programms.\n"
                            "--export-items und --export-results schreiben eine CSV-Datei oder, für DATEI mit der Endung\n"
                            ".xlsx, eine Excel-Arbeitsmappe.\n\n"
                            "Rückgabewerte: 0 fertig, 2 falscher Aufruf, 3 Datenbank nicht erreichbar oder keine\n"
                            "Ohmvista-Datenbank, 4 Prüfung oder Objekt nicht gefunden, 5 Berichtsvorlage fehlt oder fehlerhaft,\n"
                            "6 Datei nicht gespeichert oder nicht lesbar, 7 Fehler beim Erzeugen oder Speichern, 8 keine\n"
                            "Prüflinge für Etiketten, 9 fehlerhafte Zeilen in der Messwertdatei (ohne --skip-faulty wird\n"
                            "dann nichts importiert).\n");
}

} // namespace report
