#include "db/gui/frmdlglogin.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDlgLogin::TfrmDlgLogin(const IDialogs::LoginRequest& req, QWidget* parent) : QDialog(parent), m_req(req)
{
    setObjectName(QStringLiteral("frmDlgLogin"));
    setWindowTitle(QStringLiteral("Anmeldung am Datenbankserver"));
    auto* layout = new QVBoxLayout(this);
    lbServer = new QLabel(req.server, this);
    lbServer->setObjectName(QStringLiteral("lbServer"));
    lbServer->setTextFormat(Qt::PlainText);
    layout->addWidget(lbServer);
    auto* form = new QFormLayout;
    editUser = new QLineEdit(req.user, this);
    editUser->setObjectName(QStringLiteral("editUser"));
    editPassword = new QLineEdit(this);
    editPassword->setObjectName(QStringLiteral("editPassword"));
    editPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Benutzer"), editUser);
    form->addRow(QStringLiteral("&Kennwort"), editPassword);
    layout->addLayout(form);
    chkSavePassword = new QCheckBox(QStringLiteral("Kennwort &speichern"), this);
    chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));
    chkSavePassword->setToolTip(QStringLiteral("Das Kennwort wird im Schlüsselbund des Benutzers gespeichert."));
    layout->addWidget(chkSavePassword);
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    btnOK->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (req.user.isEmpty() ? editUser : editPassword)->setFocus();
}

IDialogs::LoginRequest TfrmDlgLogin::result() const
{
    IDialogs::LoginRequest r = m_req;
    r.user = editUser->text().trimmed();
    r.password = editPassword->text();
    r.remember = chkSavePassword->isChecked();
    return r;
}
