#include "data/tgrenzwerte.h"

#include "data/dataset/formats.h"
#include "data/dataset/query.h"
#include "data/dataset/errors.h"
#include "data/messwerte.h"

TGrenzwerte::TGrenzwerte(fb::Connection* database, fb::Transaction* transaction)
    : FQuery(std::make_unique<ds::Query>(database, transaction))
{
}

TGrenzwerte::~TGrenzwerte() = default;

void TGrenzwerte::setDefaults()
{
    // Each value's row by its ID, never by position; nothing of another database stays.
    std::array<TRecGrenzwert, kMesswerte> loaded{};
    std::array<bool, kMesswerte> found{};
    std::array<std::array<bool, 4>, kMesswerte> present{}; // WERT, WERT_I, WERT_II, WERT_III not NULL
    FQuery->setSQL(QStringLiteral("SELECT ID, BEZEICHNUNG, BEZ1, WERT, BEZ2, WERT_I, WERT_II, WERT_III FROM GRENZWERTE ORDER BY ID"));
    FQuery->exec();
    for (; !FQuery->eof(); FQuery->next()) {
        const int id = FQuery->value(0).toInt();
        int entry = -1;
        for (const MesswertInfo& m : messwerte())
            if (m.grenzwertId == id)
                entry = int(m.id);
        if (entry < 0)
            continue;
        TRecGrenzwert g;
        g.id = id;
        g.Bezeichnung = FQuery->value(1).toString();
        g.Bez1 = FQuery->value(2).toString();
        g.Wert = FQuery->value(3).toDouble();
        g.Bez2 = FQuery->value(4).toString();
        g.Wert_I = FQuery->value(5).toDouble();
        g.Wert_II = FQuery->value(6).toDouble();
        g.Wert_III = FQuery->value(7).toDouble();
        g.Anzeige = displayText(g.Bez1, g.Wert, g.Bez2);
        g.Anzeige_I = g.Wert_I > 0 ? displayText(g.Bez1, g.Wert_I, g.Bez2) : QString();
        g.Anzeige_II = g.Wert_II > 0 ? displayText(g.Bez1, g.Wert_II, g.Bez2) : QString();
        g.Anzeige_III = g.Wert_III > 0 ? displayText(g.Bez1, g.Wert_III, g.Bez2) : QString();
        for (int c = 0; c < 4; ++c)
            present[size_t(entry)][size_t(c)] = !FQuery->value(3 + (c == 0 ? 0 : c + 1)).isNull();
        loaded[size_t(entry)] = g;
        found[size_t(entry)] = true;
    }
    FQuery->close();
    // A limit the rules need and the table lacks would judge against 0: refused instead.
    static const char* const kColumn[] = {"WERT", "WERT_I", "WERT_II", "WERT_III"};
    for (const MesswertInfo& m : messwerte()) {
        const QString name = QString::fromUtf8(m.titel);
        if (!found[size_t(m.id)])
            throw ds::DataError(QStringLiteral("In der Tabelle GRENZWERTE fehlt der Grenzwert „%1“ (ID %2). "
                                               "Ohne ihn kann kein Messwert bewertet werden.")
                                    .arg(name)
                                    .arg(m.grenzwertId));
        for (GrenzeAus a : m.grenze) {
            const int c = a == GrenzeAus::Wert ? 0 : a == GrenzeAus::WertI ? 1 : a == GrenzeAus::WertII ? 2 : a == GrenzeAus::WertIII ? 3 : -1;
            if (c >= 0 && !present[size_t(m.id)][size_t(c)])
                throw ds::DataError(QStringLiteral("In der Tabelle GRENZWERTE fehlt für „%1“ (ID %2) der Wert in der Spalte %3. "
                                                   "Ohne ihn kann kein Messwert bewertet werden.")
                                        .arg(name)
                                        .arg(m.grenzwertId)
                                        .arg(QString::fromLatin1(kColumn[c])));
        }
    }
    FGrenzwerte = loaded;
}

TRecGrenzwert TGrenzwerte::GetGrenzwert(int index) const
{
    return FGrenzwerte.at(size_t(index));
}

void TGrenzwerte::SetGrenzwert(int index, const TRecGrenzwert& value)
{
    FGrenzwerte.at(size_t(index)) = value;
}

double TGrenzwerte::GetValue(int index) const
{
    return FGrenzwerte.at(size_t(index)).Wert;
}

void TGrenzwerte::SetValue(int index, double value)
{
    FGrenzwerte.at(size_t(index)).Wert = value;
}

QString TGrenzwerte::displayText(const QString& bez1, double value, const QString& bez2)
{
    return bez1 + QLatin1Char(' ') + ds::formatFixed(value, 8, 2) + QLatin1Char(' ') + bez2;
}
