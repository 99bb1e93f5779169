#pragma once
// "Prüfplaketten drucken": the labels of the inspection chosen in the report window, on an
// A4 sheet or a 62 mm roll, for the passed items or all measured ones; printed or saved as
// a PDF document.
#include "report/engine/labels.h"

#include "ui/controls/modalrun.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfrmPlaketten : public QDialog, public ModalRun<TfrmPlaketten, void> {
    Q_OBJECT
public:
    // Reads the inspection's items; the caller checks hasItems() before showing it.
    TfrmPlaketten(int pruefungId, const QString& pruefungName, QWidget* owner = nullptr);

    QRadioButton* rbBogen;
    QRadioButton* rbRolle;
    QSpinBox* editStart;
    QRadioButton* rbBestanden;
    QRadioButton* rbAlle;
    QLabel* lbAnzahl;
    QPushButton* btnDrucken;
    QPushButton* btnPdf;
    QPushButton* btnAbbrechen;

    bool hasMeasured() const { return !m_all.empty(); }
    // The labels of the current choice.
    const std::vector<report::LabelItem>& items() const;
    report::LabelOptions options() const;
    report::PageStream pages() const;

    // How the window runs modally; tests replace it.

public slots:
    void btnDruckenClick();
    void btnPdfClick();

private:
    void choiceChanged();

    QString m_name;
    QString m_contractor;
    std::vector<report::LabelItem> m_all;
    std::vector<report::LabelItem> m_passed;
};

// The command of the report window: a message when the inspection has nothing to label.
void showPlaketten(QWidget* owner, int pruefungId, const QString& pruefungName);
