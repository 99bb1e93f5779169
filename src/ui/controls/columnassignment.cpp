/*
 * Builds the parts the import windows share: the column assignment, the file label, the fault
 * table, the result sentence and the dialog buttons. Each assignment box holds a first item with
 * data -1 for "none", then one item per file column whose data is its 0-based index. column()
 * reads that data back and setColumn() looks it up. The fields fill the grid column by column, and
 * any box's index change emits changed.
 */
#include "ui/controls/columnassignment.h"

#include "export/cells.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

TColumnAssignment::TColumnAssignment(const exporter::Sheet& sheet, const QStringList& captions, bool firstRowText, int rows, int span,
                                     QWidget* parent)
    : QGroupBox(QStringLiteral("Spaltenzuordnung"), parent), m_grid(new QGridLayout(this)), m_rows(std::max(1, rows)), m_span(span)
{
    // The widest row sets how many columns are offered, so columns that only later rows reach
    // still appear.
    int columns = 0;
    for (const auto& row : sheet.rows)
        columns = std::max(columns, int(row.size()));
    QStringList names;
    for (int c = 0; c < columns; ++c) {
        // The first row's text is used only when asked for and that row has a cell at c; otherwise
        // the name stays plain "Spalte C".
        const QVariant v = firstRowText && !sheet.rows.empty() && c < int(sheet.rows.front().size()) ? sheet.rows.front()[size_t(c)] : QVariant();
        const QString t = exporter::cellText(v);
        names << QStringLiteral("Spalte %1").arg(exporter::columnName(c)) + (t.isEmpty() ? QString() : QStringLiteral(": ") + exporter::visible(t));
    }
    // Field f lands at grid row f % m_rows and grid column f / m_rows * m_span. With rows 3 and
    // span 3, field 4 goes to row 1, caption column 3 and box column 4. The constructor clamps
    // m_rows to at least 1, so the division is always defined.
    for (int f = 0; f < captions.size(); ++f) {
        auto* cb = new QComboBox(this);
        cb->setObjectName(QStringLiteral("cbSpalte%1").arg(f));
        cb->addItem(QStringLiteral("(nicht in der Datei)"), -1);
        for (int c = 0; c < columns; ++c)
            cb->addItem(names[c], c);
        auto* label = new QLabel(captions[f], this);
        label->setBuddy(cb);
        m_grid->addWidget(label, gridRow(f), gridColumn(f));
        m_grid->addWidget(cb, gridRow(f), gridColumn(f) + 1);
        m_grid->setColumnStretch(gridColumn(f) + 1, 1);
        m_boxes.push_back(cb);
        connect(cb, qOverload<int>(&QComboBox::currentIndexChanged), this, &TColumnAssignment::changed);
    }
}

int TColumnAssignment::column(int field) const
{
    return box(field)->currentData().toInt();
}

void TColumnAssignment::setColumn(int field, int column)
{
    // findData gives -1 for a column no box item carries, and std::max turns that into index 0,
    // the "(nicht in der Datei)" entry.
    box(field)->setCurrentIndex(std::max(0, box(field)->findData(column)));
}

QLabel* newImportFileLabel(QWidget* parent, const QString& fileName, const exporter::Sheet& sheet, const QString& target)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lbDatei"));
    label->setWordWrap(true);
    label->setText(QStringLiteral("Datei: %1%2\nZiel: %3")
                       .arg(QFileInfo(fileName).fileName(),
                            sheet.encoding.isEmpty() ? QString() : QStringLiteral(" (gelesen als %1)").arg(sheet.encoding), target));
    return label;
}

QTableWidget* newFaultTable(QWidget* parent, int columnWidth)
{
    auto* table = new QTableWidget(0, 3, parent);
    table->setObjectName(QStringLiteral("gridFehler"));
    table->setHorizontalHeaderLabels({QStringLiteral("Zeile"), QStringLiteral("Spalte"), QStringLiteral("Fehler")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 50);
    table->setColumnWidth(1, columnWidth);
    return table;
}

void showFaults(QTableWidget* table, const std::vector<FaultLine>& faults)
{
    // The row count is set first so every setItem index exists; rows left from an earlier, longer
    // list are dropped.
    table->setRowCount(int(faults.size()));
    for (int i = 0; i < int(faults.size()); ++i) {
        const FaultLine& f = faults[size_t(i)];
        table->setItem(i, 0, new QTableWidgetItem(QString::number(f.fileRow)));
        table->setItem(i, 1, new QTableWidgetItem(f.column));
        table->setItem(i, 2, new QTableWidgetItem(f.text));
    }
}

QString importResultText(int good, const QString& one, const QString& many, int faultyRows)
{
    // `one` is used as given for exactly one; otherwise `many` takes the count, so 5 gives "5
    // Prüflinge werden importiert."
    QString text = good == 1 ? one : many.arg(good);
    if (faultyRows > 0)
        text += faultyRows == 1 ? QStringLiteral(" 1 Zeile hat Fehler und wird nicht importiert.")
                                : QStringLiteral(" %1 Zeilen haben Fehler und werden nicht importiert.").arg(faultyRows);
    return text;
}

QWidget* newImportButtons(QDialog* dialog, QPushButton** importieren, QPushButton** abbrechen)
{
    auto* buttons = new QDialogButtonBox(dialog);
    *importieren = buttons->addButton(QStringLiteral("&Importieren"), QDialogButtonBox::AcceptRole);
    (*importieren)->setObjectName(QStringLiteral("btnImportieren"));
    *abbrechen = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    (*abbrechen)->setObjectName(QStringLiteral("btnAbbrechen"));
    // The button roles emit accepted and rejected, which here close the dialog with the matching
    // result.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
