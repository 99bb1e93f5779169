#pragma once
// The master data windows: customers, objects, inspections (a grid on the left, the
// record's fields and the record buttons on the right) and the contractor's address. Each
// is created once at start-up, shown without blocking from the "Bearbeiten" menu and only
// hidden when closed. They edit the data module's data sets directly: typing starts
// editing, the record buttons post and commit.
#include <QLabel>
#include <QList>
#include <QWidget>

class DBEdit;
class DBListCombo;
class DBGrid;
class DBMemo;
class DBText;
class QGridLayout;
class QPushButton;
class QVBoxLayout;
class TDBDateTimePicker;
class TDBNavButton;

namespace ds {
class DataSet;
class DataSource;
}

// What the four windows share: "Schließen" (also Escape) and the close query about the
// data set the window edits.
class TfrmDlgMasterBase : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDlgMasterBase(QWidget* parent = nullptr);

    // The data set the window edits (null without a data module).
    ds::DataSet* editedDataSet() const;
    // Shows the window in front, without blocking the others; the record stays where it is.
    void showInFront();

public slots:
    // btnCancelClick / btnCloseClick: close the window (the close query may keep it open).
    void closeWindow();

protected:
    void setEditedSource(ds::DataSource* src) { m_source = src; }
    // Close query: a record in edit or insert state asks "Daten in Bearbeitung...\r\nSichern?".
    void closeEvent(QCloseEvent* event) override;
    // A caption with the control it belongs to, so messages about the field can name it.
    QLabel* caption(const QString& text, QWidget* buddy);

private:
    ds::DataSource* m_source = nullptr;
};

// Grid, fields and the five record buttons ("&Neu", "&Löschen", "Änd&ern", "&Sichern",
// "&Abbruch") over one data source; the subclasses add their fields.
class TfrmDlgListBase : public TfrmDlgMasterBase {
    Q_OBJECT
public:
    DBGrid* grid;
    QWidget* panelRight;
    TDBNavButton* btNew;
    TDBNavButton* DBNavButton2;
    TDBNavButton* DBNavButton1;
    TDBNavButton* DBNavButton3;
    TDBNavButton* DBNavButton5;
    QPushButton* btnCancel;

    // Focuses the window's first field; runs before "&Neu" and "Änd&ern".
    void btnNaviAction();

protected:
    // newAppends: "&Neu" appends (inspections) instead of inserting.
    TfrmDlgListBase(QWidget* parent, bool newAppends);
    // Binds grid and buttons to src; firstField takes the focus before "&Neu"/"Änd&ern";
    // fields in keyboard order, then "Schließen".
    void bind(ds::DataSource* src, QWidget* firstField, const QList<QWidget*>& keyboardOrder);
    QGridLayout* fields() const { return m_fields; }
    // Adds a row "caption | control" to the fields; returns the control.
    template <class W>
    W* addRow(const QString& text, W* control, const char* name)
    {
        addFieldRow(text, control, name);
        return control;
    }
    void addFieldRow(const QString& text, QWidget* control, const char* name);
    // The row "Plz/Ort" with two edits side by side.
    void addPlzOrtRow(const QString& text, QWidget* plz, QWidget* ort);
    // The memo takes the height left over.
    void addMemoRow(const QString& text, QWidget* memo, const char* name);

private:
    QGridLayout* m_fields;
    QWidget* m_firstField = nullptr;
    int m_row = 0;
};

// Address fields shared by customers and objects.
class TfrmDlgAdresse : public TfrmDlgListBase {
    Q_OBJECT
public:
    DBText* DBText1;
    // Objects only: the customer they belong to.
    DBText* DBText2 = nullptr;
    DBEdit* editName;
    DBEdit* editName2;
    DBEdit* editZusatz;
    DBEdit* editStrasse;
    DBEdit* editPlz;
    DBEdit* EditOrt;
    DBEdit* EditLand;
    DBEdit* editEMail = nullptr;
    DBEdit* editTelefon;
    DBEdit* editMobil;
    DBEdit* editFax;
    DBMemo* memoBemerkung;

protected:
    // The objects window shows the customer below the ID and has no e-mail address.
    TfrmDlgAdresse(QWidget* parent, ds::DataSource* src, bool objects);
};

class TfrmDlgKunden : public TfrmDlgAdresse {
    Q_OBJECT
public:
    explicit TfrmDlgKunden(QWidget* parent = nullptr);
    ~TfrmDlgKunden() override;
};

class TfrmDlgObjekte : public TfrmDlgAdresse {
    Q_OBJECT
public:
    explicit TfrmDlgObjekte(QWidget* parent = nullptr);
    ~TfrmDlgObjekte() override;
};

class TfrmDlgPruefungen : public TfrmDlgListBase {
    Q_OBJECT
public:
    explicit TfrmDlgPruefungen(QWidget* parent = nullptr);
    ~TfrmDlgPruefungen() override;

    DBText* DBText2;
    DBText* DBText1;
    DBEdit* editBezeichnung;
    TDBDateTimePicker* pickerDatum;
    TDBDateTimePicker* pickerNextDatum;
    DBEdit* editPruefer;
    DBEdit* editPruefgeraet;
    DBEdit* editSeriennummer;
    // the rules the inspection's measurements are judged by
    DBListCombo* cbPruefgrundlage;
    // the reason for the test and when the instrument is next due for calibration
    DBListCombo* cbPruefanlass;
    DBEdit* editKalibrierung;
    DBMemo* DBMemo1;
};

// The contractor's address: one record, "Sichern" and "Schließen".
class TfrmDlgAuftragnehmer : public TfrmDlgMasterBase {
    Q_OBJECT
public:
    explicit TfrmDlgAuftragnehmer(QWidget* parent = nullptr);
    ~TfrmDlgAuftragnehmer() override;

    DBText* DBText1;
    DBEdit* editname;
    DBEdit* editName2;
    DBEdit* editZusatz;
    DBEdit* editStrasse;
    DBEdit* editPlz;
    DBEdit* editOrt;
    DBEdit* editLand;
    TDBNavButton* DBNavButton1;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;
};

// The program's single instances; null while they do not exist.
extern TfrmDlgKunden* frmDlgKunden;
extern TfrmDlgObjekte* frmDlgObjekte;
extern TfrmDlgPruefungen* frmDlgPruefungen;
extern TfrmDlgAuftragnehmer* frmDlgAuftragnehmer;

// The master data windows that exist, for asking them before the connection or the
// program ends.
QList<QWidget*> masterDataWindows();
