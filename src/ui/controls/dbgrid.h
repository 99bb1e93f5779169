#pragma once
// Read-only grid over the data set behind a data source: one row per record, whole-row
// selection that follows the data set's current record and moves it, clickable and movable
// column titles, every column at least as wide as its title (the grid scrolls sideways
// rather than cut), the last column takes the room left, Ctrl+Delete deletes after a
// confirmation. Rows are painted on demand
// from the data set's buffer, so large data sets stay fast.
#include "data/dataset/datasetmodel.h"

#include <QList>
#include <QTableView>
#include <functional>
#include <utility>

class DBGridModel;
class QHeaderView;
class QTableView;

// The width a column needs to show its title whole, with room for the sort arrow.
int headerTitleWidth(const QHeaderView* header, int section);
// Keeps every shown column of the view at least as wide as its title, also when the user
// drags it narrower; the view scrolls sideways when the columns need more room.
void keepTitlesWhole(QTableView* view);

// A grid column chosen by the window: title and pixel width override the field's own
// label and width (0 keeps the field's width); hidden columns stay in the grid.
struct DBGridColumn {
    QString fieldName;
    QString title;
    int width = 0;
    bool visible = true;
};

// A column of the window's own after the fields (a mark per record, say): laid out, moved,
// kept whole and stored like a field's column under its name; never sorted by or edited.
struct DBGridExtraColumn {
    QString name;
    QString title;
    // The cell's value for a role (Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole, ...)
    // for the record in that row.
    std::function<QVariant(const ds::DataSet& d, int row, int role)> data;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(ds::DataSource* src);
    ds::DataSource* dataSource() const;
    // Runs before the user's pick of another row moves the data set; raising there keeps
    // the row (e.g. input elsewhere that belongs to the current record and cannot be saved).
    void setBeforeMove(std::function<void()> f) { m_beforeMove = std::move(f); }

    // Columns in this order; fields not listed are hidden. An empty list shows the data
    // set's fields with their own labels, widths and visibility.
    void setColumns(const QList<DBGridColumn>& columns);
    const QList<DBGridColumn>& columns() const { return m_columns; }

    // Cells become editable (double click, F2 or typing) where the field is not read-only
    // and canEdit (when given) agrees: the data set goes into edit state and the field takes
    // the text; leaving the row posts as the data set does.
    using CellEditable = std::function<bool(const ds::DataSet&, const ds::Field&)>;
    void setEditable(bool on, CellEditable canEdit = {});
    bool isEditable() const;
    // Hands an open cell editor's text to the field (commit) or drops it, and closes it.
    void finishEditing(bool commit);

    // Underlines the title of this column (model column = field index; -1: none).
    void setSortColumn(int column);
    int sortColumn() const { return m_sortColumn; }
    // The header's sort arrow on this column (-1: none).
    void setSortArrow(int column, bool descending);

    // Boolean fields whose false value is drawn in a red that stands out against the grid's
    // background in every style.
    void setAlertOnFalse(const QStringList& fieldNames);
    // Value fields drawn in that red where their pass field (second) is false.
    void setAlertWhenFailed(const QList<std::pair<QString, QString>>& valueAndPassFields);
    // The red used for them against this background.
    static QColor alertColor(const QColor& background);

    // Text shown in the empty grid, e.g. where to start; empty: none.
    void setEmptyHint(const QString& text);
    const QString& emptyHint() const { return m_emptyHint; }

    // The shown columns in screen order with their widths, as "FIELD=width;...", and back.
    // A text that names an unknown or hidden column, a column twice or an unusable width
    // changes nothing and gives false; shown columns it leaves out follow in their order.
    QString columnLayout() const;
    bool restoreColumnLayout(const QString& text);
    // Model column of a field (or of an extra column by its name), -1 when there is none.
    int fieldColumn(const QString& fieldName) const;

    // Extra columns follow the data set's fields in the model; setColumns places them by name.
    void setExtraColumns(const QList<DBGridExtraColumn>& columns);
    // Their values changed: painted again.
    void extraColumnsChanged();

signals:
    // A column title was clicked (model column and its field's name).
    void titleClicked(int column, const QString& fieldName);
    // Enter or Return was pressed in the grid.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void updateGeometries() override;

private:
    void applyLayout();
    void layoutIfFieldsChanged();
    void followDataSet(int row);
    void onViewRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void onSectionClicked(int section);
    void deleteCurrent();
    int defaultWidth(int column) const;
    // The width the window gave the column, or its field's default.
    int ownWidth(int column) const;
    void fitLastColumn();
    QStringList fieldNames() const;
    // The field's or extra column's name of a model column.
    QString columnName(int column) const;

    DBGridModel* m_model;
    QList<DBGridColumn> m_columns;
    QStringList m_laidOutFields;
    QMetaObject::Connection m_watch;
    QString m_emptyHint;
    QStringList m_alertFields;
    QList<std::pair<QString, QString>> m_alertValues;
    int m_sortColumn = -1;
    int m_lastColumn = -1;
    bool m_fitting = false;
    bool m_syncing = false;
    std::function<void()> m_beforeMove;
};
