#include "data/tgrenzwerte.h"

#include "data/dataset/formats.h"
#include "data/dataset/query.h"

TGrenzwerte::TGrenzwerte(fb::Connection* database, fb::Transaction* transaction)
    : FQuery(std::make_unique<ds::Query>(database, transaction))
{
}

TGrenzwerte::~TGrenzwerte() = default;

void TGrenzwerte::setDefaults()
{
    FQuery->setSQL(QStringLiteral("SELECT ID, BEZEICHNUNG, BEZ1, WERT, BEZ2, WERT_I, WERT_II, WERT_III FROM GRENZWERTE ORDER BY ID"));
    FQuery->exec();
    // Rows are placed by position; the store has exactly five entries, so further rows
    // are not read at all.
    for (size_t i = 0; i < FGrenzwerte.size() && !FQuery->eof(); ++i, FQuery->next()) {
        TRecGrenzwert g;
        g.id = FQuery->value(0).toInt();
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
        FGrenzwerte[i] = g;
    }
    FQuery->close();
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
