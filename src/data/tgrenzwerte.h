#pragma once
// The five limit entries loaded from GRENZWERTE at every connect.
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

    void setDefaults();
    TRecGrenzwert GetGrenzwert(int index) const;
    void SetGrenzwert(int index, const TRecGrenzwert& value);
    double GetValue(int index) const;
    void SetValue(int index, double value);

    // "BEZ1 %8.2f BEZ2" with a decimal comma.
    static QString displayText(const QString& bez1, double value, const QString& bez2);

private:
    std::unique_ptr<ds::Query> FQuery;
    std::array<TRecGrenzwert, 5> FGrenzwerte;
};
