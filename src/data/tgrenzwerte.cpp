#include "data/tgrenzwerte.h"

#include "data/dataset/query.h"

TGrenzwerte::TGrenzwerte(fb::Connection* database, fb::Transaction* transaction)
    : FQuery(std::make_unique<ds::Query>(database, transaction))
{
}

TGrenzwerte::~TGrenzwerte() = default;

void TGrenzwerte::setDefaults() {}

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

QString TGrenzwerte::displayText(const QString&, double, const QString&)
{
    return QString();
}
