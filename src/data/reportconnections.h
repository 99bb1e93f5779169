#pragma once
// The named data connections through which report layouts reach the data module's data
// sets: a layout refers to a connection by name, the program decides which data set it is.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace ds {
class DataSet;
}
class TfrmDM;

class ReportConnections {
public:
    // Points the connection `name` at `dataSet` (adding it when it is new).
    void set(const QString& name, ds::DataSet* dataSet);
    // The data set of the connection; null for an unknown name or a data set that is gone.
    ds::DataSet* get(const QString& name) const;
    bool contains(const QString& name) const;
    // Connection names in the order they were added.
    QStringList names() const;

private:
    std::vector<std::pair<QString, QPointer<ds::DataSet>>> m_items;
};

// The nine connections the report layouts read: rvDsetPruefschritte (the report rows, all
// rows of an inspection until pointed elsewhere), rvDsetAuftragnehmer, rvDsetGrenzwert1..5,
// rvDsetKunde and rvDsetObjekt.
void setupReportConnections(ReportConnections& connections, TfrmDM& dm);
