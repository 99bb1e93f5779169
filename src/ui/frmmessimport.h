#pragma once
// "Messwerte importieren...": a test instrument's file with its column assignment and
// profiles, a preview of the first rows with this program's verdict beside the
// instrument's, the faults by row and column, and the import of the good rows.
#include "export/messimport.h"

#include "ui/controls/modalrun.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TColumnAssignment;
class TSettings;

class TfrmMessImport : public QDialog, public ModalRun<TfrmMessImport> {
    Q_OBJECT
public:
    TfrmMessImport(exporter::Sheet sheet, exporter::MessContext context, TSettings& settings, const QString& fileName,
                   const QString& pruefungName, QWidget* owner = nullptr);

    QLabel* lbDatei;
    QComboBox* cbProfil;
    QPushButton* btnProfilSichern;
    QPushButton* btnProfilLoeschen;
    std::array<QComboBox*, exporter::kMessFields> cbSpalte;
    std::array<QComboBox*, kMesswerte> cbEinheit;
    QComboBox* cbZuordnung;
    QCheckBox* chkUeberschrift;
    QCheckBox* chkAnlegen;
    QCheckBox* chkErsetzen;
    QLabel* lbNichtZugeordnet;
    QTableWidget* gridVorschau;
    QTableWidget* gridFehler;
    QLabel* lbErgebnis;
    QPushButton* btnImportieren;
    QPushButton* btnAbbrechen;

    const exporter::MessPlan& plan() const { return m_plan; }
    const exporter::MessContext& context() const { return m_context; }
    exporter::MessMapping mapping() const;
    // Shows an assignment (a profile's or the guessed one).
    void setMapping(const exporter::MessMapping& m);

    // The preview's columns.
    enum Column { ColZeile, ColPruefling, ColDatum, ColSicht, ColWert0, ColFunktion = ColWert0 + kMesswerte, ColBewertung, ColGeraet, ColStatus, ColCount };


private:
    void update();
    void profilGewaehlt();
    void profilSichern();
    void profilLoeschen();
    void fillProfile(const QString& current);

    TColumnAssignment* m_assign = nullptr;
    exporter::Sheet m_sheet;
    exporter::MessContext m_context;
    exporter::MessPlan m_plan;
    TSettings& m_settings;
    bool m_filling = false;
};

// The whole command for the chosen inspection: file dialog, window, import in one
// transaction, "n Messungen wurden importiert.". Returns the measurements written (0 when
// cancelled or refused).
int importMesswerte(QWidget* owner, int pruefungId, const QString& pruefungName);
