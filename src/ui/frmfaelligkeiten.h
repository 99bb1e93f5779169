#pragma once
// "Fällige Prüfungen": the test items due by a chosen day across all customers (or one),
// sortable by every column, overdue ones in red, a count per customer below the list; a
// double click or Enter goes to the item in the main window. Prints the "Fälligkeitsliste"
// through the report window, saves it as PDF and exports the list as CSV.
#include "data/faelligkeiten.h"
#include "data/reportconnections.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TDateEdit;
namespace report {
struct PageStream;
}

// The rows of the list in the order the user sorted them; the data set keeps its own
// (grouped) order for the report.
class FaelligkeitenModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Kunde, Objekt, Nummer, Bezeichnung, Ort, Schutzklasse, Intervall, Letzte, Naechste, Ergebnis, ColumnCount };

    explicit FaelligkeitenModel(TFaelligkeiten& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Takes the rows of the data set again (after it was read), in the current sort.
    void reload();
    // Row of the data set shown at a position of the view.
    int sourceRow(int row) const { return m_order.at(size_t(row)); }
    fb::Value value(int row, TFaelligkeiten::Column c) const;
    // The text of a cell as the list shows it (also used for the CSV export).
    QString text(int row, int column) const;
    bool overdue(int row) const;

private:
    TFaelligkeiten& m_list;
    std::vector<int> m_order;
    int m_sortColumn = Naechste;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class TfrmFaelligkeiten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFaelligkeiten(QWidget* parent = nullptr);
    ~TfrmFaelligkeiten() override;

    TDateEdit* dtBis;
    QComboBox* cbKunde;
    QCheckBox* chkInaktive;
    QPushButton* btnAktualisieren;
    QTableView* gridFaelligkeiten;
    QLabel* lbSumme;
    QLabel* lbKunden;
    QPushButton* btnDrucken;
    QPushButton* btnPDF;
    QPushButton* btnExportieren;
    QPushButton* btnSchliessen;

    TFaelligkeiten& list() { return *m_list; }
    FaelligkeitenModel& model() { return *m_model; }

    // Shows the window in front, with the customers and the list read again.
    void showInFront();
    // Fills the customer choice, keeping the chosen customer when it still exists.
    void fillCbKunde();
    // Reads the list for the chosen day and customer. False (after a message) on failure.
    bool refresh();

    // Goes to a row's test item in the main window (customer, object, item); set by the
    // main window. Returns false when the item could not be shown.
    std::function<bool(int kunde, int objekt, int pruefling)> onGoto;
    void gotoRow(int row);

    // Generates the "Fälligkeitsliste" of the rows read into `out`; false after a message.
    bool generateReport(report::PageStream& out);
    // The CSV rows: the titles, then the rows in the order shown.
    std::vector<QStringList> csvRows() const;

public slots:
    void btnAktualisierenClick();
    void btnDruckenClick();
    void btnPDFClick();
    void btnExportierenClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSumme();
    void setupConnections(ReportConnections& c);

    std::unique_ptr<TFaelligkeiten> m_list;
    FaelligkeitenModel* m_model = nullptr;
};
