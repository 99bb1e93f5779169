#pragma once
// The test item window: shown, not modal, whenever the test items start editing or a new
// item. For now it edits the main fields of the current test item.
#include "data/windows.h"
#include "ui/recordwindow.h"

class DBEdit;
class QLabel;

class TfrmMessobjekt : public TRecordWindow, public IMessobjektWindow {
    Q_OBJECT
public:
    // Registers itself with frmDM (when it exists) as the test item window.
    explicit TfrmMessobjekt(QWidget* parent = nullptr);
    ~TfrmMessobjekt() override;

    DBEdit* editBezeichnung;
    DBEdit* editNummer;
    DBEdit* editSchutzklasse;
    DBEdit* editOrt;
    DBEdit* editPruefinterval;
    DBEdit* editSeriennr;

    // IMessobjektWindow
    void showImage(const QString& schutzklasse) override;
    void fillBezeichnungen() override;
    void fillOrte() override;
    void showWindow() override;
};

// The program's one test item window; null while it does not exist.
extern TfrmMessobjekt* frmMessobjekt;
