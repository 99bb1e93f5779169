#include "ui/frmmessimport.h"

#include "app/core/dialogs.h"
#include "app/core/settings.h"
#include "app/core/umisc.h"
#include "data/dataset/errors.h"
#include "data/frmdm.h"
#include "export/cells.h"
#include "ui/controls/columnassignment.h"
#include "ui/controls/errorbox.h"
#include "ui/frmimport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

using exporter::MessField;
using exporter::MessMatch;

namespace {

constexpr int kPreviewRows = 200;

// The units offered for numbers without their own; the first is the stored one.
QStringList unitChoices(Messwert m)
{
    switch (m) {
    case Messwert::Schutzleiter:
        return {QStringLiteral("Ohm"), QStringLiteral("mOhm")};
    case Messwert::Isolation:
        return {QStringLiteral("MOhm"), QStringLiteral("kOhm"), QStringLiteral("GOhm"), QStringLiteral("Ohm")};
    default:
        return {QStringLiteral("mA"), QStringLiteral("uA"), QStringLiteral("A")};
    }
}

QString verdictText(bool passed)
{
    return passed ? QStringLiteral("bestanden") : QStringLiteral("nicht bestanden");
}

QString checkText(const std::optional<bool>& b)
{
    return !b ? QString() : *b ? QStringLiteral("bestanden") : QStringLiteral("Fehler");
}

QString valueText(const exporter::MesswertCell& c)
{
    if (!c.value)
        return QString();
    return (c.mark.isNull() ? QString() : QString(c.mark)) + c.value->toPlainString(QLatin1Char(','));
}

} // namespace

TfrmMessImport::TfrmMessImport(exporter::Sheet sheet, exporter::MessContext context, TSettings& settings, const QString& fileName,
                               const QString& pruefungName, QWidget* owner)
    : QDialog(owner), m_sheet(std::move(sheet)), m_context(std::move(context)), m_settings(settings)
{
    setObjectName(QStringLiteral("frmMessImport"));
    setWindowTitle(QStringLiteral("Messwerte importieren"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(1100, 720);

    auto* layout = new QVBoxLayout(this);
    lbDatei = newImportFileLabel(this, fileName, m_sheet, QStringLiteral("Prüfung „%1“").arg(pruefungName));
    layout->addWidget(lbDatei);

    // profiles: one assignment per instrument, by name
    auto* profile = new QHBoxLayout;
    auto* lbProfil = new QLabel(QStringLiteral("&Profil"), this);
    cbProfil = new QComboBox(this);
    cbProfil->setObjectName(QStringLiteral("cbProfil"));
    cbProfil->setEditable(true);
    cbProfil->setInsertPolicy(QComboBox::NoInsert);
    cbProfil->setMinimumWidth(220);
    lbProfil->setBuddy(cbProfil);
    btnProfilSichern = new QPushButton(QStringLiteral("Profil &sichern"), this);
    btnProfilSichern->setObjectName(QStringLiteral("btnProfilSichern"));
    btnProfilLoeschen = new QPushButton(QStringLiteral("Profil &löschen"), this);
    btnProfilLoeschen->setObjectName(QStringLiteral("btnProfilLoeschen"));
    profile->addWidget(lbProfil);
    profile->addWidget(cbProfil);
    profile->addWidget(btnProfilSichern);
    profile->addWidget(btnProfilLoeschen);
    profile->addStretch(1);
    layout->addLayout(profile);

    const exporter::MessGuess guessed = exporter::guessMessMapping(m_sheet);
    QStringList captions;
    for (int f = 0; f < exporter::kMessFields; ++f)
        captions << exporter::messFieldCaption(MessField(f));
    m_assign = new TColumnAssignment(m_sheet, captions, true, 7, 3, this);
    QGridLayout* grid = m_assign->grid();
    for (int f = 0; f < exporter::kMessFields; ++f) {
        cbSpalte[size_t(f)] = m_assign->box(f);
        const int v = f - int(MessField::Schutzleiter);
        if (v >= 0 && v < kMesswerte) {
            auto* unit = new QComboBox(m_assign);
            unit->setObjectName(QStringLiteral("cbEinheit%1").arg(v));
            const QStringList choices = unitChoices(Messwert(v));
            for (int i = 0; i < choices.size(); ++i)
                unit->addItem(choices[i], i == 0 ? QString() : choices[i]);
            unit->setToolTip(QStringLiteral("Einheit der Zahlen ohne eigene Einheit"));
            grid->addWidget(unit, m_assign->gridRow(f), m_assign->gridColumn(f) + 2);
            cbEinheit[size_t(v)] = unit;
            connect(unit, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmMessImport::update);
            // Tab goes from a value's column to its unit, then to the next field
            setTabOrder(m_assign->box(f), unit);
            if (f + 1 < exporter::kMessFields)
                setTabOrder(unit, m_assign->box(f + 1));
        }
    }
    connect(m_assign, &TColumnAssignment::changed, this, &TfrmMessImport::update);
    auto* options = new QHBoxLayout;
    auto* lbZuordnung = new QLabel(QStringLiteral("Prüfling &finden über"), m_assign);
    cbZuordnung = new QComboBox(m_assign);
    cbZuordnung->setObjectName(QStringLiteral("cbZuordnung"));
    for (MessMatch m : {MessMatch::Nummer, MessMatch::Code, MessMatch::Seriennr})
        cbZuordnung->addItem(exporter::messMatchCaption(m), int(m));
    lbZuordnung->setBuddy(cbZuordnung);
    chkUeberschrift = new QCheckBox(QStringLiteral("Erste Zeile enthält Überschriften"), m_assign);
    chkUeberschrift->setObjectName(QStringLiteral("chkUeberschrift"));
    chkAnlegen = new QCheckBox(QStringLiteral("Unbekannte Prüflinge anlegen"), m_assign);
    chkAnlegen->setObjectName(QStringLiteral("chkAnlegen"));
    chkErsetzen = new QCheckBox(QStringLiteral("Vorhandene Messungen ersetzen"), m_assign);
    chkErsetzen->setObjectName(QStringLiteral("chkErsetzen"));
    options->addWidget(lbZuordnung);
    options->addWidget(cbZuordnung);
    options->addSpacing(12);
    options->addWidget(chkUeberschrift);
    options->addWidget(chkAnlegen);
    options->addWidget(chkErsetzen);
    options->addStretch(1);
    grid->addLayout(options, m_assign->nextRow(), 0, 1, 6);
    lbNichtZugeordnet = new QLabel(m_assign);
    lbNichtZugeordnet->setObjectName(QStringLiteral("lbNichtZugeordnet"));
    lbNichtZugeordnet->setWordWrap(true);
    lbNichtZugeordnet->setVisible(!guessed.unassigned.isEmpty());
    lbNichtZugeordnet->setText(QStringLiteral("Nicht zugeordnet: ") + guessed.unassigned.join(QStringLiteral("; ")));
    grid->addWidget(lbNichtZugeordnet, m_assign->nextRow() + 1, 0, 1, 6);
    connect(cbZuordnung, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmMessImport::update);
    for (QCheckBox* c : {chkUeberschrift, chkAnlegen, chkErsetzen})
        connect(c, &QCheckBox::toggled, this, &TfrmMessImport::update);
    layout->addWidget(m_assign);

    auto* split = new QSplitter(Qt::Vertical, this);
    gridVorschau = new QTableWidget(0, ColCount, split);
    gridVorschau->setObjectName(QStringLiteral("gridVorschau"));
    gridVorschau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridVorschau->verticalHeader()->hide();
    QStringList previewHeadings{QStringLiteral("Zeile"), QStringLiteral("Prüfling"), QStringLiteral("Prüfdatum"), QStringLiteral("Sichtprüfung")};
    for (int i = 0; i < kMesswerte; ++i)
        previewHeadings << exporter::messFieldCaption(exporter::messField(Messwert(i))) + QStringLiteral(" (") + exporter::storedUnit(Messwert(i))
                               + QLatin1Char(')');
    previewHeadings << QStringLiteral("Funktionsprüfung") << QStringLiteral("Bewertung") << QStringLiteral("Prüfgerät") << QStringLiteral("Hinweis");
    gridVorschau->setHorizontalHeaderLabels(previewHeadings);
    gridVorschau->horizontalHeader()->setStretchLastSection(true);
    gridFehler = newFaultTable(split, 230);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    lbErgebnis = new QLabel(this);
    lbErgebnis->setObjectName(QStringLiteral("lbErgebnis"));
    lbErgebnis->setWordWrap(true);
    layout->addWidget(lbErgebnis);

    layout->addWidget(newImportButtons(this, &btnImportieren, &btnAbbrechen));

    connect(cbProfil, qOverload<int>(&QComboBox::activated), this, &TfrmMessImport::profilGewaehlt);
    connect(btnProfilSichern, &QPushButton::clicked, this, &TfrmMessImport::profilSichern);
    connect(btnProfilLoeschen, &QPushButton::clicked, this, &TfrmMessImport::profilLoeschen);
    fillProfile(QString());
    setMapping(guessed.mapping);
}

exporter::MessMapping TfrmMessImport::mapping() const
{
    exporter::MessMapping m;
    for (int f = 0; f < exporter::kMessFields; ++f)
        m.column[size_t(f)] = cbSpalte[size_t(f)]->currentData().toInt();
    for (int i = 0; i < kMesswerte; ++i)
        m.unit[size_t(i)] = cbEinheit[size_t(i)]->currentData().toString();
    m.headerRows = chkUeberschrift->isChecked() ? 1 : 0;
    m.match = MessMatch(cbZuordnung->currentData().toInt());
    return m;
}

void TfrmMessImport::setMapping(const exporter::MessMapping& m)
{
    m_filling = true;
    for (int f = 0; f < exporter::kMessFields; ++f)
        m_assign->setColumn(f, m.column[size_t(f)]);
    for (int v = 0; v < kMesswerte; ++v) {
        QComboBox* cb = cbEinheit[size_t(v)];
        // the stored unit in another spelling is the stored unit
        QString unit = m.unit[size_t(v)];
        if (exporter::unitExponent(unit, Messwert(v)) == 0)
            unit.clear();
        int i = cb->findData(unit);
        if (i < 0) {
            cb->addItem(unit, unit);
            i = cb->count() - 1;
        }
        cb->setCurrentIndex(i);
    }
    cbZuordnung->setCurrentIndex(std::max(0, cbZuordnung->findData(int(m.match))));
    chkUeberschrift->setChecked(m.headerRows > 0);
    m_filling = false;
    update();
}

void TfrmMessImport::fillProfile(const QString& current)
{
    m_filling = true;
    cbProfil->clear();
    try {
        cbProfil->addItems(exporter::messProfileNames(m_settings));
    } catch (const exporter::ExportError& e) {
        // said once here; saving a profile over the damaged ones is refused the same way
        showError(e, this);
    }
    cbProfil->setCurrentIndex(cbProfil->findText(current));
    cbProfil->setEditText(current);
    m_filling = false;
}

void TfrmMessImport::profilGewaehlt()
{
    if (m_filling)
        return;
    std::optional<exporter::MessMapping> m;
    try {
        m = exporter::loadMessProfile(m_settings, cbProfil->currentText());
    } catch (const exporter::ExportError& e) {
        showError(e, this);
        return;
    }
    if (!m)
        return;
    const QStringList missing = exporter::missingMessColumns(m_sheet, *m);
    if (!missing.isEmpty()) {
        dialogs().message(this,
                          QStringLiteral("Das Profil „%1“ passt nicht zu dieser Datei: sie hat %2 nicht. Die Zuordnung bleibt, wie sie war.")
                              .arg(cbProfil->currentText(), missing.join(QStringLiteral(", "))),
                          QString(), IDialogs::Warning);
        return;
    }
    setMapping(*m);
}

void TfrmMessImport::profilSichern()
{
    const QString name = cbProfil->currentText().trimmed();
    if (name.isEmpty()) {
        dialogs().message(this, QStringLiteral("Bitte einen Namen für das Profil eingeben (etwa das Prüfgerät)."), QString(), IDialogs::Warning);
        return;
    }
    try {
        exporter::saveMessProfile(m_settings, name, mapping());
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    fillProfile(name);
}

void TfrmMessImport::profilLoeschen()
{
    const QString name = cbProfil->currentText().trimmed();
    if (!exporter::messProfileNames(m_settings).contains(name))
        return;
    if (dialogs().message(this, QStringLiteral("Profil „%1“ löschen?").arg(name), QString(), IDialogs::Question,
                          IDialogs::Ok | IDialogs::Cancel, IDialogs::Cancel)
        != IDialogs::Ok)
        return;
    try {
        exporter::removeMessProfile(m_settings, name);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    fillProfile(QString());
}

void TfrmMessImport::update()
{
    if (m_filling)
        return;
    m_context.createUnknown = chkAnlegen->isChecked();
    m_context.replace = chkErsetzen->isChecked();
    m_plan = exporter::planMessImport(m_sheet, mapping(), m_context);

    const int rows = std::min(kPreviewRows, int(m_plan.rows.size()));
    gridVorschau->setRowCount(rows);
    const QColor abweichung(255, 214, 153);
    const QColor fehler(255, 200, 200);
    for (int r = 0; r < rows; ++r) {
        const exporter::MessRow& row = m_plan.rows[size_t(r)];
        QStringList cells(ColCount);
        cells[ColZeile] = QString::number(row.fileRow);
        if (row.item.id != 0 || row.neu)
            cells[ColPruefling] = (row.neu ? QStringLiteral("neu: ") : QString())
                                  + (row.item.nummer ? QString::number(*row.item.nummer) + QLatin1Char(' ') : QString()) + row.item.bezeichnung;
        cells[ColDatum] = row.pruefdatum.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        cells[ColSicht] = checkText(row.sicht);
        for (int i = 0; i < kMesswerte; ++i)
            cells[ColWert0 + i] = valueText(row.werte[size_t(i)]);
        cells[ColFunktion] = checkText(row.funktion);
        const bool ok = row.status != exporter::MessStatus::Fault;
        cells[ColBewertung] = ok ? verdictText(row.bestanden) : QString();
        cells[ColGeraet] = row.geraet ? verdictText(*row.geraet) : QString();
        switch (row.status) {
        case exporter::MessStatus::Ok:
            cells[ColStatus] = row.ersetzt ? QStringLiteral("ersetzt die vorhandene Messung") : row.neu ? QStringLiteral("legt den Prüfling an") : QString();
            break;
        case exporter::MessStatus::Fault:
            cells[ColStatus] = QStringLiteral("Fehler, wird nicht importiert");
            break;
        case exporter::MessStatus::Imported:
            cells[ColStatus] = QStringLiteral("schon importiert");
            break;
        case exporter::MessStatus::Replaced:
            cells[ColStatus] = QStringLiteral("ersetzt durch eine spätere Zeile");
            break;
        }
        if (ok && row.abweichung())
            cells[ColStatus] = QStringLiteral("Prüfgerät urteilt anders") + (cells[ColStatus].isEmpty() ? QString() : QStringLiteral("; ") + cells[ColStatus]);
        for (int c = 0; c < ColCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= ColWert0 && c < ColWert0 + kMesswerte)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!ok)
                item->setBackground(fehler);
            else if (row.abweichung())
                item->setBackground(abweichung);
            gridVorschau->setItem(r, c, item);
        }
    }

    std::vector<FaultLine> faults;
    for (const exporter::MessProblem& p : m_plan.problems)
        faults.push_back({p.fileRow, p.column, p.fault ? p.text : QStringLiteral("Hinweis: ") + p.text});
    showFaults(gridFehler, faults);

    const int good = m_plan.toWrite();
    QString text = importResultText(good, QStringLiteral("1 Messung wird importiert."), QStringLiteral("%1 Messungen werden importiert."),
                                    m_plan.faultyRows());
    int abweichend = 0;
    for (const exporter::MessRow& r : m_plan.rows)
        abweichend += r.status == exporter::MessStatus::Ok && r.abweichung();
    if (abweichend > 0)
        text += abweichend == 1 ? QStringLiteral(" Bei 1 Messung urteilt das Prüfgerät anders.")
                                : QStringLiteral(" Bei %1 Messungen urteilt das Prüfgerät anders.").arg(abweichend);
    lbErgebnis->setText(text);
    btnImportieren->setEnabled(good > 0);
}

int importMesswerte(QWidget* owner, int pruefungId, const QString& pruefungName)
{
    if (!frmDM)
        return 0;
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Messwerte importieren");
    req.filter = QStringLiteral("Messwertdateien (*.csv *.xlsx *.ods);;CSV-Dateien (*.csv);;Excel-Arbeitsmappen (*.xlsx);;"
                                "OpenDocument-Tabellen (*.ods)");
    req.directory = getSpecialFolder(SpecialFolder::PersonalDocuments);
    req.confirmOverwrite = false;
    const QString path = dialogs().openFile(owner, req);
    if (path.isEmpty())
        return 0;
    try {
        TfrmMessImport w(readListWithProgress(owner, req.title, path), exporter::messContext(*frmDM, pruefungId), frmDM->Settings(), path, pruefungName, owner);
        if (TfrmMessImport::runModal(w) != QDialog::Accepted)
            return 0;
        const int n = exporter::writeMessImport(*frmDM, w.context(), w.plan());
        dialogs().message(owner, n == 1 ? QStringLiteral("1 Messung wurde importiert.") : QStringLiteral("%1 Messungen wurden importiert.").arg(n),
                          QString(), IDialogs::Information);
        return n;
    } catch (const exporter::ReadCancelled&) {
        // stopped by the user: nothing read, nothing to say
    } catch (const exporter::ExportError& e) {
        dialogs().message(owner, e.text(), QString(), IDialogs::Error);
    } catch (const std::exception& e) {
        // the engine's text after the German sentence for its cause
        dialogs().message(owner, QStringLiteral("Die Messwerte wurden nicht importiert; es wurde nichts gespeichert.\n") + ds::errorText(e), QString(),
                          IDialogs::Error);
    }
    return 0;
}
