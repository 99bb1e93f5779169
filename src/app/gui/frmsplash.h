#pragma once
// The Info window: product name with version, logo and maker's notice.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    // version: the four-part version text; by default the program's own.
    explicit TfrmSplash(QWidget* parent = nullptr);
    TfrmSplash(QWidget* parent, const QString& version);

    // "Ohmvista V" followed by the first six characters of the version text.
    static QString titleText(const QString& version);

    QLabel* Label1;
    QLabel* Image1;
    QLabel* Label2;
    QPushButton* Button1;
};
