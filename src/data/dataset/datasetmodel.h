#pragma once
// A read-only Qt table model over the data set behind a data source: one column per field
// (titles, widths and visibility from the fields), display text via the fields' formats.
#include "data/dataset/dataset.h"

#include <QAbstractTableModel>

namespace ds {

class DataSetModel : public QAbstractTableModel, private DataLink {
    Q_OBJECT
public:
    // Extra roles for views.
    enum Roles { FieldNameRole = Qt::UserRole + 1, WidthCharsRole, VisibleRole, CurrentRowRole };

    explicit DataSetModel(DataSource* src = nullptr, QObject* parent = nullptr);
    ~DataSetModel() override;

    void setSource(DataSource* src);
    DataSource* source() const { return DataLink::dataSource(); }
    int fieldColumn(const QString& name) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

signals:
    // The data set's current record moved to this row (-1: none).
    void currentRowChanged(int row);

private:
    void activeChanged() override;
    void dataSetChanged() override;
    void dataSetScrolled() override;
    void recordChanged(Field* f) override;
    void editingChanged() override;
    void resetAll();
    int m_rows = 0;
    int m_cols = 0;
};

} // namespace ds
