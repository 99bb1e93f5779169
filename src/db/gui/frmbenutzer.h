#pragma once
// "Benutzer verwalten": the users of the database server with their names and their role
// in the connected database; new users, passwords, roles and removal go through the
// server's own user management (useradmin.h). For the owner or SYSDBA on a server.
#include <QDialog>

class QPushButton;
class QTableWidget;

namespace fb {
class Connection;
}

class TfrmBenutzer : public QDialog {
    Q_OBJECT
public:
    // Works on `conn` (the data module's connection); it stays owned by the caller.
    explicit TfrmBenutzer(fb::Connection* conn, QWidget* parent = nullptr);

    QTableWidget* grdBenutzer;
    QPushButton* btnNeu;
    QPushButton* btnKennwort;
    QPushButton* btnRolle;
    QPushButton* btnLoeschen;
    QPushButton* btnSchliessen;

    // Reads the users again, keeping the chosen one when it is still there.
    void fill();
    // The user of the current row; empty when none is chosen.
    QString selectedUser() const;
    bool selectUser(const QString& name);

public slots:
    void btnNeuClick();
    void btnKennwortClick();
    void btnRolleClick();
    void btnLoeschenClick();

private:
    void updateButtons();
    fb::Connection* FConnection;
};
