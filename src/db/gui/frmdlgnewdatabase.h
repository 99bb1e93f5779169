#pragma once
// The window "Neue Datenbank": creates a new database file with the full schema through a
// connection of its own. The database the program works with stays as it is.
#include "db/fb/connstring.h"
#include "db/fb/fbapi.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFirebird;

class TfrmDlgNewDatabase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgNewDatabase(QWidget* parent = nullptr);
    ~TfrmDlgNewDatabase() override;

    QLabel* Label1;
    QLineEdit* newDatabase;
    QToolButton* BitBtn1;
    QPushButton* btnCreate;
    QPushButton* btnOK;

    // Stays attached to the last file created until the window is destroyed.
    fb::Connection Database;
    fb::Transaction Transaction;

public slots:
    // Creates the file named in the path field.
    void doNewDatabase();
    void BitBtn1Click();
    void btnCreateClick();
    void btnOKClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The same on a server, with the server's login.
    void newServerDatabase(const fb::DatabaseName& name);
    std::unique_ptr<TFirebird> FFirebird;
    fb::ConnectParams m_fileParams; // the login for files, from the settings
};
