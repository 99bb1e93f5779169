#include "ui/frmimport.h"

#include "app/core/dialogs.h"
#include "app/core/umisc.h"
#include "data/dataset/errors.h"
#include "data/frmdm.h"

#include <QCheckBox>
#include <QLocale>
#include <QWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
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
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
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
    lbDatei = new QLabel(this);
    lbDatei->setObjectName(QStringLiteral("lbDatei"));
    lbDatei->setWordWrap(true);
    lbDatei->setText(QStringLiteral("Datei: %1%2\nZiel: Objekt „%3“")
                         .arg(QFileInfo(fileName).fileName(),
                              m_sheet.encoding.isEmpty() ? QString() : QStringLiteral(" (gelesen als %1)").arg(m_sheet.encoding), objektName));
    layout->addWidget(lbDatei);

    const exporter::ImportMapping guessed = exporter::guessMapping(m_sheet);
    auto* assign = new QGroupBox(QStringLiteral("Spaltenzuordnung"), this);
    auto* form = new QGridLayout(assign);
    const QStringList headings = [&] {
        QStringList h;
        for (int c = 0; c < columns; ++c) {
            const QVariant v = !m_sheet.rows.empty() && c < int(m_sheet.rows.front().size()) ? m_sheet.rows.front()[size_t(c)] : QVariant();
            h << QStringLiteral("Spalte %1").arg(exporter::columnName(c)) + (guessed.headerRows > 0 && v.isValid() ? QStringLiteral(": ") + shown(v) : QString());
        }
        return h;
    }();
    for (int f = 0; f < exporter::kImportFields; ++f) {
        auto* cb = new QComboBox(assign);
        cb->setObjectName(QStringLiteral("cbSpalte%1").arg(f));
        cb->addItem(QStringLiteral("(nicht in der Datei)"), -1);
        for (int c = 0; c < columns; ++c)
            cb->addItem(headings[c], c);
        cb->setCurrentIndex(guessed.column[size_t(f)] + 1);
        auto* label = new QLabel(exporter::importFieldCaption(ImportField(f)), assign);
        label->setBuddy(cb);
        form->addWidget(label, f / 2, (f % 2) * 2);
        form->addWidget(cb, f / 2, (f % 2) * 2 + 1);
        cbSpalte[size_t(f)] = cb;
        connect(cb, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmImport::update);
    }
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    chkUeberschrift = new QCheckBox(QStringLiteral("Erste Zeile enthält Überschriften"), assign);
    chkUeberschrift->setObjectName(QStringLiteral("chkUeberschrift"));
    chkUeberschrift->setChecked(guessed.headerRows > 0);
    chkNummern = new QCheckBox(QStringLiteral("Fehlende Nummern fortlaufend vergeben"), assign);
    chkNummern->setObjectName(QStringLiteral("chkNummern"));
    chkNummern->setChecked(m_context.autoNumber);
    form->addWidget(chkUeberschrift, 4, 0, 1, 2);
    form->addWidget(chkNummern, 4, 2, 1, 2);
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
    gridFehler = new QTableWidget(0, 3, split);
    gridFehler->setObjectName(QStringLiteral("gridFehler"));
    gridFehler->setHorizontalHeaderLabels({QStringLiteral("Zeile"), QStringLiteral("Spalte"), QStringLiteral("Fehler")});
    gridFehler->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridFehler->verticalHeader()->hide();
    gridFehler->horizontalHeader()->setStretchLastSection(true);
    gridFehler->setColumnWidth(0, 50);
    gridFehler->setColumnWidth(1, 190);
    layout->addWidget(split, 1);

    lbErgebnis = new QLabel(this);
    lbErgebnis->setObjectName(QStringLiteral("lbErgebnis"));
    lbErgebnis->setWordWrap(true);
    layout->addWidget(lbErgebnis);

    auto* buttons = new QDialogButtonBox(this);
    btnImportieren = buttons->addButton(QStringLiteral("&Importieren"), QDialogButtonBox::AcceptRole);
    btnImportieren->setObjectName(QStringLiteral("btnImportieren"));
    btnAbbrechen = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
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
    gridFehler->setRowCount(int(m_plan.problems.size()));
    for (int i = 0; i < int(m_plan.problems.size()); ++i) {
        const exporter::ImportProblem& p = m_plan.problems[size_t(i)];
        gridFehler->setItem(i, 0, new QTableWidgetItem(QString::number(p.fileRow)));
        gridFehler->setItem(i, 1, new QTableWidgetItem(p.column));
        gridFehler->setItem(i, 2, new QTableWidgetItem(p.text));
    }
    const int good = int(m_plan.rows.size()), bad = int(m_plan.badRows.size());
    QString text = good == 1 ? QStringLiteral("1 Prüfling wird importiert.") : QStringLiteral("%1 Prüflinge werden importiert.").arg(good);
    if (bad > 0)
        text += bad == 1 ? QStringLiteral(" 1 Zeile hat Fehler und wird nicht importiert.")
                         : QStringLiteral(" %1 Zeilen haben Fehler und werden nicht importiert.").arg(bad);
    lbErgebnis->setText(text);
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
