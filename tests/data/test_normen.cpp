// The limits of today's standards beside the 2008 rules, judged through the one verdict.
#include "data/bewertung.h"
#include "data/grenzwertlaenge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// The limit rows of a new database.
TRecGrenzwert row(int id, const char* bez1, const char* bez2, double wert, double i, double ii, double iii)
{
    TRecGrenzwert g;
    g.id = id;
    g.Bez1 = QString::fromLatin1(bez1);
    g.Bez2 = QString::fromLatin1(bez2);
    g.Wert = wert;
    g.Wert_I = i;
    g.Wert_II = ii;
    g.Wert_III = iii;
    return g;
}

const TRecGrenzwert& limits(Messwert m)
{
    static const TRecGrenzwert rows[] = {
        row(0, "Max.", "Ohm", 0.3, 0.3, 0, 0),     row(1, "Min.", "MOhm", 2.0, 1.0, 2.0, 0.25),
        row(2, "Max.", "mA", 0.5, 3.5, 0.5, 0),    row(3, "Max.", "mA", 3.5, 3.5, 0.5, 0),
        row(4, "Max.", "mA", 0.5, 0.5, 0, 0),
    };
    return rows[int(m)];
}

// An item as the test item window saves it: a length only for a long cord, whose 2008 limit
// the length gives.
PrueflingDaten item(const char* klasse, double querschnitt, std::optional<double> laenge, std::optional<double> heizleistung,
                    Pruefgrundlage grundlage)
{
    PrueflingDaten p;
    p.schutzklasse = QString::fromLatin1(klasse);
    p.querschnitt = querschnitt;
    p.laenge = laenge;
    p.heizleistung = heizleistung;
    p.grundlage = grundlage;
    p.grenzwert0 = grenzwertFuerLaenge(laenge ? fb::Value(*laenge) : fb::Value()).toDouble();
    return p;
}

TEST(Normen, EachItemIsJudgedByTheLimitOfItsInspectionsRulesJustInsideAndJustPast)
{
    // the limit under the 2008 rules and under the current standards
    struct Case {
        const char* klasse;
        double querschnitt;
        std::optional<double> laenge;
        std::optional<double> kw;
        Messwert m;
        double grenze2008, grenze2021;
    } cases[] = {
        // protective conductor: the length rule up to 1,5 mm², the cord's own resistance above
        {"I", 1.5, std::nullopt, std::nullopt, Messwert::Schutzleiter, 0.30, 0.30},
        {"I", 1.5, 10.0, std::nullopt, Messwert::Schutzleiter, 0.37, 0.37},
        {"I", 1.5, 25.0, std::nullopt, Messwert::Schutzleiter, 0.57, 0.57},
        {"I", 1.5, 60.0, std::nullopt, Messwert::Schutzleiter, 1.00, 1.00},
        {"I", 2.5, std::nullopt, std::nullopt, Messwert::Schutzleiter, 0.30, 0.10}, // at least 0,10
        {"I", 2.5, 10.0, std::nullopt, Messwert::Schutzleiter, 0.37, 0.10},
        {"I", 2.5, 25.0, std::nullopt, Messwert::Schutzleiter, 0.57, 0.18},          // 25 / (56 x 2,5)
        {"I", 2.5, 60.0, std::nullopt, Messwert::Schutzleiter, 1.00, 0.43},
        {"I", 4.0, std::nullopt, std::nullopt, Messwert::Schutzleiter, 0.30, 0.10},
        {"I", 4.0, 25.0, std::nullopt, Messwert::Schutzleiter, 0.57, 0.11},
        {"I", 4.0, 60.0, std::nullopt, Messwert::Schutzleiter, 1.00, 0.27},
        {"I", 1.0, 400.0, std::nullopt, Messwert::Schutzleiter, 1.00, 1.00},
        {"", 2.5, 25.0, std::nullopt, Messwert::Schutzleiter, 0.57, 0.18}, // no known class: as class I
        // heating appliances of class I above 3,5 kW
        {"I", 1.5, std::nullopt, 2.0, Messwert::Isolation, 1.00, 1.00},
        {"I", 1.5, std::nullopt, 2.0, Messwert::Ersatzableit, 3.50, 3.50},
        {"I", 1.5, std::nullopt, 3.5, Messwert::Differenz, 3.50, 3.50},
        {"I", 1.5, std::nullopt, 6.0, Messwert::Isolation, 1.00, 0.30},
        {"I", 1.5, std::nullopt, 6.0, Messwert::Ersatzableit, 3.50, 6.00},
        {"I", 1.5, std::nullopt, 6.0, Messwert::Differenz, 3.50, 6.00},
        {"I", 1.5, std::nullopt, 12.0, Messwert::Isolation, 1.00, 0.30},
        {"I", 1.5, std::nullopt, 12.0, Messwert::Ersatzableit, 3.50, 10.00}, // at most 10 mA
        {"I", 1.5, std::nullopt, 12.0, Messwert::Differenz, 3.50, 10.00},
        {"I", 1.5, std::nullopt, 12.0, Messwert::Beruehrung, 0.50, 0.50},
        {"II", 1.5, std::nullopt, 6.0, Messwert::Isolation, 2.00, 2.00}, // class I only
        {"II", 1.5, std::nullopt, 6.0, Messwert::Ersatzableit, 0.50, 0.50},
        {"III", 1.5, std::nullopt, 12.0, Messwert::Isolation, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        for (const Pruefgrundlage g : {Pruefgrundlage::Vde2008, Pruefgrundlage::En2021}) {
            SCOPED_TRACE(std::string(c.klasse) + " " + std::to_string(c.querschnitt) + " mm² "
                         + (c.laenge ? std::to_string(*c.laenge) + " m " : std::string())
                         + (c.kw ? std::to_string(*c.kw) + " kW " : std::string()) + titelVon(c.m).toStdString()
                         + (g == Pruefgrundlage::En2021 ? " 2021" : " 2008"));
            const PrueflingDaten p = item(c.klasse, c.querschnitt, c.laenge, c.kw, g);
            const double limit = g == Pruefgrundlage::En2021 ? c.grenze2021 : c.grenze2008;
            const std::optional<double> used = grenzeFuer(c.m, p, limits(c.m));
            ASSERT_TRUE(used.has_value());
            EXPECT_NEAR(*used, limit, 1e-9);
            const bool minimum = messwert(c.m).minimum;
            const double inside = limit, past = minimum ? limit - 0.01 : limit + 0.01;
            EXPECT_EQ(bewerte(c.m, inside, QChar(), p, limits(c.m)).art, Urteil::Bestanden);
            EXPECT_EQ(bewerte(c.m, past, QChar(), p, limits(c.m)).art, Urteil::NichtBestanden);
            // the limit shown beside the value is the one that judged
            EXPECT_TRUE(grenzeText(c.m, p, limits(c.m)).contains(QString::number(limit, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))))
                << grenzeText(c.m, p, limits(c.m)).toStdString();
        }
    }
}

TEST(Normen, TheRulesAreReadFromTheInspectionsTextAndUnknownTextsKeepThe2008Rules)
{
    EXPECT_EQ(pruefgrundlageVon(pruefgrundlageText(Pruefgrundlage::En2021)), Pruefgrundlage::En2021);
    EXPECT_EQ(pruefgrundlageVon(pruefgrundlageText(Pruefgrundlage::Vde2008)), Pruefgrundlage::Vde2008);
    EXPECT_EQ(pruefgrundlageVon(QString()), Pruefgrundlage::Vde2008);
    EXPECT_EQ(pruefgrundlageVon(QStringLiteral("DIN EN 50699")), Pruefgrundlage::Vde2008);
    EXPECT_EQ(pruefgrundlageTexte().size(), 2);

    // an item read from its columns: the length counts only with a long cord
    auto spalten = [](const char* variabel) {
        return [variabel](const QString& c) -> fb::Value {
            if (c == QLatin1String("SCHUTZKLASSE"))
                return fb::Value(QStringLiteral("I"));
            if (c == QLatin1String("VARIABEL"))
                return fb::Value(QString::fromLatin1(variabel).toInt());
            if (c == QLatin1String("LAENGE"))
                return fb::Value(25.0);
            if (c == QLatin1String("QUERSCHNITT"))
                return fb::Value(2.5);
            return fb::Value();
        };
    };
    const PrueflingDaten lang = prueflingDaten(spalten("1"), fb::Value(pruefgrundlageText(Pruefgrundlage::En2021)));
    EXPECT_EQ(lang.grundlage, Pruefgrundlage::En2021);
    EXPECT_EQ(lang.laenge, std::optional<double>(25.0));
    EXPECT_FALSE(lang.heizleistung.has_value());
    EXPECT_NEAR(*grenzeFuer(Messwert::Schutzleiter, lang, limits(Messwert::Schutzleiter)), 0.18, 1e-9);
    const PrueflingDaten kurz = prueflingDaten(spalten("0"), fb::Value());
    EXPECT_EQ(kurz.grundlage, Pruefgrundlage::Vde2008);
    EXPECT_FALSE(kurz.laenge.has_value());
    EXPECT_NEAR(kurz.grenzwert0, 0.3, 1e-9);
}

TEST(Normen, AnItemsOwnLimitJudgesWithItsReasonByTodaysStandardOnly)
{
    auto eigen = [](const char* klasse, const char* fuer, double wert, const char* grund, Pruefgrundlage g) {
        PrueflingDaten p = item(klasse, 1.5, std::nullopt, std::nullopt, g);
        p.eigenerFuer = QString::fromUtf8(fuer);
        p.eigenerWert = wert;
        p.eigenerGrund = QString::fromUtf8(grund);
        return p;
    };
    const PrueflingDaten p = eigen("I", "Ersatzableitstrom", 5.0, "Produktnorm erlaubt 5 mA", Pruefgrundlage::En2021);
    EXPECT_EQ(bewerte(Messwert::Ersatzableit, 5.0, QChar(), p, limits(Messwert::Ersatzableit)).art, Urteil::Bestanden);
    EXPECT_EQ(bewerte(Messwert::Ersatzableit, 5.01, QChar(), p, limits(Messwert::Ersatzableit)).art, Urteil::NichtBestanden);
    EXPECT_NEAR(*grenzeFuer(Messwert::Differenz, p, limits(Messwert::Differenz)), 3.5, 1e-9); // only the value it names
    std::array<TRecGrenzwert, kMesswerte> all;
    for (const MesswertInfo& m : messwerte())
        all[size_t(m.id)] = limits(m.id);
    EXPECT_EQ(eigeneGrenzeHinweis(p, all), QStringLiteral("Eigener Grenzwert Ersatzableitstrom Max. 5,00 mA: Produktnorm erlaubt 5 mA"));

    // no reason, the 2008 rules, or a value the class does not have: the usual limit, no line
    for (const PrueflingDaten& q : {eigen("I", "Ersatzableitstrom", 5.0, "", Pruefgrundlage::En2021),
                                    eigen("I", "Ersatzableitstrom", 5.0, "Produktnorm", Pruefgrundlage::Vde2008)}) {
        EXPECT_NEAR(*grenzeFuer(Messwert::Ersatzableit, q, limits(Messwert::Ersatzableit)), 3.5, 1e-9);
        EXPECT_EQ(eigeneGrenzeHinweis(q, all), QString());
    }
    const PrueflingDaten ii = eigen("II", "Schutzleiterwiderstand", 0.5, "Sondergerät", Pruefgrundlage::En2021);
    EXPECT_FALSE(grenzeFuer(Messwert::Schutzleiter, ii, limits(Messwert::Schutzleiter)).has_value());
    EXPECT_EQ(eigeneGrenzeHinweis(ii, all), QString());
}

} // namespace
