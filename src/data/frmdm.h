#pragma once
// The data module: owns the settings store, the one database connection and its one
// transaction, every data set and the selection of customer, object, inspection and test
// item. It reaches windows only through the nullable interfaces of windows.h, so all of it
// runs without any window.
#include "app/core/settings.h"
#include "data/bewertung.h"
#include "data/dataset/dataset.h"
#include "data/dataset/query.h"
#include "data/prueflingstatus.h"
#include "data/selection.h"
#include "data/tfirebirdext.h"
#include "data/tgrenzwerte.h"
#include "data/windows.h"
#include "db/core/dbroles.h"
#include "db/fb/fbapi.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class TfrmDM : public QObject {
    Q_OBJECT
public:
    explicit TfrmDM(QObject* parent = nullptr);
    ~TfrmDM() override;

    TSettings& Settings() { return *FSettings; }
    // The current customer, object, inspection and test item; the main window shows it.
    TSelection& Selection() { return *FSelection; }

    // The connection and its transaction. Declared in this order: the transaction
    // refers to the connection.
    fb::Connection Database;
    fb::Transaction Transaction;

    // Attaches to Settings().DBName(), brings the schema up to date, starts the
    // transaction and opens the data sets. Reports every failure itself; true when
    // the database is ready for work.
    bool Connect();
    // A database file for this run only (the batch export); empty: the stored one.
    QString FDBNameOverride;
    // Set by the batch export: Connect refuses a database without this program's tables
    // before the upgrade writes anything, says so and sets FForeignDatabase.
    bool FRefuseForeignDatabase = false;
    bool FForeignDatabase = false;
    // Whether the attached database has the tables of this program.
    bool hasProgramTables();
    // What the login may do on the connected database: on a server its role (read-only
    // users cannot save), the owner or SYSDBA everything; a local file everything.
    const dbroles::Access& access() const { return FAccess; }
    // "First Last" of the server login, empty when unknown (or a local file).
    const QString& loginFullName() const { return FLoginFullName; }

    bool FormValid() const { return FFormValid; }
    void setFormValid(bool v) { FFormValid = v; }

    const QString& PrueflingeSortDir() const { return FPrueflingeSortDir; }
    void setPrueflingeSortDir(const QString& v) { FPrueflingeSortDir = v; }
    const QString& PrueflingeSortField() const { return FPrueflingeSortField; }
    void setPrueflingeSortField(const QString& v) { FPrueflingeSortField = v; }
    int PrueflingeSortColumn() const { return FPrueflingeSortColumn; }
    void setPrueflingeSortColumn(int v) { FPrueflingeSortColumn = v; }

    // Windows the data module may update; null while the window does not exist.
    IMainWindow* frmMain = nullptr;
    IMessobjektWindow* frmMessobjekt = nullptr;
    IMessungWindow* frmMessung = nullptr;
    void setFrmMain(IMainWindow* w) { frmMain = w; }
    void setFrmMessobjekt(IMessobjektWindow* w) { frmMessobjekt = w; }
    void setFrmMessung(IMessungWindow* w) { frmMessung = w; }

    // The message shown when attaching fails: the cause, i.e. the German sentence for it
    // (when there is one) followed by the engine's text; the fixed line
    // (attachInUseLine) before it only when another program holds the file.
    static QString attachFailureText(const QString& path, const QString& engineText,
                                     const QString& germanCause = QString(), bool heldByAnother = false);
    static QString attachInUseLine();
    // The same for an error of the engine: for a server, a German line on a refused login
    // or a server out of reach comes before the engine's own text.
    static QString attachFailureText(const QString& path, const fb::Error& e);
    // Sets the connection's user and password for its database name: the embedded ones
    // from the settings, or a server login (asked for when unknown). False when cancelled.
    bool applyLogin(QObject* parent);

    // -- master data: customers -> objects -> inspections, the contractor, the settings table
    ds::DataSet* dsetAuftragnehmer = nullptr;
    ds::DataSource* dsrcAuftragnehmer = nullptr;
    ds::DataSet* dsetKunden = nullptr;
    ds::DataSource* dsrcKunden = nullptr;
    ds::DataSet* dsetObjekte = nullptr;
    ds::DataSource* dsrcObjekte = nullptr;
    ds::DataSet* dsetPruefungen = nullptr;
    ds::DataSource* dsrcPruefungen = nullptr;
    ds::DataSet* dsetPruefungen2 = nullptr;
    ds::DataSource* dsrcPruefungen2 = nullptr;
    ds::DataSet* dsetDbSettings = nullptr;
    ds::DataSource* dsrcDbSettings = nullptr;

    void dsetKundenAfterPost(ds::DataSet& d);
    void dsetObjekteNewRecord(ds::DataSet& d);
    void dsetObjekteAfterPost(ds::DataSet& d);
    void dsetPruefungen2NewRecord(ds::DataSet& d);
    void dsetPruefungen2AfterPost(ds::DataSet& d);
    // Refuses another rule set for an inspection that has measurements.
    void dsetPruefungen2PRUEFGRUNDLAGEChange(ds::Field& f);
    // After a delete the main window's lists drop the record and what hung on it.
    void dsetKundenAfterDelete(ds::DataSet& d);
    void dsetObjekteAfterDelete(ds::DataSet& d);
    void dsetPruefungen2AfterDelete(ds::DataSet& d);
    void dsetAuftragnehmerCalcFields(ds::DataSet& d);
    // An object needs a customer, an inspection an object: refused before the insert.
    void dsetObjekteBeforeInsert(ds::DataSet& d);
    void dsetPruefungen2BeforeInsert(ds::DataSet& d);

    // -- test items, limit values and measurements (frmdm_pruefung.cpp)
    TFirebirdExt& FirebirdExt() { return *FFirebirdExt; }
    TRecGrenzwert GetGrenzwert(int index) const { return FGrenzwerte->GetGrenzwert(index); }
    double GetGrenzwertValue(int index) const { return FGrenzwerte->GetValue(index); }
    void SetGrenzwertValue(int index, double value) { FGrenzwerte->SetValue(index, value); }
    TGrenzwerte& Grenzwerte() { return *FGrenzwerte; }

    ds::DataSet* dsetPrueflinge = nullptr;
    ds::DataSource* dsrcPrueflinge = nullptr;
    ds::DataSet* dsetPruefschritte = nullptr;
    ds::DataSource* dsrcPruefschritte = nullptr;
    ds::DataSet* dsetPruefschrittVorher = nullptr;
    ds::DataSet* dsetPruefschrittLetzter = nullptr;
    ds::DataSource* dsrcPruefschrittVorher = nullptr;
    std::unique_ptr<ds::Query> qryCheckPruefling;
    std::unique_ptr<ds::Query> qryCheckPruefschritt;

    // Rebuilds the test item select from the sort state and reopens it for the chosen
    // object; an item being edited is posted first. A sort field that is no column of
    // PRUEFLINGE, or a direction other than "ASC"/"DESC", raises DataError and leaves the
    // data set as it was.
    void setPrueflingeSQL();
    // Other test items of the object with this number; -1 when the query gives no row.
    int checkPruefling(int Id, int ObjekteId, const QString& Nummer);
    // Locks the object's row in the transaction (through a server only); a lock held by
    // another user is refused with a message and Abort.
    void lockObjektForNumber(int objekteId);
    // Name and date of an inspection ("Frühjahr 2025 vom 01.03.2025"); empty when there is none.
    QString pruefungTitel(int pruefungId);
    // Measurements of the test item in the inspection; -1 when the query gives no row.
    int checkPruefschritt(int PrueflingId, int PruefungId);
    // Visual and functional check passed and no judged value failed (by field name).
    bool calcPruefungBestanden(ds::DataSet& d);

    void dsetPrueflingeAfterOpen(ds::DataSet& d);
    void dsetPrueflingeAfterScroll(ds::DataSet& d);
    void dsetPrueflingeNewRecord(ds::DataSet& d);
    void dsetPrueflingeBeforePost(ds::DataSet& d);
    void dsetPrueflingeAfterPost(ds::DataSet& d);
    // "Anzahl Prüflinge" follows added and deleted items.
    void dsetPrueflingeAfterDelete(ds::DataSet& d);
    void dsetPrueflingeGRENZWERT0Change(ds::Field& f);
    void dsetPrueflingeLAENGEChange(ds::Field& f);
    void dsetPrueflingeQUERSCHNITTChange(ds::Field& f);
    void dsetPrueflingeHEIZLEISTUNGChange(ds::Field& f);
    // An own limit needs its value, its number and its reason.
    void checkEigenerGrenzwert(ds::DataSet& d);
    // An interval outside 1 to 120 months is refused.
    void dsetPrueflingePRUEFINTERVALChange(ds::Field& f);
    void dsrcPrueflingeStateChange(ds::DataSource& s);

    // Refuses a new measurement before its row exists (no inspection, no saved test item,
    // already measured in the inspection).
    void dsetPruefschritteBeforeInsert(ds::DataSet& d);
    void dsetPruefschritteNewRecord(ds::DataSet& d);
    void dsetPruefschritteCalcFields(ds::DataSet& d);
    void dsetPruefschritteUpDateGemessen(ds::DataSet& d);
    void dsrcPruefschritteStateChange(ds::DataSource& s);
    void dsetPruefschritteSCHUTZLEITWIDERSTANDChange(ds::Field& f);
    void dsetPruefschritteISOLATIONSPRUEFUNGChange(ds::Field& f);
    void dsetPruefschritteERSATZABLEITSTROMChange(ds::Field& f);
    void dsetPruefschritteDIFFERENZSTROMChange(ds::Field& f);
    void dsetPruefschritteBERUEHRUNGSTROMChange(ds::Field& f);
    // Asks "Daten in Bearbeitung...\r\nSichern?" when the measurement being edited is to be
    // left by another route than its window (another item picked, the list read again).
    void dsetPruefschritteBeforeLeave(ds::DataSet& d);
    // The current test item as judging needs it, with the rules of the inspection of the
    // measurement shown (else of the chosen inspection).
    PrueflingDaten aktuellerPruefling();
    // The item and its inspection's rules of a report row (dsetReportEinzel, dsetReportGesamt).
    static PrueflingDaten prueflingDatenDerZeile(const ds::DataSet& row);
    // PRUEFUNGEN.PRUEFGRUNDLAGE of an inspection; NULL without one.
    fb::Value pruefgrundlageDerPruefung(std::optional<int> pruefungId);
    // Judges every value of the measurement being edited by the item as it is now. A flag
    // unticked by hand stays; one ticked by hand against its limit is unticked, and with
    // `sichern` the save is refused with a message saying so.
    void bewerteMessungNeu(bool sichern);

    // -- inspection statistics and report data (frmdm_report.cpp)
    ds::DataSet* dsetAnzahlPrueflinge = nullptr;
    ds::DataSource* dsrcAnzahlPrueflinge = nullptr;
    ds::DataSet* dsetPrueflingeGemessen = nullptr;
    ds::DataSource* dsrcPrueflingeGemessen = nullptr;
    ds::DataSet* dsetPrueflingeBestanden = nullptr;
    ds::DataSource* dsrcPrueflingeBestanden = nullptr;
    ds::DataSet* dsetReportEinzel = nullptr;
    ds::DataSet* dsetReportGesamt = nullptr;
    ds::DataSet* dsetGrenzwert1 = nullptr;
    ds::DataSet* dsetGrenzwert2 = nullptr;
    ds::DataSet* dsetGrenzwert3 = nullptr;
    ds::DataSet* dsetGrenzwert4 = nullptr;
    ds::DataSet* dsetGrenzwert5 = nullptr;
    ds::DataSource* dsrcGrenzwert1 = nullptr;

    void dsetPrueflingeGemessenCalcFields(ds::DataSet& d);
    void dsetReportCalcFields(ds::DataSet& d);
    // Accept comes in true; the filter mode is the data set's tag (0 all, 1 passed, 2 failed).
    void dsetReportGesamtFilterRecord(ds::DataSet& d, bool& Accept);
    // Reads the inspection statistics again: closes both counts and, when an inspection
    // is given, opens them for it (with none they stay closed and show nothing). The test
    // items' status in that inspection is read with them.
    void refreshPrueflingeGemessen(std::optional<int> pruefungId);
    // Each test item's status in the chosen inspection.
    const TPrueflingStatus& PrueflingStatus() const { return *FPrueflingStatus; }
    // The test item list shows only the items not yet measured in the chosen inspection
    // (all of them while none is chosen). It follows the status; while an item or a
    // measurement is being edited the list waits until that is saved or dropped.
    void setNurOffene(bool on);
    bool nurOffene() const { return FNurOffene; }
    // Opens those of dsetGrenzwert1 ... dsetGrenzwert5 that are not open yet.
    void openGrenzwertDataSets();

public slots:
    void DatabaseAfterConnect();
    void DatabaseAfterDisconnect();

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    // Opens the data sets in their fixed order once the transaction runs.
    void openDataSets();
    void createMasterDataSets();
    // Created with the module after the master data sets; opened by Connect after them.
    void createPruefDataSets();   // frmdm_pruefung.cpp
    void openPruefDataSets();
    // The test item and inspection of a new measurement; refuses when there is none.
    std::pair<int, int> neueMessungKeys();
    void createReportDataSets();  // frmdm_report.cpp
    void openReportDataSets();

    // Finds the role the server login may work with (attaching again with the reading
    // role when that is the one granted); false with the message shown when it has none.
    bool checkServerAccess();

    std::unique_ptr<TSettings> FSettings;
    dbroles::Access FAccess;
    QString FLoginFullName;
    TSelection* FSelection = nullptr;
    TPrueflingStatus* FPrueflingStatus = nullptr;
    bool FNurOffene = false;
    bool FRefilterPending = false;
    // Applies "only open items" again once nothing is being edited; after a save it runs
    // from the event loop, not inside the data set's own post.
    void scheduleRefilter();
    void applyRefilter();
    std::unique_ptr<TFirebirdExt> FFirebirdExt;
    std::unique_ptr<TGrenzwerte> FGrenzwerte;
    // A value assigned: refuses a negative one, drops its bound mark, judges it.
    void messwertChange(Messwert m, ds::Field& value);
    // Sets the passed flag of a value of the measurement being edited by the one verdict.
    void bewerteMesswertFeld(Messwert m);
    // Judges the flags of an item's stored measurements again after its class or own limit
    // changed from `alt` to `neu` (flags set by hand: a failure stays). True when any changed.
    bool bewerteGespeicherteMessungen(int prueflingId, const PrueflingDaten& altDaten, const PrueflingDaten& neuDaten);
    std::optional<std::pair<int, PrueflingDaten>> FPrueflingBeimBearbeiten; // item ID and data when its edit began
    bool FGespeicherteNeuBewertet = false;
    bool FBewertet = false;       // the rule, not the user, is setting a flag
    QSet<int> FFlagsVonHand;      // values whose flag the user set in this round of editing
    bool FFormValid = false;
    QString FPrueflingeSortDir;
    QString FPrueflingeSortField;
    int FPrueflingeSortColumn = 0;
};

// The program's one data module; null before it is created and after it is gone.
extern TfrmDM* frmDM;
