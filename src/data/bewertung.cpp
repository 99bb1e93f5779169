#include "data/bewertung.h"

#include "data/dataset/formats.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kText2008 = "DIN VDE 0701-0702:2008-06";
const char* const kText2021 = "DIN EN 50678 / DIN EN 50699 (VDE 0701 / VDE 0702):2021";

// Conductivity of copper in m / (Ohm mm²), as the calculation of a cord's resistance takes it.
constexpr double kKappaKupfer = 56.0;

bool heizgeraet(const PrueflingDaten& p)
{
    return klasseVon(p.schutzklasse) == Klasse::I && p.heizleistung && *p.heizleistung > kHeizleistungGrenze;
}

std::optional<double> grenzeNachKlasse(Messwert m, const PrueflingDaten& p, const TRecGrenzwert& g)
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

} // namespace

QString pruefgrundlageText(Pruefgrundlage g)
{
    return QString::fromLatin1(g == Pruefgrundlage::En2021 ? kText2021 : kText2008);
}

Pruefgrundlage pruefgrundlageVon(const QString& text)
{
    return text == QLatin1String(kText2021) ? Pruefgrundlage::En2021 : Pruefgrundlage::Vde2008;
}

QStringList pruefgrundlageTexte()
{
    return {pruefgrundlageText(Pruefgrundlage::En2021), pruefgrundlageText(Pruefgrundlage::Vde2008)};
}

QStringList pruefanlassTexte()
{
    return {QStringLiteral("Wiederholungsprüfung"), QStringLiteral("Prüfung nach Instandsetzung / Änderung"),
            QStringLiteral("Erstprüfung")};
}

QStringList prueflingDatenSpalten()
{
    return {QStringLiteral("SCHUTZKLASSE"),           QStringLiteral("GRENZWERT0"),        QStringLiteral("VARIABEL"),
            QStringLiteral("LAENGE"),                 QStringLiteral("QUERSCHNITT"),       QStringLiteral("HEIZLEISTUNG"),
            QStringLiteral("EIGENE_GRENZE_FUER"), QStringLiteral("EIGENE_GRENZE"), QStringLiteral("EIGENE_GRENZE_GRUND")};
}

PrueflingDaten prueflingDaten(const std::function<fb::Value(const QString& spalte)>& spalte, const fb::Value& grundlage)
{
    PrueflingDaten p;
    p.schutzklasse = spalte(QStringLiteral("SCHUTZKLASSE")).toString();
    const fb::Value g0 = spalte(QStringLiteral("GRENZWERT0"));
    if (!g0.isNull())
        p.grenzwert0 = g0.toDouble();
    const fb::Value laenge = spalte(QStringLiteral("LAENGE"));
    // a length counts only where the item has a long cord
    if (!laenge.isNull() && spalte(QStringLiteral("VARIABEL")).toInt64() == 1)
        p.laenge = laenge.toDouble();
    const fb::Value querschnitt = spalte(QStringLiteral("QUERSCHNITT"));
    if (!querschnitt.isNull())
        p.querschnitt = querschnitt.toDouble();
    const fb::Value heiz = spalte(QStringLiteral("HEIZLEISTUNG"));
    if (!heiz.isNull())
        p.heizleistung = heiz.toDouble();
    p.eigenerFuer = spalte(QStringLiteral("EIGENE_GRENZE_FUER")).toString().trimmed();
    const fb::Value eigen = spalte(QStringLiteral("EIGENE_GRENZE"));
    if (!eigen.isNull())
        p.eigenerWert = eigen.toDouble();
    p.eigenerGrund = spalte(QStringLiteral("EIGENE_GRENZE_GRUND")).toString().trimmed();
    p.grundlage = grundlage.isNull() ? Pruefgrundlage::Vde2008 : pruefgrundlageVon(grundlage.toString());
    return p;
}

double schutzleiterGrenzeLeitung(std::optional<double> laenge, double querschnitt)
{
    // a cord of up to 5 m is not longer than 5 m
    const double l = laenge.value_or(5.0);
    const double r = querschnitt > 0 ? l / (kKappaKupfer * querschnitt) : 1.0;
    const double hundredths = std::round(r * 100);
    return std::clamp(hundredths, 10.0, 100.0) / 100;
}

std::optional<double> grenzeFuer(Messwert m, const PrueflingDaten& p, const TRecGrenzwert& g)
{
    const std::optional<double> limit = grenzeNachKlasse(m, p, g);
    // The 2008 rules are those the program always judged by; only the current standards add
    // the cord's cross-section, heating appliances and an item's own limit.
    if (!limit || p.grundlage != Pruefgrundlage::En2021)
        return limit;
    if (const std::optional<double> eigen = eigeneGrenze(m, p, g))
        return eigen;
    switch (m) {
    case Messwert::Schutzleiter:
        if (p.querschnitt > kQuerschnittLaengenregel)
            return schutzleiterGrenzeLeitung(p.laenge, p.querschnitt);
        break;
    case Messwert::Isolation:
        // measured with the heating switched on; the protective conductor current decides
        if (heizgeraet(p))
            return 0.3;
        break;
    case Messwert::Ersatzableit:
    case Messwert::Differenz:
        // 1 mA per kW of heating power, at most 10 mA
        if (heizgeraet(p))
            return std::min(*p.heizleistung, 10.0);
        break;
    case Messwert::Beruehrung:
        break;
    }
    return limit;
}

std::optional<double> eigeneGrenze(Messwert m, const PrueflingDaten& p, const TRecGrenzwert& g)
{
    // a reason is part of the limit: without one it does not judge
    if (p.grundlage != Pruefgrundlage::En2021 || !p.eigenerWert || p.eigenerGrund.isEmpty() || p.eigenerFuer != titelVon(m)
        || !grenzeNachKlasse(m, p, g))
        return std::nullopt;
    return p.eigenerWert;
}

QString eigeneGrenzeHinweis(const PrueflingDaten& p, const std::array<TRecGrenzwert, kMesswerte>& limits)
{
    for (const MesswertInfo& m : messwerte()) {
        const TRecGrenzwert& g = limits[size_t(m.id)];
        if (const std::optional<double> eigen = eigeneGrenze(m.id, p, g))
            return QStringLiteral("Eigener Grenzwert %1 %2 %3 %4: %5")
                .arg(titelVon(m.id), g.Bez1, ds::formatFixed(*eigen, 0, 2), g.Bez2, p.eigenerGrund);
    }
    return QString();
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
