#pragma once
// "Prüflinge importieren...": a customer's list of appliances read into the current object.
// Every row is checked first; the rows without fault are written in one transaction, so
// either all of them arrive or none.
#include "export/sheetreader.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class TfrmDM;

namespace exporter {

enum class ImportField { Bezeichnung, Nummer, Ort, Seriennr, Hersteller, Schutzklasse, Intervall, Laenge };
constexpr int kImportFields = 8;

// The caption of a field in the column assignment and in messages.
QString importFieldCaption(ImportField f);

struct ImportMapping {
    // The file's column (0-based) for each field; -1 when the field is not in the file.
    std::array<int, kImportFields> column;
    // Rows at the top that are headings, not appliances.
    int headerRows = 1;
    ImportMapping() { column.fill(-1); }
    int& operator[](ImportField f) { return column[size_t(f)]; }
    int operator[](ImportField f) const { return column[size_t(f)]; }
};

// The assignment the first row's headings suggest ("Bezeichnung", "Gerät", "Nr.", "SK", ...);
// without recognisable headings no row counts as heading and nothing is assigned.
ImportMapping guessMapping(const Sheet& sheet);

struct ImportRow {
    int fileRow = 0; // the spreadsheet's row number
    QString bezeichnung, ort, seriennr, hersteller, schutzklasse;
    std::optional<qint64> nummer; // none: the next free number is given when written
    int intervall = 3;
    std::optional<double> laenge;
};

struct ImportProblem {
    int fileRow = 0;
    QString column; // "Spalte C (Schutzklasse)"; empty for the row as a whole
    QString text;
};

struct ImportPlan {
    std::vector<ImportRow> rows; // without fault, in file order, numbers given
    std::vector<ImportProblem> problems;
    int emptyRows = 0;
    QSet<int> badRows;
};

struct ImportContext {
    QSet<qint64> existingNumbers; // of the object
    int defaultIntervall = 3;
    // Rows without a number get the next free one; off: a missing number is a fault.
    bool autoNumber = true;
};

// Checks every row; numbers for rows without one continue after the highest number of the
// object and of the file.
ImportPlan planImport(const Sheet& sheet, const ImportMapping& mapping, const ImportContext& context);
// The numbers and the default interval of the object as the database has them now.
ImportContext importContext(TfrmDM& dm, int objektId);
// Writes the rows as new test items of the object in one transaction of its own; on any
// failure nothing is written and the database's error is thrown. Returns the rows written.
int writeImport(TfrmDM& dm, int objektId, const std::vector<ImportRow>& rows);

} // namespace exporter
