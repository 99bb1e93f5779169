#include "data/reportconnections.h"

#include "data/frmdm.h"

void ReportConnections::set(const QString& name, ds::DataSet* dataSet)
{
    for (auto& item : m_items)
        if (item.first == name) {
            item.second = dataSet;
            return;
        }
    m_items.emplace_back(name, dataSet);
}

ds::DataSet* ReportConnections::get(const QString& name) const
{
    for (const auto& item : m_items)
        if (item.first == name)
            return item.second.data();
    return nullptr;
}

bool ReportConnections::contains(const QString& name) const
{
    for (const auto& item : m_items)
        if (item.first == name)
            return true;
    return false;
}

QStringList ReportConnections::names() const
{
    QStringList out;
    for (const auto& item : m_items)
        out << item.first;
    return out;
}

void setupReportConnections(ReportConnections& connections, TfrmDM& dm)
{
    connections.set(QStringLiteral("rvDsetPruefschritte"), dm.dsetReportGesamt);
    connections.set(QStringLiteral("rvDsetAuftragnehmer"), dm.dsetAuftragnehmer);
    ds::DataSet* const limits[] = {dm.dsetGrenzwert1, dm.dsetGrenzwert2, dm.dsetGrenzwert3, dm.dsetGrenzwert4, dm.dsetGrenzwert5};
    for (int i = 0; i < 5; ++i)
        connections.set(QStringLiteral("rvDsetGrenzwert%1").arg(i + 1), limits[i]);
    connections.set(QStringLiteral("rvDsetKunde"), dm.dsetKunden);
    connections.set(QStringLiteral("rvDsetObjekt"), dm.dsetObjekte);
}
