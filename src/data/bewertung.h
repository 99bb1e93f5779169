#pragma once
// The one verdict: how a measured value is judged for a test item, and when a whole
// measurement has passed. The measurement window, the import, the protocols, labels, the
// status column, the due list and the exports all judge through here.
#include "data/messwerte.h"
#include "data/tgrenzwerte.h"
#include "db/fb/value.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// The rules an inspection is judged by, stored with it (PRUEFUNGEN.PRUEFGRUNDLAGE as the text
// below). Inspections made before the choice existed keep the 2008 rules, and so does any
// text the program does not know.
enum class Pruefgrundlage { Vde2008 = 0, En2021 = 1 };
QString pruefgrundlageText(Pruefgrundlage g);
Pruefgrundlage pruefgrundlageVon(const QString& text);
QStringList pruefgrundlageTexte();

// The reasons for a test the record names ("Prüfanlass"), the usual one first.
QStringList pruefanlassTexte();

// What judging needs of a test item, and the rules of the inspection it is measured in.
struct PrueflingDaten {
    QString schutzklasse;
    double grenzwert0 = 0.3; // its own protective conductor limit (by the cord length)
    Pruefgrundlage grundlage = Pruefgrundlage::Vde2008;
    std::optional<double> laenge;      // length of a long cord in m; none up to 5 m
    double querschnitt = 1.5;          // cross-section of the cord's conductors in mm²
    std::optional<double> heizleistung; // power of its heating elements in kW
    // a limit of its own for one value (its caption), with the reason printed on the protocol
    QString eigenerFuer;
    std::optional<double> eigenerWert;
    QString eigenerGrund;

    bool operator==(const PrueflingDaten& o) const
    {
        return schutzklasse == o.schutzklasse && grenzwert0 == o.grenzwert0 && grundlage == o.grundlage && laenge == o.laenge
            && querschnitt == o.querschnitt && heizleistung == o.heizleistung && eigenerFuer == o.eigenerFuer
            && eigenerWert == o.eigenerWert && eigenerGrund == o.eigenerGrund;
    }
    bool operator!=(const PrueflingDaten& o) const { return !(*this == o); }
};

// The item's columns of PRUEFLINGE judging reads (SCHUTZKLASSE, GRENZWERT0, VARIABEL, LAENGE,
// QUERSCHNITT, HEIZLEISTUNG and the three EIGENE_GRENZE columns), and the data made of
// them: `spalte` gives a column's value by that name, `grundlage` is the inspection's
// PRUEFGRUNDLAGE. Every path reads an item here.
QStringList prueflingDatenSpalten();
PrueflingDaten prueflingDaten(const std::function<fb::Value(const QString& spalte)>& spalte, const fb::Value& grundlage);

// The current standards: above this cross-section the protective conductor limit is the
// cord's own resistance, length / (conductivity of copper x cross-section), at least 0,10
// and at most 1,00 Ohm, in hundredths.
constexpr double kQuerschnittLaengenregel = 1.5;
double schutzleiterGrenzeLeitung(std::optional<double> laenge, double querschnitt);
// The item's own limit where it judges `m`: by today's standards, for a value that applies
// to the item's class; none otherwise.
std::optional<double> eigeneGrenze(Messwert m, const PrueflingDaten& p, const TRecGrenzwert& limits);
// The line the protocol prints for it: "Eigener Grenzwert Ersatzableitstrom Max. 5,00 mA: <reason>".
QString eigeneGrenzeHinweis(const PrueflingDaten& p, const std::array<TRecGrenzwert, kMesswerte>& limits);

// Class I appliances whose heating elements take more than this (kW) have their own limits.
constexpr double kHeizleistungGrenze = 3.5;

struct Urteil {
    enum Art {
        NichtGemessen,  // no value
        NichtAnwendbar, // no limit applies to the item's class: not judged
        Unbestimmt,     // a bound that says nothing about the limit (">0,2 mA" against 0,5 mA)
        Bestanden,
        NichtBestanden,
    };
    Art art = NichtGemessen;
    std::optional<double> grenze; // the limit used, in the stored unit
    // The passed flag it gives: none where nothing was judged.
    std::optional<bool> flag() const
    {
        return art == Bestanden ? std::optional<bool>(true) : art == NichtBestanden ? std::optional<bool>(false) : std::nullopt;
    }
};

// The limit that judges `m` for the item; none where the value does not apply to its class.
std::optional<double> grenzeFuer(Messwert m, const PrueflingDaten& p, const TRecGrenzwert& limits);
// That limit as shown beside the value: "Max. 0,30 Ohm" (the number with two places, the
// texts of the limit row); empty where none applies.
QString grenzeText(Messwert m, const PrueflingDaten& p, const TRecGrenzwert& limits);

// Judges a value (in the stored unit) for the item. `mark` is '>' or '<' for a bound an
// instrument wrote: a bound towards the passing side is judged as the bound; one towards
// the failing side fails when the bound itself fails or sits at the limit, else is Unbestimmt.
Urteil bewerte(Messwert m, std::optional<double> value, QChar mark, const PrueflingDaten& p, const TRecGrenzwert& limits);

// A whole measurement: visual and functional check passed (NULL: not recorded, counts as
// failed) and no judged value failed (a value without a judgement does not count).
bool messungBestanden(std::optional<bool> sicht, const std::array<std::optional<bool>, kMesswerte>& flags,
                      std::optional<bool> funktion);

// The same verdict as an SQL expression over the flag columns of PRUEFSCHRITTE under the
// alias `a` (without a dot: unqualified): 1 passed, 0 not.
QString messungBestandenSql(const QString& alias);

// The inspection statistics count by a rule of their own: no flag is false, a check that
// was not recorded included. The conditions, one "AND ..." line each.
QStringList statistikBestandenBedingungen();
