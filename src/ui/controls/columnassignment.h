#pragma once
// The parts every import window has: the file's name above, the column assignment (a box
// per field listing the file's columns), the table of faults by row and column, the line
// saying what will be imported, and "Importieren" / "Abbrechen".
#include "export/sheetreader.h"

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableWidget;

class TColumnAssignment : public QGroupBox {
    Q_OBJECT
public:
    // A box per caption ("cbSpalte<field>"), `rows` of them above each other, then the next
    // column of boxes; each field takes `span` columns of the grid: its caption, its box and
    // what the window puts beside them. The boxes offer "(nicht in der Datei)" and the file's
    // columns, named "Spalte C" and, with `firstRowText`, "Spalte C: <first row's text>".
    TColumnAssignment(const exporter::Sheet& sheet, const QStringList& captions, bool firstRowText, int rows, int span,
                      QWidget* parent = nullptr);

    QComboBox* box(int field) const { return m_boxes[size_t(field)]; }
    // The file's column (0-based) of a field, -1 for none.
    int column(int field) const;
    // Another column, or -1 (as well as a column the file does not have) for none.
    void setColumn(int field, int column);

    QGridLayout* grid() const { return m_grid; }
    int gridRow(int field) const { return field % m_rows; }
    int gridColumn(int field) const { return field / m_rows * m_span; }
    // The first grid row below the boxes, for the window's options.
    int nextRow() const { return m_rows; }

signals:
    // A box shows another column.
    void changed();

private:
    std::vector<QComboBox*> m_boxes;
    QGridLayout* m_grid;
    int m_rows;
    int m_span;
};

// "Datei: liste.csv (gelesen als Windows-1252)" and below "Ziel: <target>".
QLabel* newImportFileLabel(QWidget* parent, const QString& fileName, const exporter::Sheet& sheet, const QString& target);

// The faults below the preview: "Zeile", "Spalte", "Fehler".
QTableWidget* newFaultTable(QWidget* parent, int columnWidth);
struct FaultLine {
    int fileRow;
    QString column;
    QString text;
};
void showFaults(QTableWidget* table, const std::vector<FaultLine>& faults);

// What an import will do: `good` in the words given ("1 Prüfling wird importiert." and
// "%1 Prüflinge werden importiert."), then the rows left out for their faults.
QString importResultText(int good, const QString& one, const QString& many, int faultyRows);

// "&Importieren" and "Abbrechen", accepting and rejecting the dialog.
QWidget* newImportButtons(QDialog* dialog, QPushButton** importieren, QPushButton** abbrechen);
