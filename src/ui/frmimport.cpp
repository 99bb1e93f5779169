#include "ui/frmimport.h"

#include "app/core/dialogs.h"
#include "app/core/umisc.h"
#include "data/dataset/errors.h"
#include "data/frmdm.h"
#include "export/cells.h"
#include "ui/controls/columnassignment.h"

#include <QCheckBox>
#include <QLocale>
#include <QWidget>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

using exporter::ImportField;

namespace {

QString shown(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return exporter::cellText(v);
    if (v.typeId() == QMetaType::Double)
        return QLocale().toString(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong()); // a number, no grouping: 4711, not 4.711
    return v.toString();
}

constexpr int kPreviewRows = 200;

} // namespace

TfrmImport::TfrmImport(exporter::Sheet sheet, exporter::ImportContext context, const QString& fileName, const QString& objektName,
                       QWidget* owner)
    : QDialog(owner), m_sheet(std::move(sheet)), m_context(std::move(context))
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Prüflinge importieren"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(900, 640);

    int columns = 0;
    for (const auto& row : m_sheet.rows)
        columns = std::max(columns, int(row.size()));

    auto* layout = new QVBoxLayout(this);
    lbDatei = newImportFileLabel(this, fileName, m_sheet, QStringLiteral("Objekt „%1“").arg(objektName));
    layout->addWidget(lbDatei);

    const exporter::ImportMapping guessed = exporter::guessMapping(m_sheet);
    QStringList captions;
    for (int f = 0; f < exporter::kImportFields; ++f)
        captions << exporter::importFieldCaption(ImportField(f));
    auto* assign = new TColumnAssignment(m_sheet, captions, guessed.headerRows > 0, (exporter::kImportFields + 1) / 2, 2, this);
    for (int f = 0; f < exporter::kImportFields; ++f) {
        cbSpalte[size_t(f)] = assign->box(f);
        assign->setColumn(f, guessed.column[size_t(f)]);
    }
    connect(assign, &TColumnAssignment::changed, this, &TfrmImport::update);
    chkUeberschrift = new QCheckBox(QStringLiteral("Erste Zeile enthält Überschriften"), assign);
    chkUeberschrift->setObjectName(QStringLiteral("chkUeberschrift"));
    chkUeberschrift->setChecked(guessed.headerRows > 0);
    chkNummern = new QCheckBox(QStringLiteral("Fehlende Nummern fortlaufend vergeben"), assign);
    chkNummern->setObjectName(QStringLiteral("chkNummern"));
    chkNummern->setChecked(m_context.autoNumber);
    assign->grid()->addWidget(chkUeberschrift, assign->nextRow(), 0, 1, 2);
    assign->grid()->addWidget(chkNummern, assign->nextRow(), 2, 1, 2);
    connect(chkUeberschrift, &QCheckBox::toggled, this, &TfrmImport::update);
    connect(chkNummern, &QCheckBox::toggled, this, &TfrmImport::update);
    layout->addWidget(assign);

    auto* split = new QSplitter(Qt::Vertical, this);
    gridVorschau = new QTableWidget(split);
    gridVorschau->setObjectName(QStringLiteral("gridVorschau"));
    gridVorschau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int previewRows = std::min(kPreviewRows, int(m_sheet.rows.size()));
    gridVorschau->setRowCount(previewRows);
    gridVorschau->setColumnCount(columns);
    for (int c = 0; c < columns; ++c)
        gridVorschau->setHorizontalHeaderItem(c, new QTableWidgetItem(exporter::columnName(c)));
    for (int r = 0; r < previewRows; ++r) {
        const auto& row = m_sheet.rows[size_t(r)];
        for (int c = 0; c < int(row.size()); ++c)
            gridVorschau->setItem(r, c, new QTableWidgetItem(shown(row[size_t(c)])));
    }
    gridFehler = newFaultTable(split, 190);
    layout->addWidget(split, 1);

    lbErgebnis = new QLabel(this);
    lbErgebnis->setObjectName(QStringLiteral("lbErgebnis"));
    lbErgebnis->setWordWrap(true);
    layout->addWidget(lbErgebnis);
    layout->addWidget(newImportButtons(this, &btnImportieren, &btnAbbrechen));
    update();
}

exporter::ImportMapping TfrmImport::mapping() const
{
    exporter::ImportMapping m;
    for (int f = 0; f < exporter::kImportFields; ++f)
        m.column[size_t(f)] = cbSpalte[size_t(f)]->currentData().toInt();
    m.headerRows = chkUeberschrift->isChecked() ? 1 : 0;
    return m;
}

void TfrmImport::update()
{
    m_context.autoNumber = chkNummern->isChecked();
    m_plan = exporter::planImport(m_sheet, mapping(), m_context);
    std::vector<FaultLine> faults;
    for (const exporter::ImportProblem& p : m_plan.problems)
        faults.push_back({p.fileRow, p.column, p.text});
    showFaults(gridFehler, faults);
    const int good = int(m_plan.rows.size());
    lbErgebnis->setText(importResultText(good, QStringLiteral("1 Prüfling wird importiert."), QStringLiteral("%1 Prüflinge werden importiert."),
                                         int(m_plan.badRows.size())));
    btnImportieren->setEnabled(good > 0);
}

exporter::Sheet readListWithProgress(QWidget* owner, const QString& title, const QString& path)
{
    // a large list takes a while: show how far, and let the user stop
    const auto progress = dialogs().progress(owner, title, QStringLiteral("„%1“ wird gelesen...").arg(QFileInfo(path).fileName()));
    exporter::ReadOptions options;
    options.progress = [&progress](qint64 done, qint64 total) { return progress->update(done, total); };
    return exporter::readSheet(path, options);
}

int importPrueflinge(QWidget* owner, int objektId, const QString& objektName)
{
    if (!frmDM)
        return 0;
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Prüflinge importieren");
    req.filter = QStringLiteral("Tabellen (*.csv *.xlsx *.ods);;CSV-Dateien (*.csv);;Excel-Arbeitsmappen (*.xlsx);;"
                                "OpenDocument-Tabellen (*.ods)");
    req.directory = getSpecialFolder(SpecialFolder::PersonalDocuments);
    req.confirmOverwrite = false;
    const QString path = dialogs().openFile(owner, req);
    if (path.isEmpty())
        return 0;
    try {
        TfrmImport w(readListWithProgress(owner, req.title, path), exporter::importContext(*frmDM, objektId), path, objektName, owner);
        if (TfrmImport::runModal(w) != QDialog::Accepted)
            return 0;
        const int n = exporter::writeImport(*frmDM, objektId, w.plan().rows);
        dialogs().message(owner, n == 1 ? QStringLiteral("1 Prüfling wurde importiert.") : QStringLiteral("%1 Prüflinge wurden importiert.").arg(n),
                          QString(), IDialogs::Information);
        return n;
    } catch (const exporter::ReadCancelled&) {
        // stopped by the user: nothing read, nothing to say
    } catch (const exporter::ExportError& e) {
        dialogs().message(owner, e.text(), QString(), IDialogs::Error);
    } catch (const std::exception& e) {
        dialogs().message(owner, QStringLiteral("Die Prüflinge wurden nicht importiert; es wurde nichts gespeichert.\n") + ds::errorText(e),
                          QString(), IDialogs::Error);
    }
    return 0;
}
