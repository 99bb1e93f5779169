#pragma once
// "Prüflinge importieren...": the preview of a customer's list with the column assignment,
// the faults of each row by row and column, and the import of the rows without fault.
#include "export/prueflingimport.h"

#include "ui/controls/modalrun.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TfrmImport : public QDialog, public ModalRun<TfrmImport> {
    Q_OBJECT
public:
    TfrmImport(exporter::Sheet sheet, exporter::ImportContext context, const QString& fileName, const QString& objektName,
               QWidget* owner = nullptr);

    QLabel* lbDatei;
    std::array<QComboBox*, exporter::kImportFields> cbSpalte;
    QCheckBox* chkUeberschrift;
    QCheckBox* chkNummern;
    QTableWidget* gridVorschau;
    QTableWidget* gridFehler;
    QLabel* lbErgebnis;
    QPushButton* btnImportieren;
    QPushButton* btnAbbrechen;

    // The rows to import and the faults, for the choices on screen.
    const exporter::ImportPlan& plan() const { return m_plan; }
    exporter::ImportMapping mapping() const;


private:
    void update();

    exporter::Sheet m_sheet;
    exporter::ImportContext m_context;
    exporter::ImportPlan m_plan;
};

// The whole command for the object: file dialog, preview, import in one transaction.
// Returns the number of test items written (0 when cancelled or refused).
int importPrueflinge(QWidget* owner, int objektId, const QString& objektName);

// The list at path, read while a progress with "Abbrechen" shows how far once the read takes
// longer than a moment; exporter::ReadCancelled when the user stops it.
exporter::Sheet readListWithProgress(QWidget* owner, const QString& title, const QString& path);
