#pragma once
// The database settings window, reached from the connection window.
#include <QDialog>

class QPushButton;

class TfrmDlgDbSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgDbSettings(QWidget* parent = nullptr);

    QPushButton* btnClose;
};
