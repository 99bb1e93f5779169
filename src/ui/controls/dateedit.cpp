/*
 * A date edit that takes a whole typed date as text and turns it into its value only at set
 * moments: Enter, leaving the field, a step by arrow key or wheel, or an explicit takeTypedText
 * call. readDate splits the text into day, month and year and yields either a QDate or a German
 * reason; takeTypedText adds a range check and sets the value, keeping the time of day. m_typed is
 * set by each editing key and cleared by every value change, and hasTypedText also compares the
 * text with the value's own form. The validator accepts any text of digits, separators and spaces,
 * so Qt never reshapes half-typed input.
 */
#include "ui/controls/dateedit.h"

#include "app/core/dialogs.h"
#include "ui/controls/fielddatalink.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

namespace {

// The separators readDate splits at; validate also lets them be typed.
bool isSeparator(QChar c)
{
    return c == u'.' || c == u',' || c == u'/' || c == u'-';
}

// An empty string counts as all digits; readDate's size checks then reject empty parts.
bool allDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The hint that ends every message readDate gives.
QString example()
{
    return QStringLiteral("Bitte das Datum als TT.MM.JJJJ eingeben, zum Beispiel 31.12.2027.");
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QDateTimeEdit(parent)
{
    // textFromDateTime uses this form, so hasTypedText compares the text against "dd.MM.yyyy".
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    // the typed text is read as a whole, never while it is typed
    setKeyboardTracking(false);
    // Qt reads the text and moves the cursor between parts whenever the cursor moves;
    // that is what changed half-typed dates
    disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int,int)), this, SLOT(_q_editorCursorPositionChanged(int,int)));
    // Every value change (calendar pick, step or taken text) ends the typed state, so the text
    // shown afterwards is the value's own.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { m_typed = false; });
}

// The result has either a valid date and an empty error, or an error and an invalid date. The text
// is trimmed, split into two or three digit parts, checked part by part, built into a QDate, and
// explained when it is no date.
TDateEdit::Reading TDateEdit::readDate(const QString& text, int yearOfShortDate)
{
    Reading r;
    const QString t = text.trimmed();
    // Empty text gets only the hint, without the "is no date" part.
    if (t.isEmpty()) {
        r.error = example();
        return r;
    }
    QStringList parts;
    // With any separator the text is split at each one: "31.12.2027" gives "31", "12", "2027". Two
    // separators in a row leave an empty part, which the size check rejects.
    bool hasSeparator = false;
    for (const QChar c : t)
        hasSeparator = hasSeparator || isSeparator(c);
    if (hasSeparator) {
        QString part;
        for (const QChar c : t) {
            if (isSeparator(c)) {
                parts << part.trimmed();
                part.clear();
            } else {
                part += c;
            }
        }
        parts << part.trimmed();
        // "1.3." is the first of March of the year at hand
        if (parts.size() == 3 && parts.at(2).isEmpty())
            parts.removeLast();
    } else if (allDigits(t) && (t.size() == 8 || t.size() == 6 || t.size() == 4)) {
        // Without a separator only 4, 6 or 8 digits are read, at fixed places: "311227" gives
        // "31", "12", "27" and "0103" gives "01", "03". Any other length leaves no parts and
        // counts as bad.
        parts << t.mid(0, 2) << t.mid(2, 2);
        if (t.size() > 4)
            parts << t.mid(4);
    }
    // The message for text that cannot be split into parts, quoting the trimmed input.
    const QString bad = QStringLiteral("„%1“ ist kein Datum. ").arg(t) + example();
    if (parts.size() < 2 || parts.size() > 3) {
        r.error = bad;
        return r;
    }
    for (int i = 0; i < parts.size(); ++i) {
        const QString& p = parts.at(i);
        // The day and month have one or two digits and the year two or four, so "1.3.202" is
        // rejected.
        const bool sizeOk = i < 2 ? (p.size() == 1 || p.size() == 2) : (p.size() == 2 || p.size() == 4);
        if (!sizeOk || !allDigits(p)) {
            r.error = bad;
            return r;
        }
    }
    const int day = parts.at(0).toInt();
    const int month = parts.at(1).toInt();
    // With only day and month, the caller's year is used.
    int year = yearOfShortDate;
    // A two-digit year is taken in 2000–2099: "27" gives 2027 and "99" gives 2099.
    if (parts.size() == 3)
        year = parts.at(2).size() == 2 ? 2000 + parts.at(2).toInt() : parts.at(2).toInt();
    // QDate checks the day against the month's length, so 31.11.2027 and 29.02.2027 are invalid
    // here.
    const QDate d(year, month, day);
    if (d.isValid()) {
        r.date = d;
        return r;
    }
    // The rejected date is shown zero-padded, for example "1.13.27" as "01.13.2027".
    const QString shown = QStringLiteral("%1.%2.%3")
                              .arg(day, 2, 10, QLatin1Char('0'))
                              .arg(month, 2, 10, QLatin1Char('0'))
                              .arg(year, 4, 10, QLatin1Char('0'));
    QString why;
    // The first check that fails gives the reason, and the month is checked before the day: in
    // 0.13.2027 the month is the one named.
    if (month < 1 || month > 12) {
        why = QStringLiteral("ein Jahr hat die Monate 1 bis 12");
    } else if (day < 1) {
        why = QStringLiteral("ein Monat beginnt mit dem Ersten");
    } else if (year < 1) {
        // A year below 1 is possible only through the caller's year or a year written as "0000".
        why = QStringLiteral("das Jahr fehlt");
    } else {
        // The remaining case is a day past the month's end: 31.11.2027 gets the German month name
        // and 30 days, counted from the first of that month.
        const QLocale de(QLocale::German, QLocale::Germany);
        why = QStringLiteral("der %1 %2 hat %3 Tage")
                  .arg(de.standaloneMonthName(month))
                  .arg(year)
                  .arg(QDate(year, month, 1).daysInMonth());
    }
    r.error = QStringLiteral("Den %1 gibt es nicht: %2.").arg(shown, why);
    return r;
}

bool TDateEdit::hasTypedText() const
{
    // The flag alone is not enough: typing that ends in exactly the value's text counts as nothing
    // typed, so retyping "31.12.2027" over that date changes nothing.
    return m_typed && lineEdit()->text() != textFromDateTime(dateTime());
}

bool TDateEdit::takeTypedText(QString* error)
{
    // With nothing typed the call succeeds and leaves the value untouched.
    if (!hasTypedText()) {
        m_typed = false;
        return true;
    }
    // A date typed without a year gets the year of the value shown now.
    Reading r = readDate(lineEdit()->text(), date().year());
    // Only a parsed date is range-checked; the message gives the date and both bounds in
    // dd.MM.yyyy.
    if (r.date.isValid() && (r.date < minimumDate() || r.date > maximumDate()))
        r.error = QStringLiteral("Das Datum %1 liegt außerhalb des möglichen Bereichs (%2 bis %3).")
                      .arg(r.date.toString(QStringLiteral("dd.MM.yyyy")),
                           minimumDate().toString(QStringLiteral("dd.MM.yyyy")),
                           maximumDate().toString(QStringLiteral("dd.MM.yyyy")));
    // On failure m_typed stays set, so the text remains typed text and the caller can report the
    // error.
    if (!r.error.isEmpty()) {
        if (error)
            *error = r.error;
        return false;
    }
    // The flag is cleared here as well because dateTimeChanged, which would clear it, does not
    // fire when the date taken is the date already set.
    m_typed = false;
    // Only the date is replaced, so the time of day survives.
    QDateTime v = dateTime();
    v.setDate(r.date);
    // shows the date in the field's own form also when it is the same date again
    QDateTimeEdit::setDateTime(v);
    return true;
}

void TDateEdit::reportBadDate(const QString& error)
{
    // The message goes through the application's dialogs() as a warning, with this field as its
    // parent.
    dialogs().message(this, error, QString(), IDialogs::Warning);
}

void TDateEdit::leaveKeepingText(QFocusEvent* e)
{
    // Only the line edit and QWidget see the focus-out; QDateTimeEdit's and QAbstractSpinBox's
    // handlers are skipped, so the text is neither interpreted nor replaced.
    lineEdit()->event(e);
    QWidget::focusOutEvent(e);
}

// Selects the part-th run of digits, counted from 0: in "31.12.2027" part 2 selects "2027"
// (characters 6 to 9). When the text has fewer runs, the selection is left as it is.
void TDateEdit::selectPart(int part)
{
    // the n-th run of digits
    const QString t = lineEdit()->text();
    int run = -1;
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i).isDigit() && (i == 0 || !t.at(i - 1).isDigit()) && ++run == part) {
            int end = i;
            while (end < t.size() && t.at(end).isDigit())
                ++end;
            lineEdit()->setSelection(i, end - i);
            return;
        }
    }
}

// Counts the non-digit characters before the cursor (or the selection start) that follow a digit
// or open the text. In "31.12.2027" with the cursor at 4, only the dot at 2 counts, giving part 1,
// the month. The result is capped at the last section, which is 2 for dd.MM.yyyy.
int TDateEdit::partAtCursor() const
{
    const QString t = lineEdit()->text();
    const int pos = lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
    int part = 0;
    for (int i = 0; i < pos && i < t.size(); ++i)
        if (!t.at(i).isDigit() && (i == 0 || t.at(i - 1).isDigit()))
            ++part;
    return qMin(part, sectionCount() - 1);
}

void TDateEdit::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        QString error;
        // A text that is no date is reported and the key is consumed; a taken date lets Enter go
        // on to the spin box.
        if (!takeTypedText(&error)) {
            reportBadDate(error);
            e->accept();
            return;
        }
        break;
    }
    default:
        // Keys that ctl::isEditingKey reports ask beginTyping first; a refused key is swallowed
        // before it can change the text.
        if (ctl::isEditingKey(e)) {
            if (!beginTyping()) {
                e->accept();
                return;
            }
            // The flag is set before the key reaches the line edit, so the text it produces
            // already counts as typed.
            m_typed = true;
        }
        break;
    }
    // past Qt's date edit, which would jump between parts
    QAbstractSpinBox::keyPressEvent(e);
}

void TDateEdit::focusInEvent(QFocusEvent* e)
{
    // QDateTimeEdit's own focus-in is skipped along with its section handling.
    QAbstractSpinBox::focusInEvent(e);
    // the whole text, so that a typed date replaces it; a text being typed stays as it is
    // when the user comes back from another window
    const bool back = e->reason() == Qt::ActiveWindowFocusReason && hasTypedText();
    // A mouse click keeps the cursor where it was clicked, and coming back from the calendar popup
    // keeps the text unselected.
    if (e->reason() != Qt::MouseFocusReason && e->reason() != Qt::PopupFocusReason && !back)
        selectAll();
}

void TDateEdit::focusOutEvent(QFocusEvent* e)
{
    if (hasTypedText()) {
        // another window or the calendar: the text waits for the user
        if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
            leaveKeepingText(e);
            return;
        }
        // Any other reason, such as Tab or a click on another widget, takes the typed text now.
        QString error;
        // A failed take still lets the focus go with the text kept; the message is shown later
        // from the event loop, outside this focus change.
        if (!takeTypedText(&error)) {
            leaveKeepingText(e);
            // The widget may be destroyed before the queued call runs, so the QPointer is checked
            // first.
            QPointer<TDateEdit> self(this);
            QTimer::singleShot(0, this, [self, error] {
                // When the text has been corrected or taken in the meantime, there is nothing left
                // to report.
                if (!self || !self->hasTypedText())
                    return;
                self->reportBadDate(error);
                // self is checked again after the message, and the focus comes back only to a
                // visible field so the user can correct the text.
                if (self && self->isVisible())
                    self->setFocus(Qt::OtherFocusReason);
            });
            return;
        }
    }
    // With nothing typed, or with a typed date taken, QDateTimeEdit ends the focus as usual.
    QDateTimeEdit::focusOutEvent(e);
}

void TDateEdit::stepBy(int steps)
{
    // arrow keys, page keys and the wheel: the part under the cursor of the date the
    // field shows, after a typed one is taken
    const int part = partAtCursor();
    QString error;
    // A typed text that is no date blocks the step and is reported; the value does not move.
    if (!takeTypedText(&error)) {
        reportBadDate(error);
        return;
    }
    QDate d = date();
    // Days roll over: 31.01.2027 plus one day is 01.02.2027. Months and years keep the day where
    // they can and otherwise use the month's last day, so 31.01.2027 plus one month is 28.02.2027.
    d = part == 0 ? d.addDays(steps) : part == 1 ? d.addMonths(steps) : d.addYears(steps);
    // A step past a bound stops at that bound instead of being refused.
    d = qBound(minimumDate(), d, maximumDate());
    QDateTime v = dateTime();
    v.setDate(d);
    QDateTimeEdit::setDateTime(v);
    // The stepped part is selected again, so repeated arrow keys keep changing the same part.
    selectPart(part);
}

QAbstractSpinBox::StepEnabled TDateEdit::stepEnabled() const
{
    // Both directions stay enabled even at the bounds, because stepBy clamps the result.
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

bool TDateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the field, as in every other field
    return QAbstractSpinBox::focusNextPrevChild(next);
}

QValidator::State TDateEdit::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos);
    // Text longer than 20 characters cannot be typed at all.
    if (text.size() > 20)
        return QValidator::Invalid;
    // Only digits, separators and spaces can be typed; any other character is refused outright.
    for (const QChar c : text)
        if (!c.isDigit() && !isSeparator(c) && c != u' ')
            return QValidator::Invalid;
    // Text that does not parse yet is Intermediate rather than Invalid, so half-typed dates stay
    // editable.
    return readDate(text, date().year()).date.isValid() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TDateEdit::fixup(QString& input) const
{
    // a text that is no date is never guessed at
    Q_UNUSED(input);
}

QDateTime TDateEdit::dateTimeFromText(const QString& text) const
{
    // Text that does not parse leaves the current value; text that does replaces only the date and
    // keeps the time.
    QDateTime v = dateTime();
    const QDate d = readDate(text, v.date().year()).date;
    if (d.isValid())
        v.setDate(d);
    return v;
}

void TDateEdit::wheelEvent(QWheelEvent* e)
{
    // scrolling over a window changes nothing in passing, and never a typed text
    if (hasFocus() && !hasTypedText())
        QDateTimeEdit::wheelEvent(e);
    else
        e->ignore();
}
