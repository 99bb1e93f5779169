#include "ui/controls/fielddatalink.h"

#include "app/core/dialogs.h"
#include "data/dataset/errors.h"
#include "ui/controls/errorbox.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace ctl {

void FieldDataLink::setFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    refresh();
}

ds::Field* FieldDataLink::field() const
{
    ds::DataSet* d = dataSet();
    if (!d || !d->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return d->findField(m_fieldName);
}

bool FieldDataLink::canModify() const
{
    ds::Field* f = field();
    return f && !f->isReadOnly() && !f->isCalculated() && f->dataSet()->canModify();
}

bool FieldDataLink::editing() const
{
    ds::DataSet* d = dataSet();
    return d && d->isEditing();
}

bool FieldDataLink::edit()
{
    if (!canModify())
        return false;
    if (editing())
        return true;
    m_inEdit = true;
    try {
        const bool ok = DataLink::edit();
        m_inEdit = false;
        return ok && canModify();
    } catch (...) {
        m_inEdit = false;
        throw;
    }
}

void FieldDataLink::reset()
{
    m_modified = false;
    if (onDataChange)
        onDataChange();
}

void FieldDataLink::refresh()
{
    if (onActiveChange)
        onActiveChange();
    reset();
}

void FieldDataLink::updateRecord()
{
    if (!m_modified)
        return;
    ++m_writeAttempts;
    if (field() && onUpdateData)
        onUpdateData();
    m_modified = false;
}

void FieldDataLink::dataChange()
{
    if (m_inEdit)
        return;
    m_modified = false;
    if (onDataChange)
        onDataChange();
}

void FieldDataLink::activeChanged()
{
    if (onActiveChange)
        onActiveChange();
    dataChange();
}

void FieldDataLink::dataSetChanged()
{
    dataChange();
}

void FieldDataLink::recordChanged(ds::Field* f)
{
    // a calculated field follows every other field of the record
    ds::Field* mine = field();
    if (!f || f == mine || (mine && mine->isCalculated()))
        dataChange();
}

void FieldDataLink::editingChanged()
{
    if (onEditingChange)
        onEditingChange();
}

void FieldDataLink::updateData()
{
    updateRecord();
}


namespace {

// Every field control alive, for handing over pending input.
std::vector<FieldBinding*>& bindings()
{
    static std::vector<FieldBinding*> all;
    return all;
}

} // namespace

FieldBinding::FieldBinding(QObject* owner) : m_owner(owner)
{
    bindings().push_back(this);
}

FieldBinding::~FieldBinding()
{
    QObject::disconnect(m_watch);
    auto& all = bindings();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void commitPendingInput(ds::DataSet* dataSet)
{
    if (!dataSet)
        return;
    for (FieldBinding* b : std::vector<FieldBinding*>(bindings())) {
        if (b->hasPendingInput() && b->dataSource() && b->dataSource()->dataSet() == dataSet)
            b->commitPending();
    }
}

void FieldBinding::setDataSource(ds::DataSource* src)
{
    if (src == m_link.dataSource())
        return;
    QObject::disconnect(m_watch);
    m_link.setDataSource(src);
    if (src) {
        // the source clears the link when it goes; show that
        m_watch = QObject::connect(src, &QObject::destroyed, m_owner, [this] { m_link.refresh(); });
    }
    m_link.refresh();
}

bool FieldBinding::beginInput(QWidget* control)
{
    try {
        if (m_link.edit())
            return true;
    } catch (const std::exception& e) {
        m_link.reset();
        showError(e, control);
        return false;
    }
    return false;
}

bool isEditingKey(const QKeyEvent* e)
{
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo)
        || e->matches(QKeySequence::Redo) || e->matches(QKeySequence::DeleteStartOfWord)
        || e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteEndOfLine)
        || e->matches(QKeySequence::DeleteCompleteLine))
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

void commitOnLeave(QWidget* control, FieldDataLink& link, int focusReason)
{
    // another window or a popup taking the focus is no leaving
    if (focusReason == Qt::ActiveWindowFocusReason || focusReason == Qt::PopupFocusReason)
        return;
    if (!link.modified())
        return;
    try {
        link.updateRecord();
    } catch (const std::exception& e) {
        const bool silent = dynamic_cast<const ds::Abort*>(&e) != nullptr;
        const QString text = ds::errorText(e);
        const int attempt = link.writeAttempts();
        QPointer<QWidget> w(control);
        FieldDataLink* l = &link;
        QTimer::singleShot(0, control, [w, l, silent, text, attempt] {
            // the record may have been cancelled or left meanwhile
            if (!w || !l->editing())
                return;
            // a later attempt (a post, a move) has shown the error already
            if (!silent && l->writeAttempts() == attempt)
                dialogs().message(w, text, QString(), IDialogs::Error);
            if (w && w->isVisible())
                w->setFocus(Qt::OtherFocusReason);
        });
    }
}

} // namespace ctl
