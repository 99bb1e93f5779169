#include "ui/frmmain.h"

#include "app/core/dialogs.h"
#include "app/gui/frmsplash.h"
#include "data/frmdm.h"
#include "db/gui/frmdbconnection.h"
#include "db/gui/frmdlgnewdatabase.h"
#include "ui/styles.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>
#include <exception>

TfrmMain* frmMain = nullptr;

namespace {

TfrmMain::UrlOpener& urlOpener()
{
    static TfrmMain::UrlOpener opener;
    return opener;
}

std::optional<int> selectedKey(const QComboBox* cb)
{
    if (cb->currentIndex() < 0)
        return std::nullopt;
    return cb->currentData(Qt::UserRole).toInt();
}

QAction* addItem(QMenu* menu, const char* objectName, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(objectName));
    return a;
}

QAction* addSeparator(QMenu* menu, const char* objectName)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(objectName));
    return a;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    // Reachable by the data module's connection events while still being created.
    ::frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Ohmvista"));

    createMenus();
    createPanels();
    createStatusBar();
    setMinimumSize(880, 550 + menuBar()->sizeHint().height());
    resize(1000, 597 + menuBar()->sizeHint().height());

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
    if (::frmMain == this)
        ::frmMain = nullptr;
}

void TfrmMain::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    Datei1 = bar->addMenu(QStringLiteral("Datei"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    Ende1 = addItem(Datei1, "Ende1", QStringLiteral("Ende"));

    Bearbeiten1 = bar->addMenu(QStringLiteral("Bearbeiten"));
    Bearbeiten1->setObjectName(QStringLiteral("Bearbeiten1"));
    Kunden1 = addItem(Bearbeiten1, "Kunden1", QStringLiteral("Kunden"));
    Objekte1 = addItem(Bearbeiten1, "Objekte1", QStringLiteral("Objekte"));
    Prfungen1 = addItem(Bearbeiten1, "Prfungen1", QStringLiteral("Prüfungen"));
    N1 = addSeparator(Bearbeiten1, "N1");
    Auftragnehmer1 = addItem(Bearbeiten1, "Auftragnehmer1", QStringLiteral("Auftragnehmer"));
    AktuellenBerichterzeugen1 = addItem(Bearbeiten1, "AktuellenBerichterzeugen1", QStringLiteral("Berichte"));

    Ansicht1 = bar->addMenu(QStringLiteral("Ansicht"));
    Ansicht1->setObjectName(QStringLiteral("Ansicht1"));

    Einstellungen1 = bar->addMenu(QStringLiteral("Einstellungen"));
    Einstellungen1->setObjectName(QStringLiteral("Einstellungen1"));
    Prflinge1 = addItem(Einstellungen1, "Prflinge1", QStringLiteral("Prüflinge"));

    Datenbank1 = bar->addMenu(QStringLiteral("Datenbank"));
    Datenbank1->setObjectName(QStringLiteral("Datenbank1"));
    Verbindung1 = addItem(Datenbank1, "Verbindung1", QStringLiteral("Verbindung"));
    Neu1 = addItem(Datenbank1, "Neu1", QStringLiteral("Neu"));
    N3 = addSeparator(Datenbank1, "N3");
    Verbinden1 = addItem(Datenbank1, "Verbinden1", QStringLiteral("Verbinden"));
    Trennen1 = addItem(Datenbank1, "Trennen1", QStringLiteral("Trennen"));
    N4 = addSeparator(Datenbank1, "N4");
    Backup1 = addItem(Datenbank1, "Backup1", QStringLiteral("Backup"));

    Hilfe1 = bar->addMenu(QStringLiteral("Hilfe"));
    Hilfe1->setObjectName(QStringLiteral("Hilfe1"));
    OhmvistaHilfe1 = addItem(Hilfe1, "OhmvistaHilfe1", QStringLiteral("Ohmvista-Hilfe"));
    N2 = addSeparator(Hilfe1, "N2");
    Info1 = addItem(Hilfe1, "Info1", QStringLiteral("Info"));

    // States at creation; only a start-up that connects enables the rest.
    Bearbeiten1->menuAction()->setEnabled(false);
    Neu1->setEnabled(false);
    Verbinden1->setEnabled(false);
    Backup1->setEnabled(false);

    connect(Ende1, &QAction::triggered, this, &TfrmMain::Ende1Click);
    connect(Kunden1, &QAction::triggered, this, &TfrmMain::Kunden1Click);
    connect(Objekte1, &QAction::triggered, this, &TfrmMain::Objekte1Click);
    connect(Prfungen1, &QAction::triggered, this, &TfrmMain::Prfungen1Click);
    connect(Auftragnehmer1, &QAction::triggered, this, &TfrmMain::Auftragnehmer1Click);
    connect(AktuellenBerichterzeugen1, &QAction::triggered, this, &TfrmMain::AktuellenBerichterzeugen1Click);
    connect(Prflinge1, &QAction::triggered, this, &TfrmMain::Prflinge1Click);
    connect(Verbindung1, &QAction::triggered, this, &TfrmMain::Verbindung1Click);
    connect(Neu1, &QAction::triggered, this, &TfrmMain::Neu1Click);
    connect(Verbinden1, &QAction::triggered, this, &TfrmMain::Verbinden1Click);
    connect(Trennen1, &QAction::triggered, this, &TfrmMain::Trennen1Click);
    connect(Backup1, &QAction::triggered, this, &TfrmMain::Backup1Click);
    connect(OhmvistaHilfe1, &QAction::triggered, this, &TfrmMain::OhmvistaHilfe1Click);
    connect(Info1, &QAction::triggered, this, &TfrmMain::Info1Click);
}

void TfrmMain::createPanels()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("panelClient"));
    setCentralWidget(central);

    panelTop = new QWidget(central);
    panelTop->setObjectName(QStringLiteral("panelTop"));
    panelTop->setFixedHeight(41);
    auto* top = new QHBoxLayout(panelTop);
    top->setContentsMargins(8, 6, 8, 6);
    top->setSpacing(6);
    auto addChoice = [&](QLabel*& label, const char* labelName, const QString& text, QComboBox*& cb,
                         const char* cbName) {
        label = new QLabel(text, panelTop);
        label->setObjectName(QString::fromLatin1(labelName));
        cb = new QComboBox(panelTop);
        cb->setObjectName(QString::fromLatin1(cbName));
        cb->setMinimumWidth(180);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        label->setBuddy(cb);
        top->addWidget(label);
        top->addWidget(cb, 1);
        top->addSpacing(10);
    };
    addChoice(Label9, "Label9", QStringLiteral("Kunde"), cbKunden, "cbKunden");
    addChoice(Label10, "Label10", QStringLiteral("Objekt"), cbObjekte, "cbObjekte");
    addChoice(Label1, "Label1", QStringLiteral("Prüfung"), cbPruefungen, "cbPruefungen");

    panelPrueflinge = new QFrame(central);
    panelPrueflinge->setObjectName(QStringLiteral("panelPrueflinge"));
    panelPrueflinge->setFrameShape(QFrame::StyledPanel);
    panelPrueflinge->setFrameShadow(QFrame::Sunken);

    panelCenter = new QWidget(central);
    panelCenter->setObjectName(QStringLiteral("panelCenter"));
    panelCenter->setFixedWidth(330);
    auto* center = new QVBoxLayout(panelCenter);
    center->setContentsMargins(8, 0, 0, 0);
    Label8 = new QLabel(QStringLiteral("Prüfling/Messobjekt"), panelCenter);
    Label8->setObjectName(QStringLiteral("Label8"));
    QFont heading = Label8->font();
    heading.setBold(true);
    Label8->setFont(heading);
    center->addWidget(Label8);
    auto* search = new QHBoxLayout;
    btnSuchen = new QPushButton(QStringLiteral("Suchen"), panelCenter);
    btnSuchen->setObjectName(QStringLiteral("btnSuchen"));
    editLocate = new QLineEdit(panelCenter);
    editLocate->setObjectName(QStringLiteral("editLocate"));
    btnWeiterSuchen = new QPushButton(QStringLiteral("Weiter S."), panelCenter);
    btnWeiterSuchen->setObjectName(QStringLiteral("btnWeiterSuchen"));
    search->addWidget(btnSuchen);
    search->addWidget(editLocate, 1);
    search->addWidget(btnWeiterSuchen);
    center->addLayout(search);
    center->addStretch();
    connect(btnSuchen, &QPushButton::clicked, this, &TfrmMain::btnSuchenClick);
    connect(btnWeiterSuchen, &QPushButton::clicked, this, &TfrmMain::btnWeiterSuchenClick);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 0, 8, 8);
    body->setSpacing(0);
    body->addWidget(panelPrueflinge, 1);
    body->addWidget(panelCenter);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panelTop);
    layout->addLayout(body, 1);

    cbKunden->setFocus();
}

void TfrmMain::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(bar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(200);
    StatusPanel1 = new QLabel(bar);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(50);
    StatusPanel1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1, 1);
}

QString TfrmMain::statusText(int panel) const
{
    return panel == 0 ? StatusPanel0->text() : StatusPanel1->text();
}

void TfrmMain::FormCreate()
{
    if (frmDM) {
        frmDM->setFrmMain(this);
        frmDM->setFormValid(true);
    }
    initMainWindow();
}

void TfrmMain::initMainWindow()
{
    // Styles: a stored name that no style has leaves the current look, silently.
    FStyleNames = styles::allStyleNames();
    const QString stored = frmDM ? frmDM->Settings().StyleName() : styles::systemStyleName();
    styles::applyStyle(stored);

    FCurrentStyleNum = 0;
    for (int i = 0; i < FStyleNames.size(); ++i) {
        QAction* a = Ansicht1->addAction(FStyleNames.at(i));
        a->setObjectName(QStringLiteral("Ansicht_%1").arg(i));
        a->setData(i);
        a->setCheckable(true);
        // Qt toggles the mark before we see the click; the handler decides the marks.
        connect(a, &QAction::triggered, this, [this, a](bool checked) {
            a->setChecked(!checked);
            Ansicht1Click(a);
        });
        if (FStyleNames.at(i) == stored) {
            FCurrentStyleNum = i;
            a->setChecked(true);
        }
    }

    editLocate->clear();
    FPrueflingLocate = false;

    if (!frmDM || !frmDM->Connect())
        return;

    if (frmDM->Database.isOpen()) {
        try {
            frmDM->Transaction.start();
        } catch (const std::exception& e) {
            dialogs().message(this, QString::fromUtf8(e.what()));
            return;
        }
        Datenbank1->menuAction()->setEnabled(true);
        Bearbeiten1->menuAction()->setEnabled(true);
        Neu1->setEnabled(true);
        Verbinden1->setEnabled(true);
        Trennen1->setEnabled(true);
        Backup1->setEnabled(true);
    }
    Init2();
}

void TfrmMain::Init2()
{
    if (!frmDM || !frmDM->Database.isOpen())
        return;
    try {
        frmDM->Transaction.start();
        TSettings& settings = frmDM->Settings();
        fillCbKunden();
        selectCbKunden(settings.KundeID());
        fillCbObjekte();
        selectCbObjekte(settings.ObjektId());
        fillCbPruefungen();
        selectCbPruefungen(settings.PruefungID());
        showPrueflinge();
        setPrueflingeGemessen();
        openSelectionDataSets();
        locateKunde();
        locateObjekt();
    } catch (const fb::Error& e) {
        dialogs().message(this, e.text());
    } catch (const std::exception& e) {
        dialogs().message(this, QString::fromUtf8(e.what()));
    }
}

void TfrmMain::FormDestroy()
{
    if (!frmDM)
        return;
    frmDM->setFormValid(false);
    TSettings& settings = frmDM->Settings();
    try {
        if (auto id = selectedKundeId())
            settings.setKundeID(*id);
        if (auto id = selectedObjektId())
            settings.setObjektId(*id);
        if (auto id = selectedPruefungId())
            settings.setPruefungID(*id);
        settings.setStyleName(FStyleNames.value(FCurrentStyleNum));
    } catch (const std::exception& e) {
        dialogs().message(nullptr, QString::fromUtf8(e.what()));
    }
    if (frmDM->frmMain == this)
        frmDM->setFrmMain(nullptr);
}

// ---------------------------------------------------------------- data module's view

void TfrmMain::setStatusText(int panel, const QString& text)
{
    (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(text);
}

void TfrmMain::clearSelectionLists()
{
    for (QComboBox* cb : {cbKunden, cbObjekte, cbPruefungen}) {
        const QSignalBlocker block(cb);
        cb->clear();
    }
}

std::optional<int> TfrmMain::selectedKundeId() const
{
    return selectedKey(cbKunden);
}

std::optional<int> TfrmMain::selectedObjektId() const
{
    return selectedKey(cbObjekte);
}

std::optional<int> TfrmMain::selectedPruefungId() const
{
    return selectedKey(cbPruefungen);
}

// Filled by the selection and test item list.
void TfrmMain::fillCbKunden() {}
void TfrmMain::fillCbObjekte() {}
void TfrmMain::fillCbPruefungen() {}
void TfrmMain::selectCbKunden(int) {}
void TfrmMain::selectCbObjekte(int) {}
void TfrmMain::selectCbPruefungen(int) {}
void TfrmMain::showPrueflinge() {}
void TfrmMain::setPrueflingeGemessen() {}
void TfrmMain::locateKunde() {}
void TfrmMain::locateObjekt() {}
void TfrmMain::locatePruefling() {}
void TfrmMain::openSelectionDataSets()
{
    for (ds::DataSet* d : {frmDM->dsetKunden, frmDM->dsetObjekte, frmDM->dsetPruefungen2})
        if (d && !d->isActive())
            d->open();
}

// ---------------------------------------------------------------- menu commands

void TfrmMain::Ende1Click()
{
    close();
}

void TfrmMain::Kunden1Click() {}
void TfrmMain::Objekte1Click() {}
void TfrmMain::Prfungen1Click() {}
void TfrmMain::Auftragnehmer1Click() {}
void TfrmMain::AktuellenBerichterzeugen1Click() {}
void TfrmMain::Prflinge1Click() {}
void TfrmMain::Neu1Click()
{
    TfrmDlgNewDatabase dlg(this);
    dlg.exec();
}
void TfrmMain::Backup1Click() {}

void TfrmMain::Ansicht1Click(QAction* sender)
{
    const int tag = sender->data().toInt();
    if (tag < 0 || tag >= FStyleNames.size() || !styles::applyStyle(FStyleNames.at(tag)))
        return;
    const QList<QAction*> items = Ansicht1->actions();
    if (FCurrentStyleNum >= 0 && FCurrentStyleNum < items.size())
        items.at(FCurrentStyleNum)->setChecked(false);
    sender->setChecked(true);
    FCurrentStyleNum = tag;
}

void TfrmMain::Verbindung1Click()
{
    TfrmDbConnection dlg(this);
    dlg.exec();
}

void TfrmMain::Verbinden1Click()
{
    if (!frmDM)
        return;
    frmDM->Connect();
    if (frmDM->Database.isOpen())
        Init2();
}

void TfrmMain::Trennen1Click()
{
    if (frmDM)
        frmDM->Database.close();
}

QUrl TfrmMain::helpUrl()
{
    return QUrl(QStringLiteral("https://www.morlex.de/ohmvista/hilfe"));
}

void TfrmMain::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void TfrmMain::OhmvistaHilfe1Click()
{
    // A page that cannot be opened is not reported.
    if (urlOpener())
        urlOpener()(helpUrl());
    else
        QDesktopServices::openUrl(helpUrl());
}

void TfrmMain::Info1Click()
{
    TfrmSplash dlg(this);
    dlg.exec();
}

void TfrmMain::btnSuchenClick()
{
    FPrueflingLocate = false;
    locatePruefling();
}

void TfrmMain::btnWeiterSuchenClick()
{
    locatePruefling();
}
