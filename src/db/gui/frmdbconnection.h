#pragma once
// The connection window: pick a database file, test it on the live connection, or store
// it and connect.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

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

public slots:
    void BitBtn1Click();
    void btnTestClick();
    void btnOKClick();
    void btnCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDbSettings();
};
