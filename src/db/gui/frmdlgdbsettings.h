#pragma once
// The window "Datenbank Einstellungen": the key/value table SETTINGS of the database in a
// grid with a navigator, reached from the connection window.
#include <QDialog>

class DBGrid;
class DBNavigator;
class QPushButton;
class QWidget;

class TfrmDlgDbSettings : public QDialog {
    Q_OBJECT
public:
    // Opens the settings data set; it stays open when the window goes.
    explicit TfrmDlgDbSettings(QWidget* parent = nullptr);

    DBGrid* DBGrid1;
    QWidget* Panel1;
    DBNavigator* DBNavigator1;
    QPushButton* Button1;

public slots:
    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
};
