#pragma once
// Link of a control to one field of the data set behind a data source. It tells the
// control when to show the field again and when to hand over pending input, and keeps
// the "input pending" flag.
#include "data/dataset/dataset.h"

#include <QMetaObject>
#include <QString>
#include <functional>

class QKeyEvent;
class QObject;
class QWidget;

namespace ctl {

class FieldDataLink : public ds::DataLink {
public:
    FieldDataLink() = default;

    void setFieldName(const QString& name);
    const QString& fieldName() const { return m_fieldName; }
    // The bound field while the data set is open; null otherwise.
    ds::Field* field() const;

    // The field can take input now or after auto-edit.
    bool canModify() const;
    bool editing() const;
    // Brings the data set into edit (or, when empty, insert) state if the data source
    // allows it; true when the record can take input. May raise (e.g. a new-record rule).
    // Notifications during the call do not overwrite the control: its input is kept.
    bool edit();

    // The control holds input that is not yet in the field.
    bool modified() const { return m_modified; }
    void setModified() { m_modified = true; }
    // Drops pending input and shows the field again.
    void reset();
    // Shows the field again after the data source or field changed.
    void refresh();
    // Writes pending input into the field (onUpdateData). On error the input stays pending.
    void updateRecord();
    // Counts the attempts to write pending input, so an error shown by one attempt is not
    // shown again by an earlier one that was put off.
    int writeAttempts() const { return m_writeAttempts; }

    std::function<void()> onDataChange;    // show the field's value
    std::function<void()> onUpdateData;    // write the control's value into the field
    std::function<void()> onEditingChange; // the data set entered or left edit/insert
    std::function<void()> onActiveChange;  // opened or closed

private:
    void activeChanged() override;
    void dataSetChanged() override;
    void recordChanged(ds::Field* f) override;
    void editingChanged() override;
    void updateData() override;
    void dataChange();

    QString m_fieldName;
    bool m_modified = false;
    bool m_inEdit = false;
    int m_writeAttempts = 0;
};

// The binding every field control carries: data source, field name and the link. The
// record buttons ask the focused control to hand its input over before they move or
// post, since they take no focus themselves.
class FieldBinding {
public:
    explicit FieldBinding(QObject* owner);
    virtual ~FieldBinding();
    FieldBinding(const FieldBinding&) = delete;
    FieldBinding& operator=(const FieldBinding&) = delete;

    void setDataSource(ds::DataSource* src);
    ds::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }
    // The bound field while the data set is open; null otherwise.
    ds::Field* field() const { return m_link.field(); }
    // Writes pending input into the field; raises when the field refuses it.
    void commitPending() { m_link.updateRecord(); }
    bool hasPendingInput() const { return m_link.modified(); }

protected:
    // Makes the record take input (auto-edit). False when it cannot; an error on the way
    // is shown and the control shows the field again.
    bool beginInput(QWidget* control);

    FieldDataLink m_link;

private:
    QObject* m_owner;
    QMetaObject::Connection m_watch;
};

bool isEditingKey(const QKeyEvent* e);
// Hands over the input still pending in any control bound to this data set, as the data
// set's own post does; moves and record actions run this first so no typed input is lost.
// Raises when a field refuses the input.
void commitPendingInput(ds::DataSet* dataSet);
// Hands pending input over when the control loses the focus to another control of the
// window. If the field refuses it, the focus comes back and the message is shown once the
// focus change is over.
void commitOnLeave(QWidget* control, FieldDataLink& link, int focusReason);

} // namespace ctl
