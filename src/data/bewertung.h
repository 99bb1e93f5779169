#pragma once
// The one verdict: how a measured value is judged for a test item, and when a whole
// measurement has passed. The measurement window, the import, the protocols, labels, the
// status column, the due list and the exports all judge through here.
#include "data/messwerte.h"
#include "data/tgrenzwerte.h"

#include <QChar>
#include <QString>
#include <array>
#include <optional>

// What judging needs of a test item.
struct PrueflingDaten {
    QString schutzklasse;
    double grenzwert0 = 0.3; // its own protective conductor limit
};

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
