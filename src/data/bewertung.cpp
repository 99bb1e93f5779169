#include "data/bewertung.h"

namespace {

// Which limit of an entry judges a value for a protection class.
enum class Limit { Wert, WertI, WertII, WertIII, Unchanged };

struct Rule {
    Limit forClass[4]; // "I", "II", "III", any other text
    bool minimum;      // passed when value >= limit, else value <= limit
};

const Rule kRules[kMesswerte] = {
    {{Limit::Wert, Limit::Wert, Limit::Wert, Limit::Wert}, false},           // protective conductor
    {{Limit::WertI, Limit::WertII, Limit::WertIII, Limit::Wert}, true},      // insulation
    {{Limit::WertI, Limit::WertII, Limit::Wert, Limit::Wert}, false},        // equivalent leakage
    {{Limit::WertI, Limit::WertII, Limit::Unchanged, Limit::Unchanged}, false}, // differential
    {{Limit::Wert, Limit::Wert, Limit::Wert, Limit::Wert}, false},           // touch current
};

} // namespace

Bewertung bewerteMesswert(Messwert m, double value, const QString& schutzklasse, const TRecGrenzwert& g)
{
    const Rule& rule = kRules[int(m)];
    const int c = schutzklasse == QLatin1String("I") ? 0 : schutzklasse == QLatin1String("II") ? 1 : schutzklasse == QLatin1String("III") ? 2 : 3;
    double limit = 0;
    switch (rule.forClass[c]) {
    case Limit::Unchanged:
        return Bewertung{false, false};
    case Limit::Wert:
        limit = g.Wert;
        break;
    case Limit::WertI:
        limit = g.Wert_I;
        break;
    case Limit::WertII:
        limit = g.Wert_II;
        break;
    case Limit::WertIII:
        limit = g.Wert_III;
        break;
    }
    return Bewertung{true, rule.minimum ? value >= limit : value <= limit};
}

bool messungBestanden(std::optional<bool> sicht, const std::array<std::optional<bool>, kMesswerte>& flags, std::optional<bool> funktion)
{
    bool passed = sicht.value_or(false);
    for (const std::optional<bool>& f : flags)
        if (f)
            passed = passed && *f;
    return passed && funktion.value_or(false);
}
