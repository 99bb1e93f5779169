#pragma once
// The measured values of a measurement record: one table from which the measurement
// window's rows, the rules, the import fields, the report data, labels, the status column
// and the exports take their columns, captions, units and limits. A new value is a new row
// here, its columns in the schema upgrade and its row in the layout file.
#include <QString>
#include <QStringList>
#include <array>

// The measured values in the order of their rows in the window and on the protocol.
enum class Messwert { Schutzleiter = 0, Isolation = 1, Ersatzableit = 2, Differenz = 3, Beruehrung = 4 };
constexpr int kMesswerte = 5;

// Protection class of a test item, compared exactly ("i" is no class "I").
enum class Klasse { I = 0, II = 1, III = 2, Andere = 3 };
Klasse klasseVon(const QString& schutzklasse);

// Which limit judges a value for a protection class.
enum class GrenzeAus {
    Keine,     // the value does not apply to the class: it is not judged
    Pruefling, // the item's own protective conductor limit (GRENZWERT0)
    Wert,      // GRENZWERTE.WERT, the general limit
    WertI,
    WertII,
    WertIII,
};

struct MesswertInfo {
    Messwert id;
    const char* spalte;   // column of PRUEFSCHRITTE with the value
    const char* flag;     // its passed flag
    const char* zeichen;  // its bound mark ('>' or '<' where an instrument wrote a bound)
    const char* titel;    // caption in the window, on the protocol and in messages
    const char* listenTitel; // heading of the measurement list
    int listenBreite, flagBreite;
    const char* einheit;  // stored unit
    int exponent;         // the stored unit as a power of ten of the SI unit
    int grenzwertId;      // GRENZWERTE.ID of its limit row
    bool minimum;         // passed when value >= limit; else value <= limit
    std::array<GrenzeAus, 4> grenze; // for classes I, II, III and any other class text
    const char* profilName; // key in saved import profiles
    const char* exportTitel; // heading of the results export
    const char* bezFeld;     // report field with the unit of a measured value
    const char* grenzFeld;   // report field with the limit used
    QStringList ueberschriften;       // import headings that name it (whole key)
    QStringList ueberschriftAnfaenge; // import headings that start with these
};

const std::array<MesswertInfo, kMesswerte>& messwerte();
inline const MesswertInfo& messwert(Messwert m)
{
    return messwerte()[size_t(m)];
}
inline QString spalteVon(Messwert m)
{
    return QString::fromLatin1(messwert(m).spalte);
}
inline QString flagVon(Messwert m)
{
    return QString::fromLatin1(messwert(m).flag);
}
inline QString zeichenVon(Messwert m)
{
    return QString::fromLatin1(messwert(m).zeichen);
}
inline QString titelVon(Messwert m)
{
    return QString::fromUtf8(messwert(m).titel);
}

// The two checks beside the measured values.
extern const char* const kSichtFlag;     // SICHTPRUEFUNG_BESTANDEN
extern const char* const kFunktionFlag;  // FUNKTIONSPRUEFUNG_BESTANDEN

// How a value was measured, beside the values: the method of the protective conductor current
// in ERSATZABLEITSTROM ("direkt", "Differenzstrom", "Ersatzableitstrom") and the insulation
// test voltage in V. NULL where nobody recorded it (every measurement stored before).
extern const char* const kVerfahrenSpalte;    // SCHUTZLEITERSTROM_VERFAHREN
extern const char* const kPruefspannungSpalte; // ISOLATION_PRUEFSPANNUNG
QStringList schutzleiterstromVerfahren();
QStringList pruefspannungen(); // "500", "250"

// Every value column of PRUEFSCHRITTE the table names, with flags and marks, in table order
// ("SCHUTZLEITWIDERSTAND", "SCHUTZLEITWIDERSTAND_BESTANDEN", "SCHUTZLEITWIDERSTAND_VZ", ...).
QStringList messwertSpalten(bool mitZeichen);
