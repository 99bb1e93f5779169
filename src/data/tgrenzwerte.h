#pragma once
// The limit entries of the measured values, loaded from GRENZWERTE by ID at every connect.
#include "data/messwerte.h"

#include <QString>
#include <array>
#include <memory>

namespace fb {
class Connection;
class Transaction;
}
namespace ds {
class Query;
}

struct TRecGrenzwert {
    int id = 0;
    QString Bezeichnung;
    QString Bez1;
    double Wert = 0;
    QString Bez2;
    double Wert_I = 0;
    double Wert_II = 0;
    double Wert_III = 0;
    QString Anzeige;
    QString Anzeige_I;
    QString Anzeige_II;
    QString Anzeige_III;
};

class TGrenzwerte {
public:
    TGrenzwerte(fb::Connection* database, fb::Transaction* transaction);
    ~TGrenzwerte();

    // Throws ds::DataError naming a limit row or value the rules need and the table lacks;
    // the entries are then left as they were.
    void setDefaults();
    TRecGrenzwert GetGrenzwert(int index) const;
    void SetGrenzwert(int index, const TRecGrenzwert& value);
    double GetValue(int index) const;
    void SetValue(int index, double value);

    // "BEZ1 %8.2f BEZ2" with a decimal comma.
    static QString displayText(const QString& bez1, double value, const QString& bez2);

private:
    std::unique_ptr<ds::Query> FQuery;
    std::array<TRecGrenzwert, kMesswerte> FGrenzwerte; // indexed by Messwert
};
