#pragma once
// The judging of measured values and of a whole measurement, without data sets: the
// measurement window's fields and the measurement import judge by the same rules.
#include "data/tgrenzwerte.h"

#include <QString>
#include <array>
#include <optional>

// The five measured values in the order of their limit entries.
enum class Messwert { Schutzleiter = 0, Isolation = 1, Ersatzableit = 2, Differenz = 3, Beruehrung = 4 };
constexpr int kMesswerte = 5;

struct Bewertung {
    // false: the flag is left as it is (the differential current of a class "III" item or
    // of an item without a known class)
    bool judged = true;
    bool passed = false;
};

// Judges `value` by its limit entry and the item's protection class ("I", "II", "III",
// compared exactly; any other text takes the general limit). For the protective
// conductor `limits.Wert` must be the item's own limit.
Bewertung bewerteMesswert(Messwert m, double value, const QString& schutzklasse, const TRecGrenzwert& limits);

// Visual and functional check passed (NULL counts as failed) and no judged value failed
// (a value without a judgement does not count).
bool messungBestanden(std::optional<bool> sicht, const std::array<std::optional<bool>, kMesswerte>& flags,
                      std::optional<bool> funktion);
