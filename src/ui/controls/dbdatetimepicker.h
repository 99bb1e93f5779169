#pragma once
// A date picker (date edit with a drop-down calendar) bound to one date/time field.
#include "ui/controls/dateedit.h"
#include "ui/controls/fielddatalink.h"

class TDBDateTimePicker : public TDateEdit, public ctl::FieldBinding {
    Q_OBJECT
public:
    explicit TDBDateTimePicker(QWidget* parent = nullptr);

    // Setting the value from code shows it without starting an edit of the record; only
    // the user's changes go through Change.
    void setDateTime(const QDateTime& dt);
    void setDate(const QDate& d);

    // The user picked or typed another date: starts editing the record if it can be
    // edited, then raises changed() and marks the input pending; otherwise the picker
    // shows what it showed before and nothing is written.
    virtual void Change();
    // Shows the field: its date and time, or for an empty field the date shown so far at
    // midnight (the field stays empty).
    void readFromField();
    // Writes the picker's date and time into the field, a typed date first taken as the
    // picker's; raises with the German reason when the typed text is no date.
    void writeToField();

signals:
    // The user's change was accepted by the record.
    void changed();

protected:
    // The first key typed starts editing the record, as in every field of the window.
    bool beginTyping() override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void showValue(const QDateTime& dt);
    bool m_showing = false;
    QDateTime m_shown;
};
