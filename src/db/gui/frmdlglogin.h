#pragma once
// Asks for the login of a database server: user, password (never shown) and whether the
// password goes to the keyring.
#include "app/core/dialogs.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDlgLogin : public QDialog {
    Q_OBJECT
public:
    TfrmDlgLogin(const IDialogs::LoginRequest& req, QWidget* parent = nullptr);

    // The answer as typed.
    IDialogs::LoginRequest result() const;

    QLabel* lbServer;
    QLineEdit* editUser;
    QLineEdit* editPassword;
    QCheckBox* chkSavePassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    IDialogs::LoginRequest m_req;
};
