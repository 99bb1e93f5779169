#pragma once
// The small forms of the user administration: a new user (name, first and last name,
// password twice), a new password (twice), or the role in the database.
#include "app/core/dialogs.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmDlgUser : public QDialog {
    Q_OBJECT
public:
    TfrmDlgUser(const IDialogs::UserRequest& req, QWidget* parent = nullptr);

    // The answer as typed.
    IDialogs::UserRequest result() const;

    QLabel* lbUser = nullptr;
    QLineEdit* editUser = nullptr;
    QLineEdit* editFirstName = nullptr;
    QLineEdit* editLastName = nullptr;
    QLineEdit* editPassword = nullptr;
    QLineEdit* editRepeated = nullptr;
    QRadioButton* rbPruefer = nullptr;
    QRadioButton* rbNurLesen = nullptr;
    QRadioButton* rbKeine = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    IDialogs::UserRequest m_req;
};
