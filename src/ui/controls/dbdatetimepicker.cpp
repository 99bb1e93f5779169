#include "ui/controls/dbdatetimepicker.h"

#include "app/core/clock.h"
#include "db/fb/value.h"

#include <QFocusEvent>
#include <QWheelEvent>

TDBDateTimePicker::TDBDateTimePicker(QWidget* parent) : QDateTimeEdit(parent), FieldBinding(this)
{
    // field values are wall-clock times: no zone may shift them
    setTimeSpec(Qt::UTC);
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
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
    if (!f)
        return;
    const QDateTime v = f->isNull() ? QDateTime() : f->asDateTime();
    if (v.isValid())
        showValue(v);
    else
        showValue(fb::wallClock(QDateTimeEdit::date()));
}

void TDBDateTimePicker::writeToField()
{
    if (ds::Field* f = field())
        f->setAsDateTime(QDateTimeEdit::dateTime());
}

void TDBDateTimePicker::Change()
{
    const QDateTime before = m_shown;
    const QDateTime picked = QDateTimeEdit::dateTime();
    if (!beginInput(this)) {
        showValue(before);
        return;
    }
    showValue(picked);
    emit changed();
    m_link.setModified();
}

void TDBDateTimePicker::wheelEvent(QWheelEvent* e)
{
    // scrolling over a window must not change records in passing
    if (hasFocus())
        QDateTimeEdit::wheelEvent(e);
    else
        e->ignore();
}

void TDBDateTimePicker::focusOutEvent(QFocusEvent* e)
{
    QDateTimeEdit::focusOutEvent(e);
    ctl::commitOnLeave(this, m_link, e->reason());
}
