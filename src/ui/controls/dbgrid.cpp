/*
 * A QTableView on DBGridModel, a data set model extended with titles chosen by the window, extra
 * computed columns after the fields, an underlined sort column and red text for failed checks.
 * applyLayout maps the window's DBGridColumn list, matched by field or extra name, onto the
 * header's order, visibility and widths, and fitLastColumn lets the last shown column fill the
 * rest. The current row is kept in step both ways: the model's currentRowChanged moves the
 * selection, under m_syncing, and a row the user picks moves the data set after pending input is
 * committed. Cells stay read-only until setEditable installs the delegate, and edits reach only
 * the current record.
 */
#include "ui/controls/dbgrid.h"

#include "app/core/dialogs.h"
#include "ui/controls/errorbox.h"
#include "ui/controls/fielddatalink.h"
#include "ui/controls/scrollsideways.h"

#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

// The data set model with the titles the window chose, the sort column's underline and
// the red of failed checks.
class DBGridModel : public ds::DataSetModel {
public:
    // The source comes later through setSource; m_view supplies the palette for the alert colour.
    DBGridModel(const QWidget* view, QObject* parent) : ds::DataSetModel(nullptr, parent), m_view(view) {}

    // shown column -> the pass field's column that decides its red
    void setAlertColumns(QHash<int, int> columns)
    {
        // The map decides colours in every row, so all cells repaint their foreground.
        m_alert = std::move(columns);
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
    }

    void setTitles(QHash<int, QString> titles)
    {
        m_titles = std::move(titles);
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
    // Both the old and the new underlined section repaint; -1 or an index out of range is skipped.
    void setUnderlined(int column, const QFont& font)
    {
        const int before = m_underlined;
        m_underlined = column;
        m_font = font;
        m_font.setUnderline(true);
        for (int c : {before, column})
            if (c >= 0 && c < columnCount())
                emit headerDataChanged(Qt::Horizontal, c, c);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Extra columns answer only title, tooltip and name; they get no font or underline.
        if (o == Qt::Horizontal && extraOf(section) >= 0) {
            const DBGridExtraColumn& c = m_extras.at(extraOf(section));
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return c.title;
            if (role == ds::DataSetModel::FieldNameRole)
                return c.name;
            return QVariant();
        }
        if (o == Qt::Horizontal) {
            // The tooltip goes through DisplayRole, so it shows the window's title rather than the
            // field's.
            if (role == Qt::ToolTipRole) {
                // a narrow column cuts its title; the tip shows it whole
                return headerData(section, o, Qt::DisplayRole);
            } else if (role == Qt::DisplayRole) {
                auto it = m_titles.constFind(section);
                if (it != m_titles.constEnd())
                    return *it;
            } else if (role == Qt::FontRole && section == m_underlined) {
                return m_font;
            }
        }
        return ds::DataSetModel::headerData(section, o, role);
    }

    ds::DataSet* dataSet() const { return source() ? source()->dataSet() : nullptr; }

    // -- the window's own columns after the fields
    void setExtras(QList<DBGridExtraColumn> extras)
    {
        // A model reset is needed because the column count changes.
        beginResetModel();
        m_extras = std::move(extras);
        endResetModel();
    }
    const QList<DBGridExtraColumn>& extras() const { return m_extras; }
    // The base class's count, which covers only the fields, unlike the override below.
    int fieldCount() const { return ds::DataSetModel::columnCount(); }
    // index into extras(), -1 for a field's column
    int extraOf(int column) const
    {
        // With 5 fields and 2 extras, column 6 gives extra 1, and columns 4 and 7 give -1.
        const int e = column - fieldCount();
        return e >= 0 && e < m_extras.size() ? e : -1;
    }
    int extraColumn(const QString& name) const
    {
        for (int e = 0; e < m_extras.size(); ++e)
            if (m_extras.at(e).name == name)
                return fieldCount() + e;
        return -1;
    }
    // Repaints only the extra columns in every row, so their callbacks are asked again.
    void extrasChanged()
    {
        if (rowCount() > 0 && !m_extras.isEmpty())
            emit dataChanged(index(0, fieldCount()), index(rowCount() - 1, columnCount() - 1));
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : fieldCount() + int(m_extras.size());
    }

    // editable switches editing as a whole, canEdit may refuse single fields, and owner parents
    // runGuarded's error messages.
    bool editable = false;
    DBGrid::CellEditable canEdit;
    QWidget* owner = nullptr;

    // Editing needs an open data set that allows changes and a field that is neither read-only nor
    // calculated; extra columns are never editable.
    bool cellEditable(const QModelIndex& index) const
    {
        ds::DataSet* d = dataSet();
        if (!editable || !d || !d->isActive() || !d->canModify() || !index.isValid()
            || index.column() >= fieldCount())
            return false;
        const ds::Field& f = d->field(index.column());
        return !f.isReadOnly() && !f.isCalculated() && (!canEdit || canEdit(*d, f));
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = ds::DataSetModel::flags(index);
        if (cellEditable(index))
            fl |= Qt::ItemIsEditable;
        return fl;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Extra cells come from their callback for every role; a closed data set, a row past the
        // end or a missing callback gives nothing.
        if (const int e = index.isValid() ? extraOf(index.column()) : -1; e >= 0) {
            ds::DataSet* d = dataSet();
            if (!d || !d->isActive() || index.row() >= rowCount() || !m_extras.at(e).data)
                return QVariant();
            return m_extras.at(e).data(*d, index.row(), role);
        }
        // The shown column turns red when its pass column holds 0; NULL and any other value leave
        // the normal colour. For setAlertOnFalse the pass column is the column itself.
        if (role == Qt::ForegroundRole && m_alert.contains(index.column())) {
            ds::DataSet* d = dataSet();
            if (d && index.isValid() && index.row() < rowCount()) {
                const fb::Value v = d->rowValue(index.row(), m_alert.value(index.column()));
                if (!v.isNull() && v.toInt64() == 0)
                    return DBGrid::alertColor(m_view->palette().color(QPalette::Base));
            }
            return QVariant();
        }
        // Only the current record, which the fields stand on, has an edit text; other rows give
        // their display text.
        if (role == Qt::EditRole) {
            ds::DataSet* d = dataSet();
            if (d && index.isValid() && index.row() == d->recNo())
                return d->field(index.column()).editText();
            return ds::DataSetModel::data(index, Qt::DisplayRole);
        }
        return ds::DataSetModel::data(index, role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        ds::DataSet* d = dataSet();
        if (role != Qt::EditRole || !d || index.row() != d->recNo() || !cellEditable(index))
            return false;
        ds::Field& f = d->field(index.column());
        const QString text = value.toString();
        // An editor closed without a change accepts without putting the data set into edit state.
        if (!d->isEditing() && text == f.editText())
            return true; // nothing typed: no edit state
        // edit() comes first because a field takes values only in edit state; runGuarded's result
        // becomes setData's.
        return runGuarded(owner, [&] {
            if (!d->isEditing())
                d->edit();
            f.setAsString(text);
        });
    }

private:
    const QWidget* m_view;
    QHash<int, QString> m_titles;
    QHash<int, int> m_alert;
    QList<DBGridExtraColumn> m_extras;
    int m_underlined = -1;
    QFont m_font;
};

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DBGridModel(this, this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells stay read-only until setEditable turns on editing.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setMinimumSectionSize(24);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    keepTitlesWhole(this);

    // uniform rows: nothing is measured per row, however many there are
    QHeaderView* v = verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height, the font plus 6 pixels, for every row.
    v->setDefaultSectionSize(fontMetrics().height() + 6);
    v->hide();

    connect(m_model, &ds::DataSetModel::currentRowChanged, this, &DBGrid::followDataSet);
    // A reset may come from another data set with other fields, so the layout is checked then.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::layoutIfFieldsChanged);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DBGrid::onViewRowChanged);
    connect(h, &QHeaderView::sectionClicked, this, &DBGrid::onSectionClicked);
    // (a section being hidden shrinks to nothing first: fitting then would give it back a width)
    connect(h, &QHeaderView::sectionResized, this, [this](int, int, int size) {
        if (size > 0)
            fitLastColumn();
    });
    // A move can change which column is shown last.
    connect(h, &QHeaderView::sectionMoved, this, [this] { fitLastColumn(); });
}

DBGrid::~DBGrid() = default;

namespace {

// The cell editor: the first key typed puts the data set into edit state, as typing into a
// bound edit does, so the navigator offers post and cancel at once.
class DBGridDelegate : public QStyledItemDelegate {
public:
    DBGridDelegate(DBGridModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            DBGridModel* model = m_model;
            // The first typed character puts the data set into edit state; later edits find it
            // editing already.
            QObject::connect(line, &QLineEdit::textEdited, line, [model, line] {
                ds::DataSet* d = model->dataSet();
                if (d && d->isActive() && !d->isEditing())
                    runGuarded(line, [d] { d->edit(); });
            });
        }
        return editor;
    }

    // The model repaints the row when the edit state begins; typed text stays.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // While the user has typed into the editor, the row's refresh (for example when editing
        // begins) does not overwrite the text.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->isModified())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

private:
    DBGridModel* m_model;
};

} // namespace

void DBGrid::setEditable(bool on, CellEditable canEdit)
{
    m_model->editable = on;
    m_model->canEdit = std::move(canEdit);
    m_model->owner = this;
    // The delegate is installed once and kept when editing is switched off again.
    if (on && !dynamic_cast<DBGridDelegate*>(itemDelegate()))
        setItemDelegate(new DBGridDelegate(m_model, this));
    // With AnyKeyPressed a typed character opens the cell editor with that character.
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

bool DBGrid::isEditable() const
{
    return m_model->editable;
}

void DBGrid::finishEditing(bool commit)
{
    // Without an open editor there is nothing to finish.
    if (state() != QAbstractItemView::EditingState)
        return;
    // The cell editor is the visible widget the delegate put on the viewport.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible())
            continue;
        // commitData goes through the delegate into setData, the only path into the field.
        if (commit)
            commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
}

void DBGrid::setDataSource(ds::DataSource* src)
{
    // The old source's destroyed signal must not clear a grid that now shows another source.
    disconnect(m_watch);
    if (src) {
        // the source clears its links when it goes: show an empty grid then
        m_watch = connect(src, &QObject::destroyed, this, [this] {
            m_model->setSource(nullptr);
            applyLayout();
        });
    }
    m_model->setSource(src);
    applyLayout();
    ds::DataSet* d = m_model->dataSet();
    // The selection starts on the data set's current record, or is empty for a closed data set.
    followDataSet(d && d->isActive() ? d->recNo() : -1);
}

ds::DataSource* DBGrid::dataSource() const
{
    return m_model->source();
}

void DBGrid::setColumns(const QList<DBGridColumn>& columns)
{
    m_columns = columns;
    applyLayout();
}

int DBGrid::fieldColumn(const QString& fieldName) const
{
    // Field names are searched before extra names, so a field hides an extra of the same name.
    const int col = m_model->fieldColumn(fieldName);
    return col >= 0 ? col : m_model->extraColumn(fieldName);
}

QString DBGrid::columnName(int column) const
{
    if (const int e = m_model->extraOf(column); e >= 0)
        return m_model->extras().at(e).name;
    ds::DataSet* d = m_model->dataSet();
    return d && column >= 0 && column < d->fieldCount() ? d->field(column).name() : QString();
}

void DBGrid::setExtraColumns(const QList<DBGridExtraColumn>& columns)
{
    m_model->setExtras(columns);
    applyLayout();
}

void DBGrid::extraColumnsChanged()
{
    m_model->extrasChanged();
}

QStringList DBGrid::fieldNames() const
{
    QStringList names;
    if (ds::DataSet* d = m_model->dataSet())
        for (int i = 0; i < d->fieldCount(); ++i)
            names << d->field(i).name();
    return names;
}

// Extra columns are as wide as their titles. Fields use their own width in characters or a width
// by type, text being clamped to 4–30 characters. A text field of size 50 with a 7-pixel '0' gives
// 30 × 7 + 4 = 214 pixels, or the title's width if that is larger.
int DBGrid::defaultWidth(int column) const
{
    ds::DataSet* d = m_model->dataSet();
    if (m_model->extraOf(column) >= 0)
        return headerTitleWidth(horizontalHeader(), column);
    if (!d || column < 0 || column >= d->fieldCount())
        return horizontalHeader()->defaultSectionSize();
    const ds::Field& f = d->field(column);
    int chars = f.width();
    if (chars <= 0) {
        switch (f.type()) {
        case ds::FieldType::Text: chars = qBound(4, f.size(), 30); break;
        case ds::FieldType::DateTime: chars = 16; break;
        case ds::FieldType::Boolean: chars = 6; break;
        default: chars = 10; break;
        }
    }
    const QFontMetrics fm(font());
    const int byChars = chars * fm.horizontalAdvance(QLatin1Char('0')) + 4;
    return std::max(byChars, headerTitleWidth(horizontalHeader(), column));
}

void DBGrid::applyLayout()
{
    QHeaderView* h = horizontalHeader();
    ds::DataSet* d = m_model->dataSet();
    // The names laid out are kept for layoutIfFieldsChanged.
    m_laidOutFields = fieldNames();
    const int n = m_model->columnCount();
    QHash<int, QString> titles;
    // Titles are kept only for names found and only when not empty; other columns keep the model's
    // header.
    for (const DBGridColumn& c : m_columns) {
        const int col = fieldColumn(c.fieldName);
        if (col >= 0 && !c.title.isEmpty())
            titles.insert(col, c.title);
    }
    m_model->setTitles(titles);

    if (m_columns.isEmpty()) {
        for (int c = 0; c < n; ++c) {
            // Each section goes back to its logical place, undoing earlier moves and earlier
            // lists.
            h->moveSection(h->visualIndex(c), c);
            h->setSectionHidden(c, d && c < d->fieldCount() && !d->field(c).isVisible());
            h->resizeSection(c, defaultWidth(c));
        }
    } else {
        // Everything is hidden first, so fields missing from the list stay hidden.
        for (int c = 0; c < n; ++c)
            h->setSectionHidden(c, true);
        // pos counts only names that were found, so unknown names leave no gaps.
        int pos = 0;
        for (const DBGridColumn& c : m_columns) {
            const int col = fieldColumn(c.fieldName);
            if (col < 0)
                continue;
            h->moveSection(h->visualIndex(col), pos++);
            h->setSectionHidden(col, !c.visible);
            // Neither a listed width nor a default may cut the title.
            h->resizeSection(col, std::max(c.width > 0 ? c.width : defaultWidth(col), headerTitleWidth(h, col)));
        }
        // extra columns the window did not place come last
        for (int col = m_model->fieldCount(); col < n; ++col) {
            if (std::any_of(m_columns.cbegin(), m_columns.cend(),
                            [&](const DBGridColumn& c) { return c.fieldName == columnName(col); }))
                continue;
            h->moveSection(h->visualIndex(col), pos++);
            h->setSectionHidden(col, false);
            h->resizeSection(col, defaultWidth(col));
        }
    }
    // A sort column beyond the new columns is dropped.
    if (m_sortColumn >= n)
        m_sortColumn = -1;
    m_model->setUnderlined(m_sortColumn, h->font());
    QHash<int, int> alert;
    // A column checked against itself maps to itself; a value column maps to its pass column.
    for (const QString& name : std::as_const(m_alertFields))
        if (const int col = fieldColumn(name); col >= 0)
            alert.insert(col, col);
    for (const auto& [value, pass] : std::as_const(m_alertValues))
        if (const int col = fieldColumn(value), passCol = fieldColumn(pass); col >= 0 && passCol >= 0)
            alert.insert(col, passCol);
    m_model->setAlertColumns(alert);
    // Forgetting the last column keeps fitLastColumn from giving an old last column its own width
    // over the widths just set.
    m_lastColumn = -1;
    fitLastColumn();
}

// The chosen or default width, never the stretched size the last column may have.
int DBGrid::ownWidth(int column) const
{
    const QString name = columnName(column);
    for (const DBGridColumn& c : m_columns)
        if (c.fieldName == name && c.width > 0)
            return c.width;
    return defaultWidth(column);
}

void DBGrid::fitLastColumn()
{
    // The last shown column takes the room the others leave: a large window shows no
    // empty area, a small one keeps the other columns whole.
    if (m_fitting)
        return;
    QHeaderView* h = horizontalHeader();
    int last = -1;
    // The header is scanned from the right in visual order for the first shown section.
    for (int v = h->count() - 1; v >= 0 && last < 0; --v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            last = h->logicalIndex(v);
    m_fitting = true;
    if (m_lastColumn >= 0 && m_lastColumn != last && m_lastColumn < h->count())
        h->resizeSection(m_lastColumn, ownWidth(m_lastColumn)); // moved away: its own width again
    m_lastColumn = last;
    if (last >= 0) {
        int others = 0;
        for (int c = 0; c < h->count(); ++c)
            if (c != last && !h->isSectionHidden(c))
                others += h->sectionSize(c);
        // With an 800-pixel viewport and 650 for the others, a last column of own width 100 gets
        // 150; with 750 for the others, room is 50 and it keeps 100.
        const int room = viewport()->width() - others;
        // with no room left it keeps its own width and the grid scrolls
        h->resizeSection(last, std::max({room, ownWidth(last), headerTitleWidth(h, last)}));
    }
    m_fitting = false;
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Runs after the base class lays out headers and scroll bars, when the viewport width may have
    // changed.
    fitLastColumn();
}

void DBGrid::layoutIfFieldsChanged()
{
    // a data source switched to another data set brings other columns
    if (fieldNames() != m_laidOutFields)
        applyLayout();
}

void DBGrid::setSortColumn(int column)
{
    m_sortColumn = column;
    // Underlines only; the arrow is set separately through setSortArrow.
    m_model->setUnderlined(column, horizontalHeader()->font());
}

void DBGrid::setSortArrow(int column, bool descending)
{
    QHeaderView* h = horizontalHeader();
    // A negative column hides the arrow.
    h->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        h->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DBGrid::setAlertOnFalse(const QStringList& fieldNames)
{
    m_alertFields = fieldNames;
    // The alert maps use column numbers, which applyLayout works out from the names.
    applyLayout();
}

void DBGrid::setAlertWhenFailed(const QList<std::pair<QString, QString>>& valueAndPassFields)
{
    m_alertValues = valueAndPassFields;
    applyLayout();
}

// Measures a header section as the style draws it, with the font the model gives for that section.
int headerTitleWidth(const QHeaderView* header, int section)
{
    const QAbstractItemModel* m = header->model();
    // Without a model, or for a section out of range, only the minimum size is returned.
    if (!m || section < 0 || section >= m->columnCount())
        return header->minimumSectionSize();
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.section = section;
    opt.orientation = Qt::Horizontal;
    opt.text = m->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    const QVariant font = m->headerData(section, Qt::Horizontal, Qt::FontRole);
    if (font.canConvert<QFont>())
        opt.fontMetrics = QFontMetrics(font.value<QFont>());
    // room for the arrow whether or not this column is sorted now
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    const QSize need = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header);
    // The result is never below the header's minimum, 24 for grids built above.
    return std::max(need.width(), header->minimumSectionSize());
}

void keepTitlesWhole(QTableView* view)
{
    QHeaderView* h = view->horizontalHeader();
    scrollSideways(view);
    // A section dragged narrower than its title snaps back; the re-emitted size then passes the
    // check, so there is no loop.
    QObject::connect(h, &QHeaderView::sectionResized, h, [h](int section, int, int size) {
        // a section being hidden shrinks to nothing first
        if (size == 0 || h->isSectionHidden(section))
            return;
        if (const int need = headerTitleWidth(h, section); size < need)
            h->resizeSection(section, need);
    });
}

namespace {

double luminance(const QColor& c)
{
    // sRGB channels are linearised before they are weighted into relative luminance.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ratios run from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor DBGrid::alertColor(const QColor& background)
{
    // a dark red on light backgrounds, a light one on dark backgrounds: whichever reads better
    const QColor dark(0xb0, 0x00, 0x00);
    const QColor light(0xff, 0x70, 0x70);
    // On white the dark red gives about 7.4 against 2.7 for the light one; on black about 2.8
    // against 7.8. A tie goes to the dark red.
    return contrast(dark, background) >= contrast(light, background) ? dark : light;
}

void DBGrid::setEmptyHint(const QString& text)
{
    // An unchanged hint causes no repaint.
    if (text == m_emptyHint)
        return;
    m_emptyHint = text;
    viewport()->update();
}

void DBGrid::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // The hint is drawn over the empty table only, after the base painting.
    if (m_emptyHint.isEmpty() || m_model->rowCount() > 0)
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    const QRect area = viewport()->rect().adjusted(12, 12, -12, -12);
    p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyHint);
}

// Shown columns in visual order as "name=width" joined by ";", such as "NAME=120;CITY=200"; empty
// without a data set.
QString DBGrid::columnLayout() const
{
    const QHeaderView* h = horizontalHeader();
    ds::DataSet* d = m_model->dataSet();
    if (!d)
        return QString();
    QList<int> shown;
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            shown << h->logicalIndex(v);
    QStringList parts;
    for (int col : std::as_const(shown)) {
        const QString name = columnName(col);
        // the last column stretches with the window; its own width is the chosen one
        const int width = col == shown.constLast() ? ownWidth(col) : h->sectionSize(col);
        parts << name + QLatin1Char('=') + QString::number(width);
    }
    return parts.join(QLatin1Char(';'));
}

bool DBGrid::restoreColumnLayout(const QString& text)
{
    // Without a column list there is nothing to restore into.
    if (m_columns.isEmpty() || text.isEmpty())
        return false;
    QList<DBGridColumn> shown;
    QSet<QString> seen;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        // A part without "=", or with an empty name, rejects the whole text.
        if (eq <= 0)
            return false;
        const QString name = part.left(eq);
        bool ok = false;
        const int width = part.mid(eq + 1).toInt(&ok);
        // Widths must lie between 16 and 4000 and names may not repeat; any bad part leaves the
        // layout unchanged.
        if (!ok || width < 16 || width > 4000 || seen.contains(name))
            return false;
        auto it = std::find_if(m_columns.cbegin(), m_columns.cend(),
                               [&name](const DBGridColumn& c) { return c.fieldName == name; });
        // Only listed, visible columns that exist now can be restored.
        if (it == m_columns.cend() || !it->visible || fieldColumn(name) < 0)
            return false;
        seen.insert(name);
        DBGridColumn c = *it;
        c.width = width;
        shown << c;
    }
    // Listed columns missing from the text follow in their listed order with their own settings,
    // hidden ones still hidden.
    for (const DBGridColumn& c : std::as_const(m_columns))
        if (!seen.contains(c.fieldName))
            shown << c;
    // The restored order and widths become the column list itself, so later layouts keep them.
    setColumns(shown);
    return true;
}

void DBGrid::followDataSet(int row)
{
    // m_syncing keeps onViewRowChanged from moving the data set back.
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        // The current column is kept while shown; otherwise the column at the view's left edge is
        // used, and column 0 if there is none.
        int col = currentIndex().isValid() ? currentIndex().column() : -1;
        if (col < 0 || isColumnHidden(col))
            col = horizontalHeader()->logicalIndexAt(0);
        if (col < 0)
            col = 0;
        const QModelIndex idx = m_model->index(row, col);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    m_syncing = false;
}

void DBGrid::onViewRowChanged(const QModelIndex& current, const QModelIndex&)
{
    if (m_syncing || !current.isValid())
        return;
    ds::DataSet* d = m_model->dataSet();
    // A view row equal to the data set's record needs no move.
    if (!d || !d->isActive() || current.row() == d->recNo())
        return;
    const int row = current.row();
    // Each step runs under runGuarded, so a failing commit or move stops the rest and the view is
    // aligned below.
    runGuarded(this, [this, d, row] {
        if (m_beforeMove)
            m_beforeMove();
        // Pending input of bound controls is written before the record changes.
        ctl::commitPendingInput(d);
        int target = row;
        // With the new record at row 3 and row 5 clicked, ending the insert may drop the new row
        // (10 records become 9); target then becomes 4, the same record.
        if (d->state() == ds::State::Insert) {
            // ending the insert may drop the new row and shift the rows after it
            const int before = d->recordCount();
            const int newRow = d->recNo();
            d->checkBrowseMode();
            if (d->recordCount() < before && target > newRow)
                --target;
        }
        d->moveTo(target);
    });
    // the view shows the record the data set really stands on
    if (d->isActive() && d->recNo() != currentIndex().row())
        followDataSet(d->recNo());
}

void DBGrid::onSectionClicked(int section)
{
    ds::DataSet* d = m_model->dataSet();
    // Only field titles raise titleClicked; extra columns and empty grids do nothing.
    if (!d || section < 0 || section >= d->fieldCount())
        return;
    emit titleClicked(section, d->field(section).name());
}

void DBGrid::deleteCurrent()
{
    ds::DataSet* d = m_model->dataSet();
    // Nothing is asked when there is no record to delete or no change is allowed.
    if (!d || !d->isActive() || d->isEmpty() || !d->canModify())
        return;
    if (dialogs().message(this, QStringLiteral("Datensatz löschen?"), QString(), IDialogs::Question,
                          IDialogs::Ok | IDialogs::Cancel, IDialogs::Ok)
        != IDialogs::Ok)
        return;
    runGuarded(this, [d] { d->remove(); });
}

void DBGrid::keyPressEvent(QKeyEvent* e)
{
    // Ctrl+Delete counts whether or not the key comes from the keypad.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        deleteCurrent();
        e->accept();
        return;
    }
    // Enter without modifiers goes out as enterPressed and does not reach the table view.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
        emit enterPressed();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}
