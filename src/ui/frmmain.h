#pragma once
// The main window: selection of customer, object and inspection, the test items of the
// chosen object with their search and sort, the current item's measurements, the statistics
// of the chosen inspection, the menu bar with the connection commands and the visual styles,
// and the connection state in the status bar.
#include "data/reportconnections.h"
#include "data/selection.h"
#include "data/windows.h"

#include "app/gui/elidedlabel.h"
#include "db/gui/databasewindowhost.h"
#include "ui/commandhost.h"
#include <QMainWindow>
#include <QStringList>
#include <QUrl>
#include <functional>

class DBEdit;
class DBGrid;
class DBText;
class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QWidget;
class TDBNavButton;
class DatabaseActions;
class DueListActions;
class TransferActions;

class TfrmMain : public QMainWindow, public IMainWindow, public IDatabaseWindowHost, public ICommandHost {
    Q_OBJECT
public:
    // Connects to the database and restores the last selection; needs frmDM.
    explicit TfrmMain(QWidget* parent = nullptr);
    // Stores the selection and the style while the database is still connected.
    ~TfrmMain() override;

    // Menu bar.
    QMenu* Datei1;
    // the current object's test items as a spreadsheet, and a list of them read in
    QAction* Exportieren1;
    QAction* PrueflingeImportieren1;
    QAction* Ende1;
    QMenu* Bearbeiten1;
    QAction* Kunden1;
    QAction* Objekte1;
    QAction* Prfungen1;
    QAction* N1;
    QAction* Auftragnehmer1;
    QAction* AktuellenBerichterzeugen1;
    QAction* Faelligkeiten1;
    QMenu* Ansicht1;
    QMenu* Einstellungen1;
    QAction* Prflinge1;
    QMenu* Datenbank1;
    QAction* Verbindung1;
    QAction* Neu1;
    QAction* N3;
    QAction* Verbinden1;
    QAction* Trennen1;
    QAction* Aktualisieren1; // F5, a window shortcut beside the menus
    QAction* N4;
    QAction* Backup1;
    QAction* SicherungErstellen1;
    QAction* SicherungZurueckspielen1;
    // the server's users and their roles; for the owner or SYSDBA on a server
    QAction* BenutzerVerwalten1;
    QAction* MesswerteImportieren1;
    QMenu* Hilfe1;
    QAction* OhmvistaHilfe1;
    QAction* N2;
    QAction* Info1;

    // Selection bar.
    QWidget* panelTop;
    QLabel* Label9;
    QComboBox* cbKunden;
    QLabel* Label10;
    QComboBox* cbObjekte;
    QLabel* Label1;
    QComboBox* cbPruefungen;

    // Test item area: the list, and beside it the current item, its commands, the search
    // and the statistics.
    QSplitter* Splitter1;
    QFrame* panelPrueflinge;
    DBGrid* gridPrueflinge;
    QWidget* panelCenter;
    QLabel* Label8;
    QLabel* Label2;
    DBEdit* editBezeichnung;
    QLabel* Label3;
    DBEdit* editNummer;
    QLabel* Label4;
    DBEdit* editSchutzklasse;
    QLabel* Label5;
    DBEdit* editOrt;
    QLabel* Label6;
    DBEdit* editPruefinterval;
    QLabel* Label7;
    TDBNavButton* DBNavButton1;
    TDBNavButton* DBNavButton2;
    TDBNavButton* DBNavButton3;
    QPushButton* btnSuchen;
    QLineEdit* editLocate;
    QPushButton* btnWeiterSuchen;
    // only the items not yet measured in the chosen inspection ("Nur offene")
    QCheckBox* cbNurOffene;
    QLabel* lbAnzahlPrueflinge;
    DBText* txtAnzahlPrueflinge;
    QLabel* lbGemessen;
    DBText* txtGemessen;
    QLabel* lbBestanden;
    DBText* txtBestanden;
    QLabel* lbFehlerhaft;
    DBText* txtFehlerhaft;
    QLabel* lbFehlerquote;
    DBText* txtFehlerquote;

    // Measurements of the current test item.
    QWidget* panelBottom;
    DBGrid* gridPruefung;
    TDBNavButton* btnMessungNeu;
    TDBNavButton* btnMessungBearbeiten;
    TDBNavButton* btnMessungLoeschen;
    QPushButton* btnBerichtErzeugen;

    // Status bar panels: connection state, database path.
    QLabel* StatusPanel0;
    ElidedLabel* StatusPanel1; // the database's path, shortened in the middle
    QString statusText(int panel) const;

    QStringList FStyleNames;
    int FCurrentStyleNum = 0;
    bool FPrueflingLocate = false;

    // Restores the stored selection when the database is connected.
    void Init2() override;
    // After a connect that succeeded (start-up, connection window, "Verbinden"): the
    // database menus the start-up enables become usable.
    void enableDatabaseMenus() override;
    // Stores the keys of the selected customer, object and inspection; a list without a
    // selection leaves its stored key.
    void storeSelection() override;
    // Closes the record windows before the connection goes; a window with unsaved input
    // asks first. False when one of them stays open.
    bool releaseRecordWindows() override;

    // ICommandHost
    QWidget* commandWindow() override;
    QString kundeName() const override;
    QString objektName() const override;
    QString pruefungName() const override;
    void reconnect() override;

    // IMainWindow
    void setStatusText(int panel, const QString& text) override;

    // The selection kept by the data module (TSelection); the lists show it.
    std::optional<int> selectedKundeId() const;
    std::optional<int> selectedObjektId() const;
    std::optional<int> selectedPruefungId() const;
    // Each reads the lists again through the selection, which keeps its keys where it can.
    virtual void fillCbKunden();
    virtual void fillCbObjekte();
    virtual void fillCbPruefungen();

    virtual void selectCbKunden(int id);
    virtual void selectCbObjekte(int id);
    virtual void selectCbPruefungen(int id);
    void showPrueflinge() override;
    virtual void setPrueflingeGemessen();
    virtual void locateKunde();
    virtual void locateObjekt();
    virtual void locatePruefling();
    // A label's code ("OV-" and the item's ID, as a hand scanner types it) in the search
    // field: goes to that customer, object and test item. False when the text is no code.
    bool locateScannedCode();
    // Goes to the test item wherever it is; "Kein Datensatz gefunden!" when it does not exist.
    void gotoPruefling(int id);

    // The named data connections the report layouts read.
    ReportConnections& reportConnections() { return FReportConnections; }

    // The report window: 0 for the current measurement, 1 for whole inspections.
    virtual void showBericht(int mode);

    // Chooses customer and object in the lists and makes the test item current; false
    // (after a message) when one of them no longer exists or edited data cannot be saved.
    bool gotoPruefling(int kundeId, int objektId, int prueflingId) override;


public slots:
    void Ende1Click();
    void Exportieren1Click();
    void PrueflingeImportieren1Click();
    void Kunden1Click();
    void Objekte1Click();
    void Prfungen1Click();
    void Auftragnehmer1Click();
    void AktuellenBerichterzeugen1Click();
    void Faelligkeiten1Click();
    void Ansicht1Click(QAction* sender);
    void Prflinge1Click();
    void Verbindung1Click();
    void Neu1Click();
    void Verbinden1Click();
    // After an action met a lost server: marks the connection lost and offers to connect
    // again, reading everything anew.
    void offerReconnect(QWidget* parent);
    void Trennen1Click();
    void Backup1Click();
    void SicherungErstellen1Click();
    // After the restore the user may switch to the new database.
    void SicherungZurueckspielen1Click();
    void BenutzerVerwalten1Click();
    void MesswerteImportieren1Click();
    // Commands that depend on the login's rights: user administration for the owner or
    // SYSDBA on a server, importing only for a login that may change data.
    void updateAccessCommands();
    // F5: reads the lists and grids again (others' saved records through a server),
    // keeping customer, object, inspection and test item.
    void Aktualisieren1Click();
    void OhmvistaHilfe1Click();
    void Info1Click();
    void btnSuchenClick();
    void btnWeiterSuchenClick();
    // Enter (13) searches like "Weiter S." and is swallowed (set to 0).
    void editLocateKeyPress(char& key);
    void cbKundenChange();
    void cbObjekteChange();
    void cbPruefungenChange();
    // column: the grid's column of a field of the test items (the field's index), which
    // stays the same column when the user moves it.
    void gridPrueflingeTitleClick(int column);
    void btnBerichtErzeugenClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A record window with unsaved input asks first; the program ends only when it lets go.
    void closeEvent(QCloseEvent* event) override;

    // Opens the customers, objects and inspections data sets for the restored selection.
    virtual void openSelectionDataSets();

private:
    // Shows the selection's lists and keys in the three lists.
    void showSelection();
    // Every change of the selection from this window: a refusal is shown, nothing moves.
    void moveSelection(const TSelection::Keys& keys, bool reread = false);
    // Goes to a test item; one hidden by "Nur offene" turns that off.
    void selectPrueflingShown(const TSelection::Keys& keys);
    // Saves a measurement or test item still being edited; throws when one is refused.
    void saveEditing() override;
    // The test item list's links to the record windows: save before a move, double click.
    void connectRecordWindows();
    void createMenus();
    void createPanels();
    QWidget* createCenterPanel();
    QWidget* createBottomPanel();
    void bindDataSources();
    // A key shared by several buttons: the one that can act is pressed; of several that can,
    // the focus moves on to the next and nothing runs.
    bool resolveAmbiguousShortcut(QAbstractButton* target);
    void createStatusBar();
    // Window size and place, splitter and columns as the user left them; anything stored
    // that cannot be used keeps the default.
    void restoreLayout();
    void storeLayout();
    // The sort arrow on the column the list is sorted by.
    void showSortArrow();
    // Where to start, shown in the empty test item list.
    void updateHints();
    void FormCreate();
    void initMainWindow();
    void FormDestroy();

    ReportConnections FReportConnections;
    TransferActions* m_transfer = nullptr;
    DatabaseActions* m_database = nullptr;
    DueListActions* m_dueList = nullptr;
    QList<QAbstractButton*> m_accelButtons;
    bool m_shown = false;
};

// The program's one main window; null before it is created and after it is gone.
extern TfrmMain* frmMain;
