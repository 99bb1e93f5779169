#pragma once
// The test item window: shown, not modal, centred over the main window, whenever the test
// items start editing or a new item. Descriptions and locations already used are offered
// as suggestions; the protection class shows its symbol; a cable over 5 m takes a length
// that sets the item's own protective conductor limit, shown in the line below it.
#include "data/windows.h"
#include "ui/recordwindow.h"

class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBListCombo;
class DBText;
class QLabel;
class QPushButton;

class TfrmMessobjekt : public TRecordWindow, public IMessobjektWindow {
    Q_OBJECT
public:
    // Registers itself with frmDM (when it exists) as the test item window.
    explicit TfrmMessobjekt(QWidget* parent = nullptr);
    ~TfrmMessobjekt() override;

    DBComboBox* cbBezeichnung;
    DBEdit* editNummer;
    DBCheckBox* chkLaenge;
    DBEdit* editLaenge;
    QLabel* lblLaenge;
    DBText* dbBezeichnung;
    DBText* DbBez1;
    DBText* DbGrenzwert0;
    DBText* DbBez2;
    DBListCombo* cbSchutzklasse;
    QLabel* Image1;
    DBComboBox* cbOrt;
    DBListCombo* cbPruefinterval;
    // cross-section of the cord in mm² and power of heating elements in kW
    DBEdit* editQuerschnitt;
    DBEdit* editHeizleistung;
    // a limit of its own for one value, with its reason
    DBListCombo* cbEigenerFuer;
    DBEdit* editEigenerWert;
    DBEdit* editEigenerGrund;
    DBEdit* EditSerienNr;
    DBEdit* EditHersteller;
    DBEdit* EditBemerkung;
    QPushButton* BitBtn1; // the cancel button, "&Abbrechen und Schließen"

    // Number of the class symbol shown: 1, 2, 3, or -1 for none.
    int FImageLoaded = -1;
    // How often a symbol picture was loaded (it is loaded only when the class changes).
    int imageLoads() const { return m_imageLoads; }

    void fillSchutzklassen();
    // Shows or hides the length and the limit line with the check box.
    void doBezeichnung();
    // Loads and shows symbol 1, 2 or 3; 0 or below clears the picture.
    void showImage(int number);

    // IMessobjektWindow
    void showImage(const QString& schutzklasse) override;
    void fillBezeichnungen() override;
    void fillOrte() override;
    void showWindow() override;

public slots:
    void cbSchutzklasseChange();
    void chkLaengeClick();

protected:
    // a new style redraws the class symbol in its text colour
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    int m_imageLoads = 0;
};

// The program's one test item window; null while it does not exist.
extern TfrmMessobjekt* frmMessobjekt;
