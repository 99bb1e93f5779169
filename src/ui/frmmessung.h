#pragma once
// The measurement window: shown, not modal, whenever a measurement starts being edited or
// a new one is started. For now it edits the values and the remark of the current one.
#include "data/windows.h"
#include "ui/recordwindow.h"

class DBEdit;
class DBMemo;
class QLabel;

class TfrmMessung : public TRecordWindow, public IMessungWindow {
    Q_OBJECT
public:
    // Registers itself with frmDM (when it exists) as the measurement window.
    explicit TfrmMessung(QWidget* parent = nullptr);
    ~TfrmMessung() override;

    QLabel* Label9; // heading of the comparison record
    DBEdit* editPruefdatum;
    DBEdit* editSchutzleitwiderstand;
    DBEdit* editIsolationspruefung;
    DBEdit* editErsatzableitstrom;
    DBEdit* editDifferenzstrom;
    DBEdit* editBeruehrungstrom;
    DBMemo* memoBemerkung;

    // IMessungWindow
    void setGrenzwerte() override;
    bool isWindowVisible() const override;
    void showWindow() override;
    void setVergleichTitel(const QString& text) override;
};

// The program's one measurement window; null while it does not exist.
extern TfrmMessung* frmMessung;
