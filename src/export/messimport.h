#pragma once
// "Messwerte importieren...": the stored results of a test instrument (its PC tool's CSV,
// xlsx or ods file) taken into an inspection. Every row is read, its item found, its
// values judged by this program's own limits and compared with the instrument's verdict;
// the rows without fault are written in one transaction, so either all arrive or none.
#include "data/bewertung.h"
#include "db/fb/decimal.h"
#include "export/sheetreader.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class TfrmDM;
class TSettings;

namespace exporter {

enum class MessField {
    Datum,
    Uhrzeit,
    Pruefling,
    Bezeichnung,
    Schutzklasse,
    Sicht,
    Schutzleiter,
    Isolation,
    Ersatzableit,
    Differenz,
    Beruehrung,
    Funktion,
    Ergebnis,
    Bemerkung
};
constexpr int kMessFields = 14;
// the value fields stand between Sicht and Funktion, one for each measured value
static_assert(int(MessField::Funktion) - int(MessField::Schutzleiter) == kMesswerte, "one import field per measured value");
// The field of a measured value, and back (for the fields from Schutzleiter to Beruehrung).
constexpr MessField messField(Messwert m) { return MessField(int(MessField::Schutzleiter) + int(m)); }
constexpr Messwert messwertOf(MessField f) { return Messwert(int(f) - int(MessField::Schutzleiter)); }
constexpr bool isMesswert(MessField f)
{
    return int(f) >= int(MessField::Schutzleiter) && int(f) < int(MessField::Schutzleiter) + kMesswerte;
}

// The caption of a field in the column assignment and in messages.
QString messFieldCaption(MessField f);

// How a row names its test item.
enum class MessMatch { Nummer, Code, Seriennr };
// "number", "code", "serial" (the command line's words) and back.
QString messMatchName(MessMatch m);
std::optional<MessMatch> messMatchFromName(const QString& name);
// "Nummer", "Etikett (OV-…)", "Seriennummer"
QString messMatchCaption(MessMatch m);

// The stored unit of a value: "Ohm", "MOhm" or "mA".
QString storedUnit(Messwert m);

struct MessMapping {
    // The file's column (0-based) for each field; -1 when the field is not in the file.
    std::array<int, kMessFields> column;
    int headerRows = 1;
    // The unit of a number without one beside it; empty: the stored unit.
    std::array<QString, kMesswerte> unit;
    MessMatch match = MessMatch::Nummer;
    MessMapping() { column.fill(-1); }
    int& operator[](MessField f) { return column[size_t(f)]; }
    int operator[](MessField f) const { return column[size_t(f)]; }
};

struct MessGuess {
    MessMapping mapping;
    // Headings that name no field (or one already taken), for the user to see:
    // "Spalte F: „Temperatur“".
    QStringList unassigned;
};

// The assignment the first row's headings suggest, units from the headings ("RISO [MΩ]")
// and the match by the first key ("OV-17": the label code).
MessGuess guessMessMapping(const Sheet& sheet);

// ------------------------------------------------------------------ reading a cell

struct MesswertCell {
    std::optional<fb::Decimal> value; // in the stored unit, 4 places; none: not measured
    QChar mark;                       // '>' over range, '<' under range, or none
};

// Reads a measured value the way instruments write it: "0,12", "0.12 Ω", "250 MΩ",
// ">500 MOhm", "<0,01 mA"; a number without a unit is in `unit` (empty: the stored
// unit). On failure returns none and a German reason in `error`.
std::optional<MesswertCell> readMesswert(const QVariant& cell, Messwert m, const QString& unit, QString* error);
// "OK", "i.O.", "bestanden", "ja", "P" / "n.i.O.", "Fehler", "nein", "F"; an empty cell is
// not measured (none). `understood` is false for any other text.
std::optional<bool> readCheck(const QVariant& cell, bool* understood);
// The factor from a unit to the stored unit as a power of ten ("kOhm" for the insulation
// gives -3); none when the unit does not fit the value or is unknown.
std::optional<int> unitExponent(const QString& unit, Messwert m);

// The verdict of a cell by the one verdict: a bound is judged as its bound, except where the
// mark points past the limit (">0,2 mA" against 0,5 mA says nothing: Unbestimmt).
Urteil bewerteZelle(Messwert m, const MesswertCell& c, const PrueflingDaten& p, const TRecGrenzwert& limits);

// ------------------------------------------------------------------ plan

struct MessItem {
    int id = 0;
    std::optional<qint64> nummer;
    QString bezeichnung, schutzklasse, seriennr;
    double grenzwert0 = 0.3; // the item's own protective conductor limit
    // the rest of what judging needs (cord, heating, own limit), as read from the item
    PrueflingDaten daten;
};

struct MessContext {
    int pruefungId = 0;
    int objektId = 0;
    Pruefgrundlage grundlage = Pruefgrundlage::Vde2008; // the inspection's rules
    std::array<TRecGrenzwert, kMesswerte> grenzwerte;
    std::vector<MessItem> items; // of the inspection's object
    // PRUEFDATUM of the items measured in this inspection
    QHash<int, QDateTime> gemessen;
    int defaultIntervall = 3;
    // the date and time for rows without one
    QDateTime importZeit;
    bool createUnknown = false; // "Unbekannte Prüflinge anlegen"
    bool replace = false;       // "Vorhandene Messungen ersetzen"
};

enum class MessStatus {
    Ok,        // written
    Fault,     // not written; see the problems
    Imported,  // "schon importiert"
    Replaced,  // a later row for the same item counts instead
};

struct MessRow {
    int fileRow = 0;
    MessStatus status = MessStatus::Ok;
    // the item; id 0 with `neu`: made from the row when written
    MessItem item;
    bool neu = false;
    QDateTime pruefdatum;
    std::optional<bool> sicht, funktion; // none: not recorded (no column, or an empty cell)
    std::array<MesswertCell, kMesswerte> werte;
    std::array<std::optional<bool>, kMesswerte> flags;
    bool bestanden = false;       // this program's verdict
    std::optional<bool> geraet;   // the instrument's, where the file has one
    QString bemerkung;            // as stored
    bool ersetzt = false;         // replaces the item's measurement in this inspection
    bool abweichung() const { return geraet && *geraet != bestanden; }
};

struct MessProblem {
    int fileRow = 0;
    QString column; // "Spalte C (RISO)"; empty for the row as a whole
    QString text;
    bool fault = true; // false: a note ("schon importiert", replaced by a later row)
};

struct MessPlan {
    std::vector<MessRow> rows; // every row that is not empty, in file order
    std::vector<MessProblem> problems;
    int emptyRows = 0;
    // the method the heading of the protective conductor current names ("IPE": direkt,
    // "IEA": Ersatzableitstrom); empty where it names none
    QString schutzleiterstromVerfahren;
    int toWrite() const;
    int faultyRows() const;
};

// The inspection's object, its items, the limits and what is measured already. Throws
// ExportError when the inspection does not exist.
MessContext messContext(TfrmDM& dm, int pruefungId);
MessPlan planMessImport(const Sheet& sheet, const MessMapping& mapping, const MessContext& context);
// The method of measuring the protective conductor current a column heading names: "IPE" and
// "Schutzleiterstrom" direct, "IEA" and "Ersatzableitstrom" the alternative method, "IDI" and
// "Differenzstrom" the differential one; empty for any other heading.
QString verfahrenDerUeberschrift(const QString& heading);
// Writes the rows with status Ok in one transaction of its own (new items first); on any
// failure nothing is written and the error is thrown. Returns the measurements written.
int writeMessImport(TfrmDM& dm, const MessContext& context, const MessPlan& plan);

// ------------------------------------------------------------------ profiles

// Assignments saved by name, one per instrument, in the settings. A stored text that is
// not readable throws ExportError with a German message.
QStringList messProfileNames(TSettings& settings);
std::optional<MessMapping> loadMessProfile(TSettings& settings, const QString& name);
void saveMessProfile(TSettings& settings, const QString& name, const MessMapping& mapping);
// The assigned columns the file does not have ("Spalte K (Isolationswiderstand)"): a
// profile made for another instrument. Empty when every one is there.
QStringList missingMessColumns(const Sheet& sheet, const MessMapping& mapping);
void removeMessProfile(TSettings& settings, const QString& name);

} // namespace exporter
