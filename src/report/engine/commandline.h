#pragma once
// What the program is asked to do on its command line: open its window, print help or
// its version, or run an export without a window. Decided before any application object
// exists, so help, version and a wrong call need no display.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QTextStream;

namespace report {

enum class CommandMode { Window, Help, Version, ExportPdf, ImportMeasurements, ExportSheet, Unknown };

// "--option=value" as the two arguments "--option" "value"; everything else unchanged.
QStringList normalizedArgs(const QStringList& args);
// The mode for the arguments (without the program name). For Unknown, `offending` gets
// the first argument not understood. The toolkit's own window options (-style, -platform,
// -session …) are left to the window.
CommandMode commandMode(const QStringList& args, QString* offending = nullptr);
// The options of one command-line run, read the same way for every run: each option at
// most once, an option with a value never without it, nothing unknown. Messages German.
class OptionReader {
public:
    // Checks and keeps the value; returns a German fault or an empty string.
    using Take = std::function<QString(const QString& value)>;

    // A Take that keeps any value in `target`.
    static Take into(QString& target);

    // An option with a value ("--option value"; "--option=value" after normalizedArgs()).
    OptionReader& value(const QString& name, Take take);
    // An option without a value; sets `set`.
    OptionReader& flag(const QString& name, bool& set);
    // Reads the arguments in order: the first fault, or an empty string when they are fine.
    QString read(const QStringList& args);
    bool given(const QString& name) const { return m_given.contains(name); }

private:
    struct Option {
        QString name;
        Take take; // empty for a flag
        bool* set = nullptr;
    };
    std::vector<Option> m_options;
    QSet<QString> m_given;
};

// How a run on the command line logs in to a database server besides ISC_USER/ISC_PASSWORD:
// "--password-file FILE" (the first line of a file only its owner may read) or
// "--password-stdin" (the first line of standard input).
struct LoginOptions {
    QString passwordFile;
    bool passwordStdin = false;
};
// Adds both options to `reader`.
void addLoginOptions(OptionReader& reader, LoginOptions& o);
// The password the options name; nothing when neither is given. `fault` gets the German
// reason when the file cannot be used (then nothing is returned either).
std::optional<QString> givenPassword(const LoginOptions& o, QString* fault);
// The first line of the file at `path`; refused unless it is a regular file of this user
// that nobody else may read or write (mode 0600 or 0400).
std::optional<QString> readPasswordFile(const QString& path, QString* fault);

// "--inspection": a whole number, or the fault.
QString readInspectionId(const QString& value, int& id);

// "Fehler: " and the text on `err`; returns `code`.
int failWith(QTextStream& err, int code, const QString& text);
// Runs `work` and returns its exit code; a database or any other error ends the run with
// exit code 7 and its text, after `before`.
int runCatching(QTextStream& err, const std::function<int()>& work, const QString& before = QString());

// Every form of the command line, beginning "Aufruf: ".
QString usageText();
// --help: what the program does on its command line, with every form and exit code.
QString helpText();
// --version
QString versionText();

} // namespace report
