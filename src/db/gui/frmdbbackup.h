#pragma once
// The window "Backup Datenbank": copies the database file, under a name stamped with the
// time the window opened, into the backup folder the user chose.
#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class TfrmDbBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDbBackup(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* editDatabase;
    QToolButton* btnOpenPath;
    QPushButton* btnCopy;
    QPushButton* btnClose;
    QProgressBar* progressCopy;

    // Fixed when the window is created: "yyyyMMdd_HHmm_" + the database file's name.
    const QString& newFilename() const { return FNewFilename; }

public slots:
    void btnOpenPathClick();
    void btnCopyClick();
    void btnCloseClick();

private:
    void FormCreate();
    // The database file the data module works with.
    static QString databasePath();

    QString FNewFilename;
};
