#include "ui/recordwindow.h"

#include "app/core/dialogs.h"
#include "data/dataset/dataset.h"
#include "ui/controls/errorbox.h"
#include "ui/controls/fielddatalink.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TRecordWindow::TRecordWindow(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    auto* layout = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("&Sichern und Schließen"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("&Abbrechen und Schließen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter on a focused button presses it, as in any dialog
    btnCancel->setAutoDefault(true);
    btnSave->setAutoDefault(true);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnSave);
    layout->addLayout(buttons);
    m_buttons = buttons;
    connect(btnSave, &QPushButton::clicked, this, &TRecordWindow::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TRecordWindow::btnCancelClick);
}

void TRecordWindow::showInFront()
{
    show();
    raise();
    activateWindow();
}

bool TRecordWindow::finishEditing(bool save)
{
    ds::DataSet* d = m_source ? m_source->dataSet() : nullptr;
    if (!d || !d->isEditing())
        return true;
    return runGuarded(this, [d, save] {
        if (save) {
            ctl::commitPendingInput(d);
            d->post();
        } else {
            d->cancel();
        }
    });
}

void TRecordWindow::btnSaveClick()
{
    if (finishEditing(true))
        hide();
}

void TRecordWindow::btnCancelClick()
{
    if (finishEditing(false))
        hide();
}

void TRecordWindow::closeEvent(QCloseEvent* event)
{
    ds::DataSet* d = m_source ? m_source->dataSet() : nullptr;
    if (!d || !d->isEditing()) {
        event->accept();
        return;
    }
    const int answer = dialogs().message(this, QStringLiteral("Daten in Bearbeitung...\r\nSichern?"), QString(),
                                         IDialogs::Question, IDialogs::Yes | IDialogs::No | IDialogs::Cancel,
                                         IDialogs::Cancel);
    if (answer == IDialogs::Yes || answer == IDialogs::No) {
        if (finishEditing(answer == IDialogs::Yes)) {
            event->accept();
            return;
        }
    }
    event->ignore();
}

void TRecordWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape reaches the window when no control wants it (a control with pending input
    // drops that first): it is "&Abbrechen und Schließen"
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        btnCancel->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
