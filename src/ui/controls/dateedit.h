#pragma once
// A date edit with a drop-down calendar into which a whole date is typed as text.
//
// Qt's own date edit works section by section: it corrects a day that the month shown at
// that moment does not have, jumps between sections on separators and reads the text
// half-typed when the cursor moves. So "31.12.2027" typed over 30.11. gave another date.
// Here the typed text stays as typed until Enter, leaving the field or posting takes it;
// then it is a date, or the user gets a German message and the text to correct. Nothing
// else changes the shown date in passing. The arrow keys step the day, month or year
// under the cursor (a day past the month's end is the next month's first), and the
// calendar still picks.
#include <QDate>
#include <QDateTimeEdit>

class TDateEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    // The outcome of reading a typed text: a date, or the German reason why it is none.
    struct Reading {
        QDate date;
        QString error;
    };
    // Reads "31.12.2027", "1.3.2027", "1.3.27", "31122027", "311227", and "1.3." in
    // yearOfShortDate's year; separators ".", ",", "/", "-". Two-digit years are 20xx.
    static Reading readDate(const QString& text, int yearOfShortDate);

    // The field shows text the user typed that is not yet its value.
    bool hasTypedText() const;
    // Makes the typed text the value (the date changes, the time of day stays). False
    // with the reason in *error when the text is no date; text and value then stay.
    bool takeTypedText(QString* error = nullptr);

protected:
    // Called before a key changes the text; false refuses the key.
    virtual bool beginTyping() { return true; }
    // Shows why the typed text is no date (through the dialog seam).
    void reportBadDate(const QString& error);
    // Ends the focus without reading the text, so a bad date stays for correcting.
    void leaveKeepingText(QFocusEvent* e);

    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* e) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& input) const override;
    QDateTime dateTimeFromText(const QString& text) const override;

private:
    int partAtCursor() const;
    void selectPart(int part);
    bool m_typed = false;
};
