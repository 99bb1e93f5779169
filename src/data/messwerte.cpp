#include "data/messwerte.h"

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

const char* const kSichtFlag = "SICHTPRUEFUNG_BESTANDEN";
const char* const kFunktionFlag = "FUNKTIONSPRUEFUNG_BESTANDEN";
const char* const kVerfahrenSpalte = "SCHUTZLEITERSTROM_VERFAHREN";
const char* const kPruefspannungSpalte = "ISOLATION_PRUEFSPANNUNG";

QStringList schutzleiterstromVerfahren()
{
    return {u("Ersatzableitstrom"), u("direkt"), u("Differenzstrom")};
}

QStringList pruefspannungen()
{
    return {u("500"), u("250")};
}

Klasse klasseVon(const QString& schutzklasse)
{
    if (schutzklasse == QLatin1String("I"))
        return Klasse::I;
    if (schutzklasse == QLatin1String("II"))
        return Klasse::II;
    if (schutzklasse == QLatin1String("III"))
        return Klasse::III;
    return Klasse::Andere;
}

const std::array<MesswertInfo, kMesswerte>& messwerte()
{
    using G = GrenzeAus;
    // The protective conductor exists for class I only; an item without a known class is
    // judged as strictly as one of class I. The differential current is a class I and II
    // measurement.
    static const std::array<MesswertInfo, kMesswerte> t = {{
        {Messwert::Schutzleiter, "SCHUTZLEITWIDERSTAND", "SCHUTZLEITWIDERSTAND_BESTANDEN", "SCHUTZLEITWIDERSTAND_VZ",
         "Schutzleiterwiderstand", "Schutzleitwiderstand", 24, 17, "Ohm", 0, 0, false,
         {G::Pruefling, G::Keine, G::Keine, G::Pruefling}, "schutzleiter", "Schutzleiterwiderstand", "Bez0", "Grenzwert1",
         {u("rpe"), u("rsl"), u("schutzleiter")}, {u("schutzleiterwid")}},
        {Messwert::Isolation, "ISOLATIONSPRUEFUNG", "ISOLATIONSPRUEFUNG_BESTANDEN", "ISOLATIONSPRUEFUNG_VZ",
         "Isolationsprüfung", "Isolationsprüfung", 22, 14, "MOhm", 6, 1, true,
         {G::WertI, G::WertII, G::WertIII, G::Wert}, "isolation", "Isolationswiderstand", "Bez1", "Grenzwert2",
         {u("riso")}, {u("isolation")}},
        {Messwert::Ersatzableit, "ERSATZABLEITSTROM", "ERSATZABLEITSTROM_BESTANDEN", "ERSATZABLEITSTROM_VZ",
         "Ersatzableitstrom", "Ersatzableitstrom", 23, 18, "mA", -3, 2, false,
         {G::WertI, G::WertII, G::Wert, G::Wert}, "ersatzableit", "Ersatzableitstrom", "Bez2", "Grenzwert3",
         {u("ipe"), u("iea")}, {u("ersatzableit"), u("schutzleiterstrom")}},
        {Messwert::Differenz, "DIFFERENZSTROM", "DIFFERENZSTROM_BESTANDEN", "DIFFERENZSTROM_VZ",
         "Differenzstrom", "Differenzstrom", 24, 15, "mA", -3, 3, false,
         {G::WertI, G::WertII, G::Keine, G::Keine}, "differenz", "Differenzstrom", "Bez3", "Grenzwert4",
         {u("idi"), u("idiff")}, {u("differenz")}},
        {Messwert::Beruehrung, "BERUEHRUNGSTROM", "BERUEHRUNGSTROM_BESTANDEN", "BERUEHRUNGSTROM_VZ",
         "Berührungsstrom", "Berührungsstrom", 28, 15, "mA", -3, 4, false,
         {G::Wert, G::Wert, G::Wert, G::Wert}, "beruehrung", "Berührungsstrom", "Bez4", "Grenzwert5",
         {u("ib"), u("it")}, {u("berühr"), u("beruehr")}},
    }};
    return t;
}

QStringList messwertSpalten(bool mitZeichen)
{
    QStringList c;
    for (const MesswertInfo& m : messwerte()) {
        c << QString::fromLatin1(m.spalte) << QString::fromLatin1(m.flag);
        if (mitZeichen)
            c << QString::fromLatin1(m.zeichen);
    }
    return c;
}
