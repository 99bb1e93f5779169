#pragma once
// Data-aware edits, texts, check boxes, memos and drop-down lists. Each shows one field of
// the data set behind its data source and writes the user's input back into it; typing
// into a record that is not being edited starts editing when the data source allows it
// (auto-edit) and is refused otherwise.
#include "ui/controls/fielddatalink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// One-line edit. Shows the field's edit text while the record is being edited (or the
// edit has the focus and can take input), its display text otherwise; writes the text
// when it is left and when the record is posted.
class DBEdit : public QLineEdit, public ctl::FieldBinding {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void readFromField();
    void writeToField();
    void onTextEdited();
    bool m_showing = false;
};

// Read-only text showing the field's display text.
class DBText : public QLabel, public ctl::FieldBinding {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);

private:
    void readFromField();
};

// Check box for a boolean field: NULL shows the third (partially checked, not ticked)
// state; a click sets true or false at once.
class DBCheckBox : public QCheckBox, public ctl::FieldBinding {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);

protected:
    void nextCheckState() override;

private:
    void readFromField();
};

// Multi-line edit, written when left and when the record is posted.
class DBMemo : public QPlainTextEdit, public ctl::FieldBinding {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void readFromField();
    void onTextChanged();
    bool m_showing = false;
};

// Editable drop-down: free text with a list of suggestions the window fills (setItems).
// A picked suggestion is written at once, typed text when the control is left or the
// record is posted.
class DBComboBox : public QComboBox, public ctl::FieldBinding {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    // Replaces the suggestions; the field and the text shown stay as they are.
    void setItems(const QStringList& items);

signals:
    // The user changed the value (typed or picked) and the record took it.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void readFromField();
    void onTextEdited();
    void onActivated(int index);
    bool m_showing = false;
};

// Drop-down list with fixed entries: the picked entry's text becomes the field's value at
// once; a value that is no entry shows no selection.
class DBListCombo : public QComboBox, public ctl::FieldBinding {
    Q_OBJECT
public:
    explicit DBListCombo(QWidget* parent = nullptr);
    void setItems(const QStringList& items);

signals:
    // The user picked an entry and the record took it.
    void changed();

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    void readFromField();
    void onActivated(int index);
    bool m_showing = false;
};
