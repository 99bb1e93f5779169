#include "data/dataset/datasetmodel.h"

namespace ds {

DataSetModel::DataSetModel(DataSource* src, QObject* parent) : QAbstractTableModel(parent)
{
    setSource(src);
}

DataSetModel::~DataSetModel() = default;

void DataSetModel::setSource(DataSource* src)
{
    beginResetModel();
    DataLink::setDataSource(src);
    DataSet* d = DataLink::dataSet();
    m_rows = d && d->isActive() ? d->recordCount() : 0;
    m_cols = d ? d->fieldCount() : 0;
    endResetModel();
}

int DataSetModel::fieldColumn(const QString& name) const
{
    DataSet* d = DataLink::dataSet();
    Field* f = d ? d->findField(name) : nullptr;
    return f ? f->index() : -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    DataSet* d = DataLink::dataSet();
    if (!d || !index.isValid() || index.row() >= m_rows || index.column() >= m_cols)
        return QVariant();
    const Field& f = d->field(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return f.formatValue(d->rowValue(index.row(), index.column()), false);
    case Qt::TextAlignmentRole:
        if (f.type() == FieldType::Decimal || f.type() == FieldType::Integer || f.type() == FieldType::Float)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case CurrentRowRole:
        return index.row() == d->recNo();
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    DataSet* d = DataLink::dataSet();
    if (o != Qt::Horizontal || !d || section < 0 || section >= m_cols)
        return QAbstractTableModel::headerData(section, o, role);
    const Field& f = d->field(section);
    switch (role) {
    case Qt::DisplayRole: return f.label();
    case FieldNameRole: return f.name();
    case WidthCharsRole: return f.width();
    case VisibleRole: return f.isVisible();
    default: return QVariant();
    }
}

void DataSetModel::resetAll()
{
    DataSet* d = DataLink::dataSet();
    beginResetModel();
    m_rows = d && d->isActive() ? d->recordCount() : 0;
    m_cols = d ? d->fieldCount() : 0;
    endResetModel();
    emit currentRowChanged(d && d->isActive() ? d->recNo() : -1);
}

void DataSetModel::activeChanged()
{
    resetAll();
}

void DataSetModel::dataSetChanged()
{
    DataSet* d = DataLink::dataSet();
    const int rows = d && d->isActive() ? d->recordCount() : 0;
    const int cols = d ? d->fieldCount() : 0;
    if (rows != m_rows || cols != m_cols) {
        resetAll();
        return;
    }
    if (m_rows > 0 && m_cols > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_cols - 1));
    emit currentRowChanged(d && d->isActive() ? d->recNo() : -1);
}

void DataSetModel::dataSetScrolled()
{
    DataSet* d = DataLink::dataSet();
    emit currentRowChanged(d && d->isActive() ? d->recNo() : -1);
}

void DataSetModel::recordChanged(Field*)
{
    DataSet* d = DataLink::dataSet();
    if (!d || d->recNo() < 0 || d->recNo() >= m_rows || m_cols == 0)
        return;
    emit dataChanged(index(d->recNo(), 0), index(d->recNo(), m_cols - 1));
}

void DataSetModel::editingChanged()
{
    dataSetChanged();
}

} // namespace ds
