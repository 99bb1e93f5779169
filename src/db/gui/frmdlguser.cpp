#include "db/gui/frmdlguser.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

TfrmDlgUser::TfrmDlgUser(const IDialogs::UserRequest& req, QWidget* parent) : QDialog(parent), m_req(req)
{
    using Kind = IDialogs::UserRequest::Kind;
    setObjectName(QStringLiteral("frmDlgUser"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    if (req.kind == Kind::NewUser) {
        setWindowTitle(QStringLiteral("Neuer Benutzer"));
        editUser = new QLineEdit(req.user, this);
        editUser->setObjectName(QStringLiteral("editUser"));
        editFirstName = new QLineEdit(req.firstName, this);
        editFirstName->setObjectName(QStringLiteral("editFirstName"));
        editLastName = new QLineEdit(req.lastName, this);
        editLastName->setObjectName(QStringLiteral("editLastName"));
        form->addRow(QStringLiteral("&Benutzername"), editUser);
        form->addRow(QStringLiteral("&Vorname"), editFirstName);
        form->addRow(QStringLiteral("&Nachname"), editLastName);
    } else {
        setWindowTitle(req.kind == Kind::Password ? QStringLiteral("Kennwort ändern") : QStringLiteral("Rolle"));
        lbUser = new QLabel(req.user, this);
        lbUser->setObjectName(QStringLiteral("lbUser"));
        lbUser->setTextFormat(Qt::PlainText);
        form->addRow(QStringLiteral("Benutzer"), lbUser);
    }
    if (req.kind != Kind::Role) {
        editPassword = passwordEdit(this, "editPassword");
        editRepeated = passwordEdit(this, "editRepeated");
        form->addRow(QStringLiteral("&Kennwort"), editPassword);
        form->addRow(QStringLiteral("Kennwort &wiederholen"), editRepeated);
    }
    if (req.kind != Kind::Password) {
        rbPruefer = new QRadioButton(QStringLiteral("&Prüfer (lesen und ändern)"), this);
        rbPruefer->setObjectName(QStringLiteral("rbPruefer"));
        rbNurLesen = new QRadioButton(QStringLiteral("&Nur lesen"), this);
        rbNurLesen->setObjectName(QStringLiteral("rbNurLesen"));
        rbKeine = new QRadioButton(QStringLiteral("&keine"), this);
        rbKeine->setObjectName(QStringLiteral("rbKeine"));
        layout->addWidget(rbPruefer);
        layout->addWidget(rbNurLesen);
        layout->addWidget(rbKeine);
        (req.role == 1 ? rbPruefer : req.role == 2 ? rbNurLesen : rbKeine)->setChecked(true);
    }
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    btnOK->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

IDialogs::UserRequest TfrmDlgUser::result() const
{
    IDialogs::UserRequest r = m_req;
    if (editUser) {
        r.user = editUser->text().trimmed();
        r.firstName = editFirstName->text().trimmed();
        r.lastName = editLastName->text().trimmed();
    }
    if (editPassword) {
        r.password = editPassword->text();
        r.repeated = editRepeated->text();
    }
    if (rbPruefer)
        r.role = rbPruefer->isChecked() ? 1 : rbNurLesen->isChecked() ? 2 : 0;
    return r;
}
