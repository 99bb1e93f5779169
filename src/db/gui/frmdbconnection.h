#pragma once
// The connection window: pick a database file, test it on the live connection, or store
// it and connect.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace fb {
struct DatabaseName;
}

class TfrmDbConnection : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDbConnection(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* editDatabase;
    QToolButton* BitBtn1;
    QPushButton* btnTest;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    // Login of a database server; enabled while the field names a server.
    QLabel* Label2;
    QLineEdit* editUser;
    QLabel* Label3;
    QLineEdit* editPassword;
    QCheckBox* chkSavePassword;

public slots:
    void BitBtn1Click();
    void btnTestClick();
    void btnOKClick();
    void btnCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDbSettings();
    void updateLoginFields();
    // Keeps the server login typed here (settings, this run, keyring); false when the
    // keyring refused the password, after telling the user.
    void keepLogin();
    // The user typed, or the one last used on that server.
    QString loginUser(const fb::DatabaseName& name) const;
    // False, after saying why, when the server could not take that user name.
    bool loginNameAccepted(const fb::DatabaseName& name);
};
