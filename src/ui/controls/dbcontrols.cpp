/*
 * Qt widgets bound to one field each through ctl::FieldBinding, whose m_link calls onDataChange to
 * show the field and onUpdateData to write the control back. The user's input first goes through
 * beginInput, which may start editing the record. A refused input beeps, and the link is reset or
 * the field shown again. Edits, memos and editable combos mark the link modified and write when
 * left, through ctl::commitOnLeave, or on the link's update. Check boxes and picked list entries
 * write at once under runGuarded. m_showing mutes the signals that the controls' own programmatic
 * changes raise.
 */
#include "ui/controls/dbcontrols.h"

#include "app/core/dialogs.h"
#include "ui/controls/errorbox.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// The same limit QLineEdit uses by default, so fields without a size are not cut.
constexpr int kNoLimit = 32767;

int maxLengthOf(const ds::Field* f)
{
    // Only text fields with a positive size limit the length; a missing field or any other type
    // gets no limit.
    return f && f->type() == ds::FieldType::Text && f->size() > 0 ? f->size() : kNoLimit;
}

} // namespace

// ------------------------------------------------------------------ DBEdit

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), FieldBinding(this)
{
    // The link calls these two callbacks: the first when the field's data changes, the second when
    // the record wants the control's value.
    m_link.onDataChange = [this] { readFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    // textEdited fires only for user edits, so the setText in readFromField does not mark the link
    // modified.
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
}

void DBEdit::readFromField()
{
    ds::Field* f = field();
    // The limit is set even without a field, so an unbound edit also drops an old field's limit.
    setMaxLength(maxLengthOf(f));
    if (!f) {
        setText(QString());
        return;
    }
    // the edit format while the value can be typed, the display format otherwise
    const bool forEdit = m_link.editing() || (hasFocus() && !isReadOnly() && m_link.canModify());
    setText(forEdit ? f->editText() : f->displayText());
    // a long value shows its beginning, not its end, until the user works in it
    if (!hasFocus())
        setCursorPosition(0);
}

void DBEdit::writeToField()
{
    if (ds::Field* f = field())
        f->setAsString(text());
}

void DBEdit::onTextEdited()
{
    // Only the first edit of a record that is not being edited asks beginInput; later edits just
    // mark the link modified.
    if (!m_link.editing() && !beginInput(this)) {
        dialogs().beep();
        m_link.reset();
        return;
    }
    m_link.setModified();
}

void DBEdit::keyPressEvent(QKeyEvent* e)
{
    // Escape with pending input resets the link and selects all; without pending input, Escape
    // goes on to QLineEdit.
    if (e->key() == Qt::Key_Escape && m_link.modified()) {
        m_link.reset();
        selectAll();
        e->accept();
        return;
    }
    // The key is checked before QLineEdit sees it, so a refused key never changes the text;
    // read-only edits skip the check and never beep.
    if (!isReadOnly() && ctl::isEditingKey(e) && !beginInput(this)) {
        dialogs().beep();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::focusInEvent(QFocusEvent* e)
{
    // Pending input is never overwritten, otherwise the edit switches to the field's edit format
    // on entry.
    if (!m_link.modified())
        readFromField();
    QLineEdit::focusInEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent* e)
{
    // The base handler runs first, then commitOnLeave decides by the focus reason whether to
    // write.
    QLineEdit::focusOutEvent(e);
    ctl::commitOnLeave(this, m_link, e->reason());
    // Without pending input the display format returns, and since the edit no longer has focus the
    // cursor goes back to 0.
    if (!m_link.modified())
        readFromField();
}

// ------------------------------------------------------------------ DBText

DBText::DBText(QWidget* parent) : QLabel(parent), FieldBinding(this)
{
    // field contents are never markup
    setTextFormat(Qt::PlainText);
    m_link.onDataChange = [this] { readFromField(); };
}

void DBText::readFromField()
{
    ds::Field* f = field();
    // A missing field shows an empty label.
    setText(f ? f->displayText() : QString());
}

// ------------------------------------------------------------------ DBCheckBox

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), FieldBinding(this)
{
    // Tristate is needed so that a NULL field can show the partial state.
    setTristate(true);
    m_link.onDataChange = [this] { readFromField(); };
}

void DBCheckBox::readFromField()
{
    Qt::CheckState s = Qt::Unchecked;
    if (ds::Field* f = field())
        s = f->isNull() ? Qt::PartiallyChecked : (f->asBoolean() ? Qt::Checked : Qt::Unchecked);
    setCheckState(s);
}

// Replaces QCheckBox's own cycling through the states with a direct write of true or false to the
// field.
void DBCheckBox::nextCheckState()
{
    // a click gives true or false; the third state comes only from a NULL field
    if (!field() || !beginInput(this)) {
        // With no field, or when editing is refused, the field is shown again, so the click leaves
        // no mark.
        readFromField();
        return;
    }
    // Unchecked or partial (NULL) becomes true; checked becomes false.
    const bool value = checkState() != Qt::Checked;
    ds::Field* f = field();
    runGuarded(this, [f, value] { f->setAsBoolean(value); });
    // The box is read again in either case, so it shows what the field holds, also after a failed
    // write.
    readFromField();
}

// ------------------------------------------------------------------ DBMemo

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), FieldBinding(this)
{
    // Tab moves to the next control instead of inserting a tab character.
    setTabChangesFocus(true);
    m_link.onDataChange = [this] { readFromField(); };
    m_link.onUpdateData = [this] {
        if (ds::Field* f = field())
            f->setAsString(toPlainText());
    };
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
}

void DBMemo::readFromField()
{
    ds::Field* f = field();
    // setPlainText raises textChanged; m_showing makes onTextChanged ignore it.
    m_showing = true;
    setPlainText(f ? f->editText() : QString());
    m_showing = false;
}

void DBMemo::onTextChanged()
{
    // textChanged also fires for programmatic text, unlike QLineEdit's textEdited, hence this
    // guard.
    if (m_showing)
        return;
    if (!m_link.editing() && !beginInput(this)) {
        dialogs().beep();
        m_link.reset();
        return;
    }
    m_link.setModified();
}

void DBMemo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_link.modified()) {
        m_link.reset();
        e->accept();
        return;
    }
    // In a memo Return and Enter insert line breaks, so they need the same permission as typing.
    const bool changesText = ctl::isEditingKey(e) || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!isReadOnly() && changesText && !beginInput(this)) {
        dialogs().beep();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::insertFromMimeData(const QMimeData* source)
{
    // Paste and drop arrive here, not through keyPressEvent, so they are checked separately.
    if (!isReadOnly() && !beginInput(this)) {
        dialogs().beep();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    // The memo writes only through commitOnLeave or the link's update, never while typing.
    ctl::commitOnLeave(this, m_link, e->reason());
}

// ------------------------------------------------------------------ DBComboBox

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent), FieldBinding(this)
{
    setEditable(true);
    // Enter must not add the typed text to the suggestions
    setInsertPolicy(QComboBox::NoInsert);
    m_link.onDataChange = [this] { readFromField(); };
    m_link.onUpdateData = [this] {
        if (ds::Field* f = field())
            f->setAsString(currentText());
    };
    // Only user edits in the line edit mark input; picks come through activated.
    connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::onTextEdited);
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
    // Rows added to the model outside setItems may change the text shown, so the field's value is
    // shown again unless input is pending.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_showing && !m_link.modified())
            readFromField();
    });
}

void DBComboBox::setItems(const QStringList& items)
{
    // clear() empties the edit text, so the current text is saved first.
    const QString keep = currentText();
    m_showing = true;
    clear();
    addItems(items);
    m_showing = false;
    if (m_link.modified()) {
        // typed text not yet written stays as typed
        m_showing = true;
        // The kept text selects its matching suggestion, or none at -1, and setEditText restores
        // it even when no suggestion matches.
        setCurrentIndex(findText(keep));
        setEditText(keep);
        m_showing = false;
    } else {
        readFromField();
    }
}

void DBComboBox::readFromField()
{
    ds::Field* f = field();
    const QString t = f ? f->editText() : QString();
    m_showing = true;
    lineEdit()->setMaxLength(maxLengthOf(f));
    // The index comes first because setting it changes the edit text; setEditText then shows the
    // field's text also when no suggestion matches.
    setCurrentIndex(findText(t));
    setEditText(t);
    m_showing = false;
}

void DBComboBox::onTextEdited()
{
    if (m_showing)
        return;
    // Only the first edit in a record that is not being edited asks beginInput; changed() is
    // emitted after each accepted edit.
    if (!m_link.editing() && !beginInput(this)) {
        dialogs().beep();
        m_link.reset();
        return;
    }
    m_link.setModified();
    emit changed();
}

void DBComboBox::onActivated(int index)
{
    if (m_showing)
        return;
    // Unlike typing, every pick asks beginInput, because a pick is written at once.
    if (!beginInput(this)) {
        dialogs().beep();
        m_link.reset();
        return;
    }
    // the picked entry may have been replaced by the field's value while editing began
    m_showing = true;
    setCurrentIndex(index);
    m_showing = false;
    m_link.setModified();
    // A pick is written to the record right away; if the write fails the link is reset and
    // changed() is not emitted.
    if (runGuarded(this, [this] { m_link.updateRecord(); }))
        emit changed();
    else
        m_link.reset();
}

void DBComboBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_link.modified()) {
        m_link.reset();
        e->accept();
        return;
    }
    // Unlike DBEdit there is no read-only check, so any editing key asks beginInput.
    if (ctl::isEditingKey(e) && !beginInput(this)) {
        dialogs().beep();
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DBComboBox::wheelEvent(QWheelEvent* e)
{
    // scrolling over a window must not change records in passing
    if (hasFocus())
        QComboBox::wheelEvent(e);
    else
        e->ignore();
}

void DBComboBox::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    // Typed text is written here or on the link's update; picks were already written in
    // onActivated.
    ctl::commitOnLeave(this, m_link, e->reason());
}

// ------------------------------------------------------------------ DBListCombo

DBListCombo::DBListCombo(QWidget* parent) : QComboBox(parent), FieldBinding(this)
{
    m_link.onDataChange = [this] { readFromField(); };
    connect(this, &QComboBox::activated, this, &DBListCombo::onActivated);
    // Rows added outside setItems may change which entry matches the field, so the selection is
    // recomputed.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_showing)
            readFromField();
    });
}

void DBListCombo::wheelEvent(QWheelEvent* e)
{
    // Same rule as DBComboBox: only a focused list reacts to the wheel.
    if (hasFocus())
        QComboBox::wheelEvent(e);
    else
        e->ignore();
}

void DBListCombo::setItems(const QStringList& items)
{
    m_showing = true;
    clear();
    addItems(items);
    m_showing = false;
    // The field decides the selection after the items are replaced; the list keeps no typed text.
    readFromField();
}

void DBListCombo::readFromField()
{
    int index = -1;
    // NULL shows no selection; otherwise the entry matching the value's string is chosen, and
    // failing that the one matching its display text.
    if (ds::Field* f = field(); f && !f->isNull()) {
        index = findText(f->asString());
        if (index < 0)
            index = findText(f->displayText());
    }
    m_showing = true;
    setCurrentIndex(index);
    m_showing = false;
}

void DBListCombo::onActivated(int index)
{
    if (m_showing)
        return;
    // A pick of no entry, or a refused edit, beeps and restores the selection from the field.
    if (index < 0 || !beginInput(this)) {
        dialogs().beep();
        readFromField();
        return;
    }
    ds::Field* f = field();
    const QString t = itemText(index);
    const bool ok = runGuarded(this, [f, &t] { f->setAsString(t); });
    // The list is read again whether or not the write worked, and changed() is emitted only on
    // success.
    readFromField();
    if (ok)
        emit changed();
}
