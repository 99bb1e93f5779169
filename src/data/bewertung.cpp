#include "data/bewertung.h"

#include "data/dataset/formats.h"

#include <cmath>

std::optional<double> grenzeFuer(Messwert m, const PrueflingDaten& p, const TRecGrenzwert& g)
{
    switch (messwert(m).grenze[size_t(klasseVon(p.schutzklasse))]) {
    case GrenzeAus::Keine:
        return std::nullopt;
    case GrenzeAus::Pruefling:
        return p.grenzwert0;
    case GrenzeAus::Wert:
        return g.Wert;
    case GrenzeAus::WertI:
        return g.Wert_I;
    case GrenzeAus::WertII:
        return g.Wert_II;
    case GrenzeAus::WertIII:
        return g.Wert_III;
    }
    return std::nullopt;
}

QString grenzeText(Messwert m, const PrueflingDaten& p, const TRecGrenzwert& g)
{
    const std::optional<double> limit = grenzeFuer(m, p, g);
    if (!limit)
        return QString();
    return g.Bez1 + QLatin1Char(' ') + ds::formatFixed(*limit, 0, 2) + QLatin1Char(' ') + g.Bez2;
}

Urteil bewerte(Messwert m, std::optional<double> value, QChar mark, const PrueflingDaten& p, const TRecGrenzwert& g)
{
    Urteil u;
    u.grenze = grenzeFuer(m, p, g);
    if (!value) {
        u.art = Urteil::NichtGemessen;
        return u;
    }
    if (!u.grenze) {
        u.art = Urteil::NichtAnwendbar;
        return u;
    }
    const bool minimum = messwert(m).minimum;
    const double x = *value, limit = *u.grenze;
    const bool passed = minimum ? x >= limit : x <= limit;
    u.art = passed ? Urteil::Bestanden : Urteil::NichtBestanden;
    if (mark.isNull() || !passed)
        return u;
    // A bound towards the passing side is judged as the bound: ">500 MOhm" insulation,
    // "<0,01 mA" current. Towards the failing side the real value lies beyond the bound:
    // it fails when the bound sits exactly at the limit, else nothing is known.
    const bool towardsPass = minimum ? mark == QLatin1Char('>') : mark == QLatin1Char('<');
    if (towardsPass)
        return u;
    u.art = x == limit ? Urteil::NichtBestanden : Urteil::Unbestimmt;
    return u;
}

bool messungBestanden(std::optional<bool> sicht, const std::array<std::optional<bool>, kMesswerte>& flags, std::optional<bool> funktion)
{
    bool passed = sicht.value_or(false);
    for (const std::optional<bool>& f : flags)
        if (f)
            passed = passed && *f;
    return passed && funktion.value_or(false);
}

QString messungBestandenSql(const QString& alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString sql = QStringLiteral("IIF(%1%2 = 1 AND %1%3 = 1").arg(a, QString::fromLatin1(kSichtFlag), QString::fromLatin1(kFunktionFlag));
    for (const MesswertInfo& m : messwerte())
        sql += QStringLiteral(" AND COALESCE(%1%2, 1) = 1").arg(a, QString::fromLatin1(m.flag));
    return sql + QStringLiteral(", 1, 0)");
}

QStringList statistikBestandenBedingungen()
{
    QStringList flags{QString::fromLatin1(kSichtFlag)};
    for (const MesswertInfo& m : messwerte())
        flags << QString::fromLatin1(m.flag);
    flags << QString::fromLatin1(kFunktionFlag);
    QStringList lines;
    for (const QString& f : flags)
        lines << QStringLiteral("AND IIF(%1 IS NULL, 1, %1) = 1").arg(f);
    return lines;
}
