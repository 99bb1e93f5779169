#include "report/tfrmplaketten.h"

#include "app/core/dialogs.h"
#include "app/core/umisc.h"
#include "data/frmdm.h"
#include "report/pageoutput.h"
#include "ui/controls/errorbox.h"
#include "ui/controls/exportcommand.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

TfrmPlaketten::TfrmPlaketten(int pruefungId, const QString& pruefungName, QWidget* owner) : QDialog(owner), m_name(pruefungName)
{
    setObjectName(QStringLiteral("frmPlaketten"));
    setWindowTitle(QStringLiteral("Prüfplaketten drucken"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (frmDM) {
        m_all = report::readLabelItems(*frmDM, pruefungId, true);
        for (const report::LabelItem& it : m_all)
            if (it.bestanden)
                m_passed.push_back(it);
        m_contractor = report::readContractorName(*frmDM);
    }

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Prüfung: %1").arg(pruefungName), this);
    heading->setObjectName(QStringLiteral("lbPruefung"));
    layout->addWidget(heading);

    auto* format = new QGroupBox(QStringLiteral("Format"), this);
    auto* fl = new QGridLayout(format);
    rbBogen = new QRadioButton(QStringLiteral("A4-Bogen, 3 × 8 Etiketten (70 × 37 mm)"), format);
    rbBogen->setObjectName(QStringLiteral("rbBogen"));
    rbRolle = new QRadioButton(QStringLiteral("Endlosrolle 62 mm, ein Etikett je Seite"), format);
    rbRolle->setObjectName(QStringLiteral("rbRolle"));
    auto* lbStart = new QLabel(QStringLiteral("Beginnen bei &Etikett"), format);
    editStart = new QSpinBox(format);
    editStart->setObjectName(QStringLiteral("editStart"));
    editStart->setRange(1, report::kLabelsPerSheet);
    editStart->setToolTip(QStringLiteral("Für einen schon angebrochenen Bogen: das erste freie Etikett, zeilenweise gezählt"));
    lbStart->setBuddy(editStart);
    fl->addWidget(rbBogen, 0, 0, 1, 3);
    fl->addWidget(lbStart, 1, 0);
    fl->addWidget(editStart, 1, 1);
    fl->setColumnStretch(2, 1);
    fl->addWidget(rbRolle, 2, 0, 1, 3);
    rbBogen->setChecked(true);
    auto* fg = new QButtonGroup(this);
    fg->addButton(rbBogen);
    fg->addButton(rbRolle);
    layout->addWidget(format);

    auto* auswahl = new QGroupBox(QStringLiteral("Prüflinge"), this);
    auto* al = new QVBoxLayout(auswahl);
    rbBestanden = new QRadioButton(QStringLiteral("Nur bestandene Prüflinge (%1)").arg(m_passed.size()), auswahl);
    rbBestanden->setObjectName(QStringLiteral("rbBestanden"));
    rbAlle = new QRadioButton(QStringLiteral("Alle gemessenen Prüflinge (%1)").arg(m_all.size()), auswahl);
    rbAlle->setObjectName(QStringLiteral("rbAlle"));
    al->addWidget(rbBestanden);
    al->addWidget(rbAlle);
    rbBestanden->setChecked(true);
    auto* ag = new QButtonGroup(this);
    ag->addButton(rbBestanden);
    ag->addButton(rbAlle);
    layout->addWidget(auswahl);

    lbAnzahl = new QLabel(this);
    lbAnzahl->setObjectName(QStringLiteral("lbAnzahl"));
    layout->addWidget(lbAnzahl);

    auto* buttons = new QDialogButtonBox(this);
    btnDrucken = buttons->addButton(QStringLiteral("&Drucken..."), QDialogButtonBox::ActionRole);
    btnDrucken->setObjectName(QStringLiteral("btnDrucken"));
    btnPdf = buttons->addButton(QStringLiteral("Als &PDF sichern..."), QDialogButtonBox::ActionRole);
    btnPdf->setObjectName(QStringLiteral("btnPdf"));
    btnAbbrechen = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    layout->addWidget(buttons);

    connect(btnDrucken, &QPushButton::clicked, this, &TfrmPlaketten::btnDruckenClick);
    connect(btnPdf, &QPushButton::clicked, this, &TfrmPlaketten::btnPdfClick);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    for (QRadioButton* rb : {rbBogen, rbRolle, rbBestanden, rbAlle})
        connect(rb, &QRadioButton::toggled, this, &TfrmPlaketten::choiceChanged);
    connect(editStart, qOverload<int>(&QSpinBox::valueChanged), this, &TfrmPlaketten::choiceChanged);
    choiceChanged();
}

const std::vector<report::LabelItem>& TfrmPlaketten::items() const
{
    return rbAlle->isChecked() ? m_all : m_passed;
}

report::LabelOptions TfrmPlaketten::options() const
{
    report::LabelOptions o;
    o.format = rbRolle->isChecked() ? report::LabelFormat::Roll62 : report::LabelFormat::SheetA4;
    o.startPosition = editStart->value();
    o.inspection = m_name;
    return o;
}

report::PageStream TfrmPlaketten::pages() const
{
    report::PageStream s;
    report::renderLabels(s, m_contractor, items(), options());
    return s;
}

void TfrmPlaketten::choiceChanged()
{
    editStart->setEnabled(rbBogen->isChecked());
    const int n = int(items().size());
    const report::PageStream s = pages();
    lbAnzahl->setText(n == 0 ? QStringLiteral("Keine Plaketten für diese Auswahl.")
                             : QStringLiteral("%1 %2 auf %3 %4").arg(n).arg(n == 1 ? QStringLiteral("Plakette") : QStringLiteral("Plaketten"))
                                   .arg(s.count()).arg(rbRolle->isChecked() ? QStringLiteral("Etiketten der Rolle") : s.count() == 1 ? QStringLiteral("Bogen") : QStringLiteral("Bögen")));
    btnDrucken->setEnabled(n > 0);
    btnPdf->setEnabled(n > 0);
}

void TfrmPlaketten::btnDruckenClick()
{
    const report::PageStream s = pages();
    if (!s.isEmpty())
        report::printWithDialog(this, s, s.count(), QStringLiteral("Die Prüfplaketten konnten nicht gedruckt werden"));
}

void TfrmPlaketten::btnPdfClick()
{
    const report::PageStream s = pages();
    if (s.isEmpty())
        return;
    const QString base = fileNameOf(m_name);
    report::savePdfWithDialog(this, s, getSpecialFolder(SpecialFolder::PersonalDocuments),
                              (base.isEmpty() ? QStringLiteral("Prüfplaketten") : QStringLiteral("Prüfplaketten ") + base)
                                  + QStringLiteral(".pdf"));
}

void showPlaketten(QWidget* owner, int pruefungId, const QString& pruefungName)
{
    if (pruefungId < 0) {
        dialogs().message(owner, QStringLiteral("Bitte zuerst eine Prüfung auswählen."), QString(), IDialogs::Information);
        return;
    }
    try {
        TfrmPlaketten w(pruefungId, pruefungName, owner);
        if (!w.hasMeasured()) {
            dialogs().message(owner, QStringLiteral("In der Prüfung „%1“ ist noch kein Prüfling gemessen.").arg(pruefungName), QString(),
                              IDialogs::Information);
            return;
        }
        TfrmPlaketten::runModal(w);
    } catch (const std::exception& e) {
        showError(e, owner);
    }
}
