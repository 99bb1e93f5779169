/*
 * Binds the typed-date edit to one date/time field. showValue is the single path for values set by
 * code or read from the field: it raises m_showing so dateTimeChanged does not reach Change, and
 * it records m_shown as the value to fall back to. A user change comes either from the calendar or
 * a step, through dateTimeChanged and Change, or from typing, through beginTyping. Both ask
 * beginInput and mark the link modified. writeToField takes typed text first and throws
 * ds::DataError when it is no date.
 */
#include "ui/controls/dbdatetimepicker.h"

#include "app/core/clock.h"
#include "data/dataset/errors.h"
#include "db/fb/value.h"

#include <QFocusEvent>

TDBDateTimePicker::TDBDateTimePicker(QWidget* parent) : TDateEdit(parent), FieldBinding(this)
{
    // field values are wall-clock times: no zone may shift them
    setTimeSpec(Qt::UTC);
    // An unbound picker starts on today's date.
    showValue(fb::wallClock(Clock::today()));
    m_link.onDataChange = [this] { readFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_showing)
            Change();
    });
}

void TDBDateTimePicker::showValue(const QDateTime& dt)
{
    m_showing = true;
    QDateTimeEdit::setDateTime(fb::toWallClock(dt));
    // Read back from the widget, so m_shown holds the value the edit actually took.
    m_shown = QDateTimeEdit::dateTime();
    m_showing = false;
}

void TDBDateTimePicker::setDateTime(const QDateTime& dt)
{
    showValue(dt);
}

void TDBDateTimePicker::setDate(const QDate& d)
{
    showValue(fb::wallClock(d, QDateTimeEdit::time()));
}

void TDBDateTimePicker::readFromField()
{
    ds::Field* f = field();
    // Without a field the picker keeps what it shows.
    if (!f)
        return;
    const QDateTime v = f->isNull() ? QDateTime() : f->asDateTime();
    // A NULL field, or a value that is no valid date/time, shows the date already shown at the
    // start of its day.
    if (v.isValid())
        showValue(v);
    else
        showValue(fb::wallClock(QDateTimeEdit::date()));
}

void TDBDateTimePicker::writeToField()
{
    ds::Field* f = field();
    if (!f)
        return;
    QString error;
    // The error goes up as ds::DataError, so the record's update stops with the German reason.
    if (!takeTypedText(&error))
        throw ds::DataError(error);
    f->setAsDateTime(QDateTimeEdit::dateTime());
}

bool TDBDateTimePicker::beginTyping()
{
    if (!beginInput(this))
        return false;
    m_link.setModified();
    return true;
}

void TDBDateTimePicker::Change()
{
    // The value before the change is saved before showValue overwrites m_shown.
    const QDateTime before = m_shown;
    const QDateTime picked = QDateTimeEdit::dateTime();
    // A refused edit puts back the value shown before, through showValue, so no further Change
    // follows.
    if (!beginInput(this)) {
        showValue(before);
        return;
    }
    // Passing the pick through showValue updates m_shown, the fallback for the next refusal.
    showValue(picked);
    emit changed();
    m_link.setModified();
}

void TDBDateTimePicker::focusOutEvent(QFocusEvent* e)
{
    if (hasTypedText()) {
        // the typed date goes into the record; a text that is no date stays for
        // correcting, with the focus and the reason shown
        ctl::commitOnLeave(this, m_link, e->reason());
        if (hasTypedText()) {
            leaveKeepingText(e);
            return;
        }
    }
    TDateEdit::focusOutEvent(e);
    // A pending calendar pick or step, with no typed text, is committed after the normal
    // focus-out.
    ctl::commitOnLeave(this, m_link, e->reason());
}
