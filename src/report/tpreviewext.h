#pragma once
// The report window: a preview of the protocols with paging, zoom, printing and PDF
// output; in mode 1 with a selection of customer, object and inspection and the choice
// of all, passed or failed protocols or the inventory list.
#include "report/engine/reportengine.h"

#include "ui/controls/modalrun.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenuBar;
class QRadioButton;
class QToolButton;
class ReportConnections;
class ReportPreview;
class TfrmStatus;

class TPreviewExt : public QDialog, public ModalRun<TPreviewExt, void> {
    Q_OBJECT
public:
    // Runs the start-up: status window, layout file, PDF folder, page stream, lists.
    TPreviewExt(ReportConnections& connections, QWidget* owner = nullptr);
    ~TPreviewExt() override;

    // False when the layout file could not be loaded; layoutError() says why.
    bool layoutLoaded() const { return m_layoutError.isEmpty(); }
    const QString& layoutError() const { return m_layoutError; }

    QString FReportName;
    report::PageStream FInputStream;
    TfrmStatus* FfrmStatus = nullptr;

    // Tool bar.
    QToolButton* btnZoomIn;
    QToolButton* BtnZoomOut;
    QToolButton* btnPrint;
    QToolButton* btnSavePDF;
    QToolButton* btnClose;
    QToolButton* btnFirst;
    QToolButton* btnPrevious;
    QToolButton* btnNext;
    QToolButton* btnLast;
    QLabel* Label2;
    // Menu.
    QMenuBar* MainMenu1;
    QAction* Drucken1;
    QAction* ExportPDF1;
    QAction* Ende1;
    QAction* Vergroessern1;
    QAction* Verkleinern1;
    // Inspection reports only: the labels of the chosen inspection.
    QAction* Pruefplaketten1;
    // Inspection reports only: the rows of the report as a spreadsheet.
    QAction* Exportieren1;
    QToolButton* btnPlaketten;
    // Preview and selection.
    ReportPreview* ScrollBox1;
    QWidget* panelLeft;
    QComboBox* cbKunden;
    QListWidget* lbObjekte;
    QListWidget* lbPruefungen;
    QGroupBox* GroupBox1;
    QRadioButton* rbAll;
    QRadioButton* rbOK;
    QRadioButton* rbFail;
    QRadioButton* rbInventar;

    report::ReportEngine& engine() { return m_engine; }
    int zoom() const;
    // The start folder of the PDF save dialog (the user's documents folder).
    const QString& pdfFolder() const { return m_pdfFolder; }
    // The file name proposed for the PDF document.
    QString proposedPdfName() const;
    // Number of report generations run by this window.
    int generations() const { return m_generations; }

    void SetReport();
    void ShowReport();
    void UpdateReport();
    // Each list takes the wanted entry when it has it, else its first.
    void fillCbKunden(std::optional<int> wanted = std::nullopt);
    void fillLbObjekte(std::optional<int> wanted = std::nullopt);
    void fillLbPruefungen(std::optional<int> wanted = std::nullopt);
    // The inspection selected in lbPruefungen; -1 when none is.
    int selectedPruefungId() const;


public slots:
    void btnZoomInClick();
    void BtnZoomOutClick();
    void btnPrintClick();
    void btnSavePDFClick();
    void btnPlakettenClick();
    void Exportieren1Click();
    void btnFirstClick();
    void btnPreviousClick();
    void btnNextClick();
    void btnLastClick();
    void rbAuswahlClick(int tag);
    void cbKundenChange();
    void lbObjekteClick();
    void lbPruefungenClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void createControls();
    void pageChanged(int page, int count);

    ReportConnections& m_connections;
    report::ReportEngine m_engine;
    QString m_layoutError;
    QString m_pdfFolder;
    int m_generations = 0;
};

// The report window over the main window's connections: 0 for the current measurement,
// 1 for whole inspections. Shows the layout file's error instead when it cannot be loaded.
void showBericht(QWidget* owner, ReportConnections& connections, int mode);
