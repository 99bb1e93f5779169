#pragma once
// The measurement window: shown, not modal, whenever a measurement starts being edited or
// a new one is started. Row by row it shows the limit for the item's protection class, the
// comparison measurement (in bold), the value edits with their clear buttons and the
// passed flags; below them the overall result, the date and the remark.
#include "data/windows.h"
#include "ui/recordwindow.h"

#include <vector>

class DBCheckBox;
class DBEdit;
class DBListCombo;
class DBMemo;
class DBText;
class QFrame;
class QLabel;
class QToolButton;
class TSpinButton;
class TWrapButton;

class TfrmMessung : public TRecordWindow, public IMessungWindow {
    Q_OBJECT
public:
    // Registers itself with frmDM (when it exists) as the measurement window.
    explicit TfrmMessung(QWidget* parent = nullptr);
    ~TfrmMessung() override;

    // Header bar: the current test item.
    QFrame* Panel3;
    DBText* txtBezeichnung;
    DBText* txtNummer;
    DBText* txtSchutzklasse;
    DBText* txtOrt;

    QLabel* txtPruefung; // the inspection the measurement is filed under: name and date
    QLabel* Label9; // heading of the comparison column

    // Limit column.
    QLabel* Label17_1;
    DBText* DBText10; // the item's own protective conductor limit
    QLabel* Label17_2;
    QLabel* Label18;
    QLabel* Label19;
    QLabel* Label20;
    QLabel* Label21;

    // Comparison column, top to bottom.
    DBText* vorherSichtpruefung;
    DBText* vorherSchutzleitwiderstand;
    DBText* vorherIsolationspruefung;
    DBText* vorherErsatzableitstrom;
    DBText* vorherDifferenzstrom;
    DBText* vorherBeruehrungstrom;
    DBText* vorherFunktionspruefung;
    DBText* vorherPruefdatum;

    DBEdit* editSchutzleitwiderstand;
    DBEdit* editIsolationspruefung;
    DBEdit* editErsatzableitstrom;
    DBEdit* editDifferenzstrom;
    DBEdit* editBeruehrungstrom;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton5;

    DBCheckBox* chkSichtpruefung;
    DBCheckBox* chkSchutzleitwiderstand;
    DBCheckBox* chkIsolationspruefung;
    DBCheckBox* chkErsatzableitstrom;
    DBCheckBox* chkDifferenzstrom;
    DBCheckBox* chkBeruehrungstrom;
    DBCheckBox* chkFunktionspruefung;

    DBText* DBText9; // overall result
    // how the protective conductor current was measured, and the insulation test voltage
    DBListCombo* cbVerfahren;
    DBListCombo* cbPruefspannung;
    DBEdit* editPruefdatum;
    TSpinButton* spinPruefdatum;
    DBMemo* DBMemo1;

    TWrapButton* btnCopy;

    // Fills the empty values and the empty remark from the comparison measurement.
    void copyVorherigeMessung();

    // IMessungWindow
    void setGrenzwerte() override;
    bool isWindowVisible() const override;
    void showWindow() override;
    void closeWindow() override;
    void setVergleichTitel(const QString& text) override;

public slots:
    void btnCopyClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void spinPruefdatumUpClick();
    void spinPruefdatumDownClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<DBText*> m_zeichen; // bound marks in front of the value edits
    void FormShow();
    void showPruefung();
    // Sets a measured value to empty (its flag then follows by the data rule).
    void clearValue(const char* field);
    // PRUEFDATUM plus days, the time of day kept.
    void shiftPruefdatum(int days);
};

// The program's one measurement window; null while it does not exist.
extern TfrmMessung* frmMessung;
