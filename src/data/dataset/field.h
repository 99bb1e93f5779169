#pragma once
#include "db/fb/value.h"

#include <QString>
#include <functional>

namespace ds {

class DataSet;

enum class FieldType { Integer, Text, Decimal, DateTime, Boolean, Memo, Float };

// A persistent field of a data set: one column of the current record with its display
// properties. Calculated fields are set by the data set's calculate-fields handler.
class Field {
public:
    Field(DataSet* owner, const QString& name, FieldType type, int index);

    DataSet* dataSet() const { return m_owner; }
    const QString& name() const { return m_name; }
    FieldType type() const { return m_type; }
    int index() const { return m_index; }

    // -- properties (chainable while the data set is being set up)
    Field& setSize(int n) { m_size = n; return *this; }
    Field& setScale(int n) { m_scale = n; return *this; }
    Field& setLabel(const QString& s) { m_label = s; return *this; }
    Field& setWidth(int chars) { m_width = chars; return *this; }
    Field& setVisible(bool v) { m_visible = v; return *this; }
    Field& setDisplayFormat(const QString& s) { m_displayFormat = s; return *this; }
    Field& setEditFormat(const QString& s) { m_editFormat = s; return *this; }
    Field& setBoolTexts(const QString& t, const QString& f) { m_trueText = t; m_falseText = f; return *this; }
    Field& setDefaultExpression(const QString& s) { m_default = s; return *this; }
    Field& setEmptyAsNull(bool v) { m_emptyAsNull = v; return *this; }
    Field& setCalculated(bool v) { m_calculated = v; return *this; }
    Field& setSinglePrecision(bool v) { m_single = v; return *this; }
    Field& setReadOnly(bool v) { m_readOnly = v; return *this; }
    // Runs after every assignment of this field (also NULL and the same value).
    Field& setOnChange(std::function<void(Field&)> h) { m_onChange = std::move(h); return *this; }

    int size() const { return m_size; }
    int scale() const { return m_scale; }
    QString label() const { return m_label.isEmpty() ? m_name : m_label; }
    // What messages call the field: its label, else the program's caption of the column.
    QString caption() const;
    const QString& rawLabel() const { return m_label; }
    int width() const { return m_width; }
    bool isVisible() const { return m_visible; }
    const QString& displayFormat() const { return m_displayFormat; }
    const QString& editFormat() const { return m_editFormat; }
    const QString& trueText() const { return m_trueText; }
    const QString& falseText() const { return m_falseText; }
    const QString& defaultExpression() const { return m_default; }
    bool emptyAsNull() const { return m_emptyAsNull; }
    bool isCalculated() const { return m_calculated; }
    bool isReadOnly() const { return m_readOnly; }
    bool isText() const { return m_type == FieldType::Text || m_type == FieldType::Memo; }

    // -- value of the active record
    fb::Value value() const;
    bool isNull() const { return value().isNull(); }
    qint64 asInteger() const { return value().toInt64(); }
    double asFloat() const { return value().toDouble(); }
    fb::Decimal asDecimal() const;
    QDateTime asDateTime() const { return value().toDateTime(); }
    bool asBoolean() const { return value().toInt64() != 0; }
    // Plain text: numbers without grouping (decimals with '.' trimmed of trailing zeros,
    // NUMMER 12 gives "12"), booleans as their true/false text, dates as "dd.mm.yyyy hh:mm:ss".
    QString asString() const { return plainText(value()); }
    QString displayText() const { return formatValue(value(), false); }
    QString editText() const { return formatValue(value(), true); }

    // Assignments; each converts to the field's type, refuses what the database could not
    // keep, then recomputes calculated fields and runs the change handler.
    void setValue(const fb::Value& v);
    void clear() { setValue(fb::Value()); }
    void setAsInteger(qint64 v) { setValue(fb::Value(v)); }
    void setAsFloat(double v) { setValue(fb::Value(v)); }
    void setAsDecimal(const fb::Decimal& v) { setValue(fb::Value(v)); }
    void setAsDateTime(const QDateTime& v) { setValue(fb::Value(fb::toWallClock(v))); }
    void setAsBoolean(bool v) { setValue(fb::Value::fromBool(v)); }
    // Parses user text (German numbers and dates, boolean texts). Bad text raises
    // DataError with a message naming the field and changes nothing.
    void setAsString(const QString& text);

    // Formatting of any value of this field (grids read rows that are not current).
    QString formatValue(const fb::Value& v, bool forEdit) const;
    QString plainText(const fb::Value& v) const;
    // The value converted to this field's type; DataError when it cannot be.
    fb::Value coerce(const fb::Value& v) const;
    // A value read from the database: its column already holds what the field can keep,
    // so text is neither copied nor checked again; other types convert like coerce.
    fb::Value fromDatabase(fb::Value v) const;

private:
    friend class DataSet;
    DataSet* m_owner;
    QString m_name;
    FieldType m_type;
    int m_index;
    int m_size = 0;
    int m_scale = 4;
    QString m_label;
    int m_width = 0;
    bool m_visible = true;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_trueText = QStringLiteral("True");
    QString m_falseText = QStringLiteral("False");
    QString m_default;
    bool m_emptyAsNull = false;
    bool m_calculated = false;
    bool m_single = false;
    bool m_readOnly = false;
    std::function<void(Field&)> m_onChange;
};

} // namespace ds
