#include "ui/frmmain.h"

#include "app/core/dialogs.h"
#include "app/gui/frmsplash.h"
#include "app/gui/frmhilfe.h"
#include "app/gui/windowfit.h"
#include "data/frmdm.h"
#include "db/gui/frmdbconnection.h"
#include "db/gui/frmdlgnewdatabase.h"
#include "report/engine/labels.h"
#include "report/tpreviewext.h"
#include "ui/controls/dbcontrols.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/dbnavbutton.h"
#include "ui/controls/errorbox.h"
#include "ui/databaseactions.h"
#include "ui/duelistactions.h"
#include "ui/frmdlgmaster.h"
#include "ui/frmdlgsettingprueflinge.h"
#include "ui/frmmessobjekt.h"
#include "ui/frmmessung.h"
#include "ui/prueflingstatusview.h"
#include "ui/styles.h"
#include "ui/transferactions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

TfrmMain* frmMain = nullptr;

namespace {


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
    setDatabaseWindowHost(this);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Ohmvista"));

    createMenus();
    createPanels();
    createStatusBar();
    bindDataSources();
    if (frmDM)
        setupReportConnections(FReportConnections, *frmDM);
    resize(1000, 597 + menuBar()->sizeHint().height());
    // a small screen (1366 x 768 at 150 %) gets a smaller window that scrolls
    keepMinimumOnScreen(this, QSize(880, 550 + menuBar()->sizeHint().height()));
    restoreLayout();
    showSortArrow();
    // Any action that meets a lost server says so and offers to connect again.
    setConnectionLostHandler([this](QWidget* from) { offerReconnect(from); });

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    setConnectionLostHandler({});
    FormDestroy();
    if (::frmMain == this)
        ::frmMain = nullptr;
    if (databaseWindowHost() == this)
        setDatabaseWindowHost(nullptr);
}

void TfrmMain::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    Datei1 = bar->addMenu(QStringLiteral("Datei"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    Exportieren1 = addItem(Datei1, "Exportieren1", QStringLiteral("Exportieren"));
    PrueflingeImportieren1 = addItem(Datei1, "PrueflingeImportieren1", QStringLiteral("Prüflinge importieren..."));
    // the test instrument's stored results into the chosen inspection
    MesswerteImportieren1 = addItem(Datei1, "MesswerteImportieren1", QStringLiteral("Messwerte importieren..."));
    addSeparator(Datei1, "N5");
    Ende1 = addItem(Datei1, "Ende1", QStringLiteral("Ende"));

    Bearbeiten1 = bar->addMenu(QStringLiteral("Bearbeiten"));
    Bearbeiten1->setObjectName(QStringLiteral("Bearbeiten1"));
    Kunden1 = addItem(Bearbeiten1, "Kunden1", QStringLiteral("Kunden"));
    Objekte1 = addItem(Bearbeiten1, "Objekte1", QStringLiteral("Objekte"));
    Prfungen1 = addItem(Bearbeiten1, "Prfungen1", QStringLiteral("Prüfungen"));
    N1 = addSeparator(Bearbeiten1, "N1");
    Auftragnehmer1 = addItem(Bearbeiten1, "Auftragnehmer1", QStringLiteral("Auftragnehmer"));
    AktuellenBerichterzeugen1 = addItem(Bearbeiten1, "AktuellenBerichterzeugen1", QStringLiteral("Berichte"));
    Faelligkeiten1 = addItem(Bearbeiten1, "Faelligkeiten1", QStringLiteral("Fälligkeiten"));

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
    // online backup and restore through the database's services, beside the file copy
    SicherungErstellen1 = addItem(Datenbank1, "SicherungErstellen1", QStringLiteral("Sicherung erstellen..."));
    SicherungZurueckspielen1 = addItem(Datenbank1, "SicherungZurueckspielen1", QStringLiteral("Sicherung zurückspielen..."));
    addSeparator(Datenbank1, "N6");
    BenutzerVerwalten1 = addItem(Datenbank1, "BenutzerVerwalten1", QStringLiteral("Benutzer verwalten..."));
    BenutzerVerwalten1->setEnabled(false);
    // a disabled command says why
    Datei1->setToolTipsVisible(true);
    Datenbank1->setToolTipsVisible(true);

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
    SicherungErstellen1->setEnabled(false);
    SicherungZurueckspielen1->setEnabled(false);

    // the commands of other subjects live in their own handlers; the slots below call them
    m_transfer = new TransferActions(*this, Exportieren1, PrueflingeImportieren1, MesswerteImportieren1, this);
    m_database = new DatabaseActions(*this, Backup1, SicherungErstellen1, SicherungZurueckspielen1, BenutzerVerwalten1, this);
    m_dueList = new DueListActions(*this, this);

    connect(Ende1, &QAction::triggered, this, &TfrmMain::Ende1Click);
    connect(Exportieren1, &QAction::triggered, this, &TfrmMain::Exportieren1Click);
    connect(PrueflingeImportieren1, &QAction::triggered, this, &TfrmMain::PrueflingeImportieren1Click);
    connect(MesswerteImportieren1, &QAction::triggered, this, &TfrmMain::MesswerteImportieren1Click);
    connect(Kunden1, &QAction::triggered, this, &TfrmMain::Kunden1Click);
    connect(Objekte1, &QAction::triggered, this, &TfrmMain::Objekte1Click);
    connect(Prfungen1, &QAction::triggered, this, &TfrmMain::Prfungen1Click);
    connect(Auftragnehmer1, &QAction::triggered, this, &TfrmMain::Auftragnehmer1Click);
    connect(AktuellenBerichterzeugen1, &QAction::triggered, this, &TfrmMain::AktuellenBerichterzeugen1Click);
    connect(Faelligkeiten1, &QAction::triggered, this, &TfrmMain::Faelligkeiten1Click);
    connect(Prflinge1, &QAction::triggered, this, &TfrmMain::Prflinge1Click);
    connect(Verbindung1, &QAction::triggered, this, &TfrmMain::Verbindung1Click);
    connect(Neu1, &QAction::triggered, this, &TfrmMain::Neu1Click);
    connect(Verbinden1, &QAction::triggered, this, &TfrmMain::Verbinden1Click);
    connect(Trennen1, &QAction::triggered, this, &TfrmMain::Trennen1Click);
    connect(Backup1, &QAction::triggered, this, &TfrmMain::Backup1Click);
    connect(SicherungErstellen1, &QAction::triggered, this, &TfrmMain::SicherungErstellen1Click);
    connect(SicherungZurueckspielen1, &QAction::triggered, this, &TfrmMain::SicherungZurueckspielen1Click);
    connect(BenutzerVerwalten1, &QAction::triggered, this, &TfrmMain::BenutzerVerwalten1Click);
    connect(Datei1, &QMenu::aboutToShow, this, &TfrmMain::updateAccessCommands);
    connect(Datenbank1, &QMenu::aboutToShow, this, &TfrmMain::updateAccessCommands);
    connect(OhmvistaHilfe1, &QAction::triggered, this, &TfrmMain::OhmvistaHilfe1Click);
    connect(Info1, &QAction::triggered, this, &TfrmMain::Info1Click);

    Aktualisieren1 = new QAction(QStringLiteral("Aktualisieren"), this);
    Aktualisieren1->setObjectName(QStringLiteral("Aktualisieren1"));
    Aktualisieren1->setShortcut(QKeySequence(Qt::Key_F5));
    Aktualisieren1->setShortcutContext(Qt::WindowShortcut);
    addAction(Aktualisieren1);
    connect(Aktualisieren1, &QAction::triggered, this, &TfrmMain::Aktualisieren1Click);
}

void TfrmMain::createPanels()
{
    // What does not fit a small screen scrolls rather than being squeezed or cut.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollClient"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Window);
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("panelClient"));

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
        cb->setFocusPolicy(Qt::StrongFocus);
        cb->installEventFilter(this);
        label->setBuddy(cb);
        top->addWidget(label);
        top->addWidget(cb, 1);
        top->addSpacing(10);
    };
    addChoice(Label9, "Label9", QStringLiteral("Kunde"), cbKunden, "cbKunden");
    addChoice(Label10, "Label10", QStringLiteral("Objekt"), cbObjekte, "cbObjekte");
    addChoice(Label1, "Label1", QStringLiteral("Prüfung"), cbPruefungen, "cbPruefungen");
    // Only a pick by the user runs the cascade; filling and selecting in code stay quiet.
    connect(cbKunden, &QComboBox::activated, this, &TfrmMain::cbKundenChange);
    connect(cbObjekte, &QComboBox::activated, this, &TfrmMain::cbObjekteChange);
    connect(cbPruefungen, &QComboBox::activated, this, &TfrmMain::cbPruefungenChange);

    // upper part: test item list and the panel beside it
    auto* upper = new QWidget;
    upper->setObjectName(QStringLiteral("panelUpper"));
    panelPrueflinge = new QFrame(upper);
    panelPrueflinge->setObjectName(QStringLiteral("panelPrueflinge"));
    panelPrueflinge->setFrameShape(QFrame::NoFrame);
    auto* listLayout = new QVBoxLayout(panelPrueflinge);
    listLayout->setContentsMargins(0, 0, 0, 0);
    gridPrueflinge = new DBGrid(panelPrueflinge);
    gridPrueflinge->setObjectName(QStringLiteral("gridPrueflinge"));
    listLayout->addWidget(gridPrueflinge);
    connect(gridPrueflinge, &DBGrid::titleClicked, this, [this](int column, const QString&) { gridPrueflingeTitleClick(column); });
    connect(gridPrueflinge, &DBGrid::enterPressed, this, &TfrmMain::btnWeiterSuchenClick);

    panelCenter = createCenterPanel();
    panelCenter->setParent(upper);
    auto* body = new QHBoxLayout(upper);
    // narrow margins: the list's columns and the panel's 330 fit the first 1000 pixels
    body->setContentsMargins(2, 0, 4, 2);
    body->setSpacing(4);
    body->addWidget(panelPrueflinge, 1);
    body->addWidget(panelCenter);

    panelBottom = createBottomPanel();

    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setHandleWidth(5);
    Splitter1->addWidget(upper);
    Splitter1->addWidget(panelBottom);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({400, 175});

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panelTop);
    layout->addWidget(Splitter1, 1);
    scroll->setWidget(central);
    setCentralWidget(scroll);

    cbKunden->setFocus();
}

QWidget* TfrmMain::createCenterPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("panelCenter"));
    // 330 wide; the buttons share the width and their captions may use all of it
    panel->setFixedWidth(330);
    auto* center = new QVBoxLayout(panel);
    center->setContentsMargins(0, 0, 0, 0);
    center->setSpacing(6);

    Label8 = new QLabel(QStringLiteral("Prüfling/Messobjekt"), panel);
    Label8->setObjectName(QStringLiteral("Label8"));
    QFont heading = Label8->font();
    heading.setBold(true);
    Label8->setFont(heading);
    center->addWidget(Label8);

    // the current test item, read only: editing happens in the test item window
    auto* fields = new QGridLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(3);
    int row = 0;
    auto addField = [&](QLabel*& label, const char* labelName, const QString& caption, DBEdit*& edit,
                        const char* editName, const char* field, int span) {
        label = new QLabel(caption, panel);
        label->setObjectName(QString::fromLatin1(labelName));
        edit = new DBEdit(panel);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setReadOnly(true);
        edit->setDataField(QString::fromLatin1(field));
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1, 1, span);
        ++row;
    };
    addField(Label2, "Label2", QStringLiteral("Bezeichnung"), editBezeichnung, "editBezeichnung", "BEZEICHNUNG", 3);
    addField(Label3, "Label3", QStringLiteral("Nummer"), editNummer, "editNummer", "NUMMER", 1);
    addField(Label4, "Label4", QStringLiteral("Schutzklasse"), editSchutzklasse, "editSchutzklasse", "SCHUTZKLASSE", 1);
    addField(Label5, "Label5", QStringLiteral("Ort"), editOrt, "editOrt", "ORT", 3);
    addField(Label6, "Label6", QStringLiteral("Prüfintervall"), editPruefinterval, "editPruefinterval", "PRUEFINTERVAL", 1);
    Label7 = new QLabel(QStringLiteral("Monate"), panel);
    Label7->setObjectName(QStringLiteral("Label7"));
    fields->addWidget(Label7, row - 1, 2);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    center->addLayout(fields);

    auto* itemButtons = new QHBoxLayout;
    itemButtons->setSpacing(4);
    auto addNav = [&](TDBNavButton*& b, const char* name, const QString& caption, TNavBtnStyle style) {
        b = new TDBNavButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setButtonStyle(style);
        b->setText(caption);
        b->setGlyphAbove(true);
        b->setEnabled(false);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumWidth(60);
        itemButtons->addWidget(b);
        m_accelButtons << b;
    };
    addNav(DBNavButton1, "DBNavButton1", QStringLiteral("&Neuer Prüfling"), nbsAppend);
    addNav(DBNavButton2, "DBNavButton2", QStringLiteral("&Prüfling bearbeiten"), nbsEdit);
    addNav(DBNavButton3, "DBNavButton3", QStringLiteral("Prüfling &löschen"), nbsDelete);
    center->addLayout(itemButtons);

    auto* search = new QHBoxLayout;
    search->setSpacing(4);
    btnSuchen = new QPushButton(QStringLiteral("Suchen"), panel);
    btnSuchen->setObjectName(QStringLiteral("btnSuchen"));
    editLocate = new QLineEdit(panel);
    editLocate->setObjectName(QStringLiteral("editLocate"));
    editLocate->installEventFilter(this);
    btnWeiterSuchen = new QPushButton(QStringLiteral("Weiter S."), panel);
    btnWeiterSuchen->setObjectName(QStringLiteral("btnWeiterSuchen"));
    search->addWidget(btnSuchen);
    search->addWidget(editLocate, 1);
    search->addWidget(btnWeiterSuchen);
    center->addLayout(search);
    cbNurOffene = new QCheckBox(QStringLiteral("Nur offene"), panel);
    cbNurOffene->setObjectName(QStringLiteral("cbNurOffene"));
    center->addWidget(cbNurOffene);
    connect(btnSuchen, &QPushButton::clicked, this, &TfrmMain::btnSuchenClick);
    connect(btnWeiterSuchen, &QPushButton::clicked, this, &TfrmMain::btnWeiterSuchenClick);

    // statistics: the object's item count, and the chosen inspection's figures
    auto* stats = new QGridLayout;
    stats->setContentsMargins(0, 4, 0, 0);
    stats->setHorizontalSpacing(10);
    stats->setVerticalSpacing(2);
    auto addStat = [&](QLabel*& label, const char* labelName, const QString& caption, DBText*& text,
                       const char* textName, const char* field, int r, int c) {
        label = new QLabel(caption, panel);
        label->setObjectName(QString::fromLatin1(labelName));
        text = new DBText(panel);
        text->setObjectName(QString::fromLatin1(textName));
        text->setDataField(QString::fromLatin1(field));
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text->setMinimumWidth(50);
        stats->addWidget(label, r, c);
        stats->addWidget(text, r, c + 1);
    };
    addStat(lbAnzahlPrueflinge, "lbAnzahlPrueflinge", QStringLiteral("Anzahl Prüflinge"), txtAnzahlPrueflinge,
            "txtAnzahlPrueflinge", "COUNT", 0, 0);
    addStat(lbGemessen, "lbGemessen", QStringLiteral("Gemessen"), txtGemessen, "txtGemessen", "COUNT", 1, 0);
    addStat(lbBestanden, "lbBestanden", QStringLiteral("Bestanden"), txtBestanden, "txtBestanden", "Bestanden", 2, 0);
    addStat(lbFehlerhaft, "lbFehlerhaft", QStringLiteral("Fehlerhaft"), txtFehlerhaft, "txtFehlerhaft", "Fehlerhaft", 1, 3);
    addStat(lbFehlerquote, "lbFehlerquote", QStringLiteral("Fehlerquote"), txtFehlerquote, "txtFehlerquote", "Fehlerquote", 2, 3);
    stats->setColumnMinimumWidth(2, 16);
    stats->setColumnStretch(2, 1);
    for (QLabel* l : {lbGemessen, lbBestanden, lbFehlerhaft, lbFehlerquote})
        l->setToolTip(QStringLiteral("Klicken aktualisiert gemessene Prüflinge"));
    center->addLayout(stats);
    center->addStretch();
    return panel;
}

QWidget* TfrmMain::createBottomPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("panelBottom"));
    panel->setMinimumHeight(110);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 4, 2);
    layout->setSpacing(4);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto addNav = [&](TDBNavButton*& b, const char* name, const QString& caption, const QString& hint, TNavBtnStyle style) {
        b = new TDBNavButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setButtonStyle(style);
        b->setText(caption);
        b->setToolTip(hint);
        b->setEnabled(false);
        buttons->addWidget(b);
        m_accelButtons << b;
    };
    addNav(btnMessungNeu, "btnMessungNeu", QStringLiteral("Neue &Messung"), QString(), nbsInsert);
    // a second click while one is being entered would save the half-entered one
    btnMessungNeu->setNewOnlyInBrowse(true);
    addNav(btnMessungBearbeiten, "btnMessungBearbeiten", QStringLiteral("M&essung bearbeiten"), QStringLiteral("Messung bearbeiten"), nbsEdit);
    // shares Alt+E with "Bericht erzeugen": the key may bring the focus here (a click does not)
    btnMessungBearbeiten->setFocusPolicy(Qt::TabFocus);
    addNav(btnMessungLoeschen, "btnMessungLoeschen", QStringLiteral("Messung l&öschen"), QStringLiteral("Messung löschen"), nbsDelete);
    buttons->addStretch();
    btnBerichtErzeugen = new QPushButton(QStringLiteral("Bericht &erzeugen"), panel);
    btnBerichtErzeugen->setObjectName(QStringLiteral("btnBerichtErzeugen"));
    buttons->addWidget(btnBerichtErzeugen);
    m_accelButtons << btnBerichtErzeugen;
    connect(btnBerichtErzeugen, &QPushButton::clicked, this, &TfrmMain::btnBerichtErzeugenClick);
    layout->addLayout(buttons);

    gridPruefung = new DBGrid(panel);
    gridPruefung->setObjectName(QStringLiteral("gridPruefung"));
    layout->addWidget(gridPruefung, 1);

    for (QAbstractButton* b : m_accelButtons)
        b->installEventFilter(this);
    return panel;
}

void TfrmMain::bindDataSources()
{
    if (!frmDM)
        return;
    // The widths are kept, except that a column gets the room its dates and its
    // passed/failed texts need in the font in use, so no value is cut off. A longer title
    // is cut and shows whole as the title's tool tip.
    auto fit = [](DBGrid* grid, QList<DBGridColumn> cols) {
        const QFontMetrics cells(grid->font());
        ds::DataSet* d = grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
        for (DBGridColumn& c : cols) {
            if (!c.visible)
                continue;
            int need = 0;
            if (const ds::Field* f = d ? d->findField(c.fieldName) : nullptr) {
                QString sample;
                if (f->type() == ds::FieldType::DateTime)
                    sample = f->formatValue(fb::Value(fb::wallClock(QDate(2024, 12, 28), QTime(23, 58))), false);
                else if (f->type() == ds::FieldType::Boolean)
                    sample = f->trueText().size() > f->falseText().size() ? f->trueText() : f->falseText();
                if (!sample.isEmpty())
                    need = std::max(need, cells.horizontalAdvance(sample) + 12);
            }
            c.width = std::max(c.width, need);
        }
        grid->setColumns(cols);
    };
    gridPrueflinge->setDataSource(frmDM->dsrcPrueflinge);
    showPrueflingStatus(gridPrueflinge, cbNurOffene, *frmDM);
    fit(gridPrueflinge, {
                            {QStringLiteral("ID"), QString(), 0, false},
                            {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung"), 144, true},
                            {QStringLiteral("NUMMER"), QStringLiteral("Nummer"), 105, true},
                            {QStringLiteral("SERIENNR"), QStringLiteral("Serien-Nr."), 101, true},
                            {QStringLiteral("SCHUTZKLASSE"), QStringLiteral("Schutzklasse"), 75, true},
                            {QStringLiteral("ORT"), QStringLiteral("Ort"), 192, true},
                            {QStringLiteral("PRUEFINTERVAL"), QStringLiteral("Intervall"), 48, true},
                            {QStringLiteral("OBJEKTE_ID"), QString(), 0, false},
                            {QStringLiteral("GRENZWERT0"), QString(), 0, false},
                            {QStringLiteral("HERSTELLER"), QString(), 0, false},
                            {QStringLiteral("BEMERKUNG"), QStringLiteral("Bemerkung"), 0, false},
                            {QStringLiteral("VARIABEL"), QStringLiteral("Variabel"), 0, false},
                            {QStringLiteral("LAENGE"), QStringLiteral("Länge"), 0, false},
                            {QStringLiteral("STATUS"), QString(), 0, true},
                        });
    gridPruefung->setDataSource(frmDM->dsrcPruefschritte);
    fit(gridPruefung, {
                          {QStringLiteral("PRUEFLINGE_ID"), QString(), 0, false},
                          {QStringLiteral("PRUEFUNGEN_ID"), QString(), 0, false},
                          {QStringLiteral("PRUEFDATUM"), QStringLiteral("Prüfdatum"), 97, true},
                          {QStringLiteral("SICHTPRUEFUNG_BESTANDEN"), QStringLiteral("Sichtprüfung"), 77, true},
                          {QStringLiteral("SCHUTZLEITWIDERSTAND"), QStringLiteral("Schutzleiterwiderstand"), 116, true},
                          {QStringLiteral("SCHUTZLEITWIDERSTAND_BESTANDEN"), QString(), 0, false},
                          {QStringLiteral("ISOLATIONSPRUEFUNG"), QStringLiteral("Isolationsprüfung"), 91, true},
                          {QStringLiteral("ISOLATIONSPRUEFUNG_BESTANDEN"), QString(), 0, false},
                          {QStringLiteral("ERSATZABLEITSTROM"), QStringLiteral("Ersatzableitstrom"), 94, true},
                          {QStringLiteral("ERSATZABLEITSTROM_BESTANDEN"), QString(), 0, false},
                          {QStringLiteral("DIFFERENZSTROM"), QStringLiteral("Differenzstrom"), 78, true},
                          {QStringLiteral("DIFFERENZSTROM_BESTANDEN"), QString(), 0, false},
                          {QStringLiteral("BERUEHRUNGSTROM"), QStringLiteral("Berührungsstrom"), 90, true},
                          {QStringLiteral("BERUEHRUNGSTROM_BESTANDEN"), QString(), 0, false},
                          {QStringLiteral("FUNKTIONSPRUEFUNG_BESTANDEN"), QStringLiteral("Funktionsprüfung"), 92, true},
                          {QStringLiteral("BEMERKUNG"), QStringLiteral("Bemerkung"), 0, false},
                          {QStringLiteral("Pruefung_Bestanden"), QStringLiteral("Prüfung"), 82, true},
                      });
    // failed checks stand out
    gridPruefung->setAlertOnFalse({QStringLiteral("SICHTPRUEFUNG_BESTANDEN"), QStringLiteral("FUNKTIONSPRUEFUNG_BESTANDEN"),
                                   QStringLiteral("Pruefung_Bestanden")});
    QList<std::pair<QString, QString>> values;
    for (const char* v : {"SCHUTZLEITWIDERSTAND", "ISOLATIONSPRUEFUNG", "ERSATZABLEITSTROM", "DIFFERENZSTROM", "BERUEHRUNGSTROM"})
        values.append({QString::fromLatin1(v), QString::fromLatin1(v) + QStringLiteral("_BESTANDEN")});
    gridPruefung->setAlertWhenFailed(values);

    for (DBEdit* e : {editBezeichnung, editNummer, editSchutzklasse, editOrt, editPruefinterval})
        e->setDataSource(frmDM->dsrcPrueflinge);
    for (TDBNavButton* b : {DBNavButton1, DBNavButton2, DBNavButton3})
        b->setDataSource(frmDM->dsrcPrueflinge);
    for (TDBNavButton* b : {btnMessungNeu, btnMessungBearbeiten, btnMessungLoeschen})
        b->setDataSource(frmDM->dsrcPruefschritte);
    txtAnzahlPrueflinge->setDataSource(frmDM->dsrcAnzahlPrueflinge);
    for (DBText* t : {txtGemessen, txtBestanden, txtFehlerhaft, txtFehlerquote})
        t->setDataSource(frmDM->dsrcPrueflingeGemessen);
}

void TfrmMain::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(bar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(200);
    StatusPanel1 = new ElidedLabel(bar);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(50);
    StatusPanel1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1, 1);
}

void TfrmMain::restoreLayout()
{
    if (!frmDM)
        return;
    const TSettings& settings = frmDM->Settings();
    // Qt checks the saved form and keeps a restored window on a screen that exists
    const auto geometry = QByteArray::fromBase64Encoding(settings.MainWindowGeometry().toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    if (geometry && !geometry.decoded.isEmpty())
        restoreGeometry(geometry.decoded);
    // the frame's corner, which a window manager puts back as it was
    if (!isMaximized())
        restoreFramePosition(this, settings.readString(QStringLiteral("MainWindowPos"), QString()));
    const int bottom = settings.MainWindowSplitter();
    if (bottom >= panelBottom->minimumHeight() && bottom <= 4000)
        Splitter1->setSizes({400, bottom});
    gridPrueflinge->restoreColumnLayout(settings.GridPrueflingeColumns());
    gridPruefung->restoreColumnLayout(settings.GridPruefungColumns());
}

void TfrmMain::storeLayout()
{
    // a window never shown has no layout of the user's to keep
    if (!m_shown || !frmDM)
        return;
    TSettings& settings = frmDM->Settings();
    settings.setMainWindowGeometry(QString::fromLatin1(saveGeometry().toBase64()));
    if (!isMaximized() && !isFullScreen())
        settings.writeString(QStringLiteral("MainWindowPos"), framePosition(this));
    settings.setMainWindowSplitter(Splitter1->sizes().value(1));
    settings.setGridPrueflingeColumns(gridPrueflinge->columnLayout());
    settings.setGridPruefungColumns(gridPruefung->columnLayout());
}

void TfrmMain::updateHints()
{
    // Shown only while the list is empty: where a new user starts.
    QString hint;
    if (frmDM && frmDM->Database.isOpen()) {
        if (cbKunden->count() == 0)
            hint = QStringLiteral("Noch keine Kunden: zuerst unter Bearbeiten > Auftragnehmer die eigene Firma eintragen, "
                                  "dann legt Bearbeiten > Kunden den ersten Kunden an.");
        else if (cbObjekte->count() == 0)
            hint = QStringLiteral("Noch keine Objekte für diesen Kunden: Bearbeiten > Objekte legt das erste an.");
        else
            hint = QStringLiteral("Noch keine Prüflinge in diesem Objekt: „Neuer Prüfling“ legt den ersten an.");
    }
    gridPrueflinge->setEmptyHint(hint);
}

QString TfrmMain::statusText(int panel) const
{
    return panel == 0 ? StatusPanel0->text() : StatusPanel1->fullText();
}

void TfrmMain::FormCreate()
{
    if (frmDM) {
        frmDM->setFrmMain(this);
        frmDM->setFormValid(true);
        // the three lists only show the selection the data module keeps
        connect(&frmDM->Selection(), &TSelection::listsChanged, this, &TfrmMain::showSelection);
    }
    connectRecordWindows();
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
            showError(e, this);
            return;
        }
        enableDatabaseMenus();
    }
    Init2();
}

void TfrmMain::enableDatabaseMenus()
{
    Datenbank1->menuAction()->setEnabled(true);
    Bearbeiten1->menuAction()->setEnabled(true);
    Neu1->setEnabled(true);
    Verbinden1->setEnabled(true);
    Trennen1->setEnabled(true);
    m_database->enableBackups();
}

void TfrmMain::updateAccessCommands()
{
    m_database->updateAccess();
    m_transfer->updateAccess();
}

void TfrmMain::BenutzerVerwalten1Click()
{
    m_database->manageUsers();
}

void TfrmMain::Init2()
{
    updateAccessCommands();
    if (!frmDM || !frmDM->Database.isOpen())
        return;
    runGuarded(this, [this] {
        frmDM->Transaction.start();
        openSelectionDataSets();
        const TSettings& settings = frmDM->Settings();
        frmDM->Selection().select({settings.KundeID(), settings.ObjektId(), settings.PruefungID(), std::nullopt}, true);
    });
    updateHints();
}

void TfrmMain::FormDestroy()
{
    if (!frmDM)
        return;
    frmDM->setFormValid(false);
    try {
        storeSelection();
        frmDM->Settings().setStyleName(FStyleNames.value(FCurrentStyleNum));
        storeLayout();
    } catch (const std::exception& e) {
        showError(e, nullptr);
    }
    if (frmDM->frmMain == this)
        frmDM->setFrmMain(nullptr);
}

void TfrmMain::storeSelection()
{
    TSettings& settings = frmDM->Settings();
    if (auto id = selectedKundeId())
        settings.setKundeID(*id);
    if (auto id = selectedObjektId())
        settings.setObjektId(*id);
    if (auto id = selectedPruefungId())
        settings.setPruefungID(*id);
}

// ---------------------------------------------------------------- data module's view

void TfrmMain::setStatusText(int panel, const QString& text)
{
    if (panel == 0)
        StatusPanel0->setText(text);
    else
        StatusPanel1->setFullText(text);
}

std::optional<int> TfrmMain::selectedKundeId() const
{
    return frmDM ? frmDM->Selection().kundeId() : std::nullopt;
}

std::optional<int> TfrmMain::selectedObjektId() const
{
    return frmDM ? frmDM->Selection().objektId() : std::nullopt;
}

std::optional<int> TfrmMain::selectedPruefungId() const
{
    return frmDM ? frmDM->Selection().pruefungId() : std::nullopt;
}

// ---------------------------------------------------------------- selection

namespace {

// Shows a list of the selection without raising its change handler; rebuilt only when
// its entries changed, so an open list is not disturbed.
void showList(QComboBox* cb, const SelectionList& list, std::optional<int> key)
{
    const QSignalBlocker block(cb);
    bool same = cb->count() == list.size();
    for (int i = 0; same && i < list.size(); ++i)
        same = cb->itemData(i, Qt::UserRole).toInt() == list.at(i).id && cb->itemText(i) == list.at(i).text;
    if (!same) {
        cb->clear();
        for (const SelectionEntry& e : list)
            cb->addItem(e.text, e.id);
    }
    int index = -1;
    for (int i = 0; key && i < list.size(); ++i)
        if (list.at(i).id == *key)
            index = i;
    cb->setCurrentIndex(index);
}

void locateKey(ds::DataSet* d, std::optional<int> id)
{
    if (id && d && d->isActive())
        d->locate(QStringLiteral("ID"), fb::Value(*id));
}

} // namespace

void TfrmMain::showSelection()
{
    if (!frmDM)
        return;
    const TSelection& sel = frmDM->Selection();
    showList(cbKunden, sel.kunden(), sel.kundeId());
    showList(cbObjekte, sel.objekte(), sel.objektId());
    showList(cbPruefungen, sel.pruefungen(), sel.pruefungId());
    // a customer without objects has no test items to show or edit
    if (sel.kundeId())
        panelCenter->setVisible(!sel.objekte().isEmpty());
    updateHints();
}

void TfrmMain::moveSelection(const TSelection::Keys& keys, bool reread)
{
    if (!frmDM)
        return;
    // A refused save of what is being edited moves nothing; the lists show it as it was.
    if (!runGuarded(this, [&] { frmDM->Selection().select(keys, reread); }))
        showSelection();
}

// The list commands only pass keys to the selection, which reads every list for them.
void TfrmMain::fillCbKunden()
{
    moveSelection(frmDM ? frmDM->Selection().keys() : TSelection::Keys());
}

void TfrmMain::fillCbObjekte()
{
    fillCbKunden();
}

void TfrmMain::fillCbPruefungen()
{
    fillCbKunden();
}

void TfrmMain::selectCbKunden(int id)
{
    moveSelection({id, std::nullopt, std::nullopt, std::nullopt});
}

void TfrmMain::selectCbObjekte(int id)
{
    moveSelection({std::nullopt, id, std::nullopt, std::nullopt});
}

void TfrmMain::selectCbPruefungen(int id)
{
    moveSelection({std::nullopt, std::nullopt, id, std::nullopt});
}

void TfrmMain::locateKunde()
{
    if (frmDM)
        locateKey(frmDM->dsetKunden, selectedKundeId());
}

void TfrmMain::locateObjekt()
{
    if (frmDM)
        locateKey(frmDM->dsetObjekte, selectedObjektId());
}

void TfrmMain::showPrueflinge()
{
    if (frmDM)
        moveSelection(frmDM->Selection().keys(), true);
}

void TfrmMain::setPrueflingeGemessen()
{
    if (frmDM && frmDM->Database.isOpen())
        frmDM->refreshPrueflingeGemessen(selectedPruefungId());
}

void TfrmMain::saveEditing()
{
    // Closing the test items closes their measurements too and would drop the input of
    // either; the measurement goes first, it belongs to the item.
    if (!frmDM)
        return;
    for (ds::DataSet* d : {frmDM->dsetPruefschritte, frmDM->dsetPrueflinge})
        if (d && d->isActive())
            d->checkBrowseMode();
}

namespace {

std::optional<int> pickedKey(const QComboBox* cb)
{
    if (cb->currentIndex() < 0)
        return std::nullopt;
    return cb->currentData(Qt::UserRole).toInt();
}

} // namespace

void TfrmMain::cbKundenChange()
{
    if (const std::optional<int> id = pickedKey(cbKunden))
        selectCbKunden(*id);
}

void TfrmMain::cbObjekteChange()
{
    if (const std::optional<int> id = pickedKey(cbObjekte))
        selectCbObjekte(*id);
}

void TfrmMain::cbPruefungenChange()
{
    if (const std::optional<int> id = pickedKey(cbPruefungen))
        selectCbPruefungen(*id);
}

// ---------------------------------------------------------------- sort and search

void TfrmMain::gridPrueflingeTitleClick(int column)
{
    if (!frmDM)
        return;
    ds::DataSet* items = frmDM->dsetPrueflinge;
    if (column < 0 || column >= items->fieldCount())
        return;
    const QString field = items->field(column).name();
    const QString oldField = frmDM->PrueflingeSortField();
    const QString oldDir = frmDM->PrueflingeSortDir();
    const int oldColumn = frmDM->PrueflingeSortColumn();
    const int oldUnderline = gridPrueflinge->sortColumn();

    if (field != oldField) {
        frmDM->setPrueflingeSortDir(QStringLiteral("ASC"));
        frmDM->setPrueflingeSortField(field);
        // the grid underlines one title: the old sort column loses its underline
        gridPrueflinge->setSortColumn(column);
        frmDM->setPrueflingeSortColumn(column);
    } else {
        frmDM->setPrueflingeSortDir(oldDir == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    }

    const bool sorted = runGuarded(this, [this, items] {
        // disconnected: the next connect builds the list in the new order
        if (!frmDM->Database.isOpen())
            return;
        saveEditing();
        frmDM->setPrueflingeSQL();
        // without a chosen object the list stays empty, as showPrueflinge leaves it
        if (!selectedObjektId())
            items->close();
    });
    if (!sorted) {
        // the list kept its order (e.g. an edited item could not be saved): so does the state
        frmDM->setPrueflingeSortField(oldField);
        frmDM->setPrueflingeSortDir(oldDir);
        frmDM->setPrueflingeSortColumn(oldColumn);
        gridPrueflinge->setSortColumn(oldUnderline);
    }
    showSortArrow();
}

void TfrmMain::showSortArrow()
{
    if (frmDM)
        gridPrueflinge->setSortArrow(gridPrueflinge->fieldColumn(frmDM->PrueflingeSortField()),
                                     frmDM->PrueflingeSortDir() == QLatin1String("DESC"));
}

void TfrmMain::locatePruefling()
{
    if (!frmDM)
        return;
    ds::DataSet* items = frmDM->dsetPrueflinge;
    // Prefix of the value's text, ignoring case; numbers match by their plain digits.
    const fb::Value key(editLocate->text());
    const QString field = frmDM->PrueflingeSortField();
    const ds::LocateOptions opt{true, true};
    if (!FPrueflingLocate) {
        FPrueflingLocate = items->locate(field, key, opt);
        if (!FPrueflingLocate) {
            dialogs().beep();
            dialogs().message(this, QStringLiteral("Kein Datensatz gefunden!"), QString(), IDialogs::Information);
            return;
        }
    } else {
        FPrueflingLocate = items->locateNext(field, key, opt);
    }
    gridPrueflinge->setFocus();
}

bool TfrmMain::locateScannedCode()
{
    const std::optional<int> id = report::parseLabelCode(editLocate->text());
    if (!id)
        return false;
    runGuarded(this, [this, id] { gotoPruefling(*id); });
    // the next scan replaces the code instead of being appended to it
    editLocate->selectAll();
    editLocate->setFocus();
    return true;
}

void TfrmMain::gotoPruefling(int id)
{
    if (!frmDM || !frmDM->Database.isOpen())
        return;
    auto notFound = [this] {
        dialogs().beep();
        dialogs().message(this, QStringLiteral("Kein Datensatz gefunden!"), QString(), IDialogs::Information);
    };
    int objekt = 0, kunde = 0;
    {
        ds::Query q(&frmDM->Database, &frmDM->Transaction);
        q.setSQL(QStringLiteral("SELECT L.OBJEKTE_ID, O.KUNDEN_ID FROM PRUEFLINGE L JOIN OBJEKTE O ON O.ID = L.OBJEKTE_ID WHERE L.ID = ?"));
        q.setParam(0, fb::Value(id));
        q.exec();
        if (q.eof())
            return notFound();
        objekt = q.value(0).toInt();
        kunde = q.value(1).toInt();
    }
    selectPrueflingShown({kunde, objekt, std::nullopt, id});
    FPrueflingLocate = false;
    if (frmDM->Selection().prueflingId() != id)
        notFound();
}

void TfrmMain::selectPrueflingShown(const TSelection::Keys& keys)
{
    TSelection& sel = frmDM->Selection();
    sel.select(keys);
    // an item already measured is hidden by "Nur offene": the list shows all again
    if (keys.pruefling && sel.prueflingId() != keys.pruefling && cbNurOffene->isChecked()) {
        cbNurOffene->setChecked(false);
        sel.select(keys);
    }
}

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

void TfrmMain::Exportieren1Click()
{
    m_transfer->exportPrueflinge();
}

void TfrmMain::PrueflingeImportieren1Click()
{
    m_transfer->importPrueflinge();
}

void TfrmMain::MesswerteImportieren1Click()
{
    m_transfer->importMesswerte();
}

void TfrmMain::Kunden1Click()
{
    if (::frmDlgKunden)
        ::frmDlgKunden->showInFront();
}
void TfrmMain::Objekte1Click()
{
    if (::frmDlgObjekte)
        ::frmDlgObjekte->showInFront();
}
void TfrmMain::Prfungen1Click()
{
    if (::frmDlgPruefungen)
        ::frmDlgPruefungen->showInFront();
}
void TfrmMain::Auftragnehmer1Click()
{
    if (::frmDlgAuftragnehmer)
        ::frmDlgAuftragnehmer->showInFront();
}
void TfrmMain::AktuellenBerichterzeugen1Click()
{
    showBericht(1);
}
void TfrmMain::Prflinge1Click()
{
    TfrmDlgSettingPrueflinge dlg(this);
    dlg.exec();
}
void TfrmMain::Neu1Click()
{
    TfrmDlgNewDatabase dlg(this);
    dlg.exec();
}
void TfrmMain::Backup1Click()
{
    m_database->copyDatabase();
}
void TfrmMain::SicherungErstellen1Click()
{
    m_database->createBackup();
}
void TfrmMain::SicherungZurueckspielen1Click()
{
    m_database->restoreBackup();
}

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

QWidget* TfrmMain::commandWindow()
{
    return this;
}
QString TfrmMain::kundeName() const
{
    return cbKunden->currentText();
}
QString TfrmMain::objektName() const
{
    return cbObjekte->currentText();
}
QString TfrmMain::pruefungName() const
{
    return cbPruefungen->currentText();
}
void TfrmMain::reconnect()
{
    Verbinden1Click();
}

void TfrmMain::offerReconnect(QWidget* parent)
{
    if (!frmDM)
        return;
    frmDM->Database.markLost();
    const int answer = dialogs().message(parent ? parent : this,
                                         QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen. Was angezeigt "
                                                        "wird, ist vielleicht nicht mehr aktuell.\nJetzt neu verbinden und "
                                                        "die Daten neu lesen?"),
                                         QString(), IDialogs::Warning, IDialogs::Yes | IDialogs::No, IDialogs::Yes);
    if (answer == IDialogs::Yes)
        Verbinden1Click();
}

void TfrmMain::Verbinden1Click()
{
    if (!frmDM || !releaseRecordWindows())
        return;
    if (frmDM->Connect())
        enableDatabaseMenus();
    if (frmDM->Database.isOpen())
        Init2();
}

void TfrmMain::Trennen1Click()
{
    if (!frmDM || !releaseRecordWindows())
        return;
    // "Verbinden" comes back to where the user was
    if (frmDM->Database.isOpen()) {
        try {
            storeSelection();
        } catch (const std::exception& e) {
            showError(e, this);
        }
    }
    frmDM->Database.close();
}

void TfrmMain::Aktualisieren1Click()
{
    if (!frmDM || !frmDM->Database.isOpen() || !frmDM->Transaction.isActive())
        return;
    // A record being typed is saved (or the user keeps editing) before anything is re-read.
    if (!runGuarded(this, [this] { saveEditing(); }))
        return;
    const std::optional<int> kunde = selectedKundeId(), objekt = selectedObjektId(), pruefung = selectedPruefungId();
    ds::DataSet* items = frmDM->dsetPrueflinge;
    const fb::Value item = items->isActive() && !items->isEmpty() ? items->fieldByName(QStringLiteral("ID")).value() : fb::Value();
    // Read again, staying on the same record (others' new rows move the positions); one
    // being edited in its window keeps its input and is left as it is.
    const auto reread = [](ds::DataSet* d) {
        if (!d || !d->isActive() || d->isEditing())
            return;
        const ds::Field* key = d->findField(QStringLiteral("ID"));
        const fb::Value id = key && !d->isEmpty() ? key->value() : fb::Value();
        d->reopen();
        if (!id.isNull())
            d->locate(QStringLiteral("ID"), id);
    };
    runGuarded(this, [&] {
        for (ds::DataSet* d : {frmDM->dsetAuftragnehmer, frmDM->dsetKunden, frmDM->dsetObjekte, frmDM->dsetPruefungen,
                               frmDM->dsetPruefungen2})
            reread(d);
        openSelectionDataSets();
        frmDM->Selection().select({kunde, objekt, pruefung, item.isNull() ? std::nullopt : std::optional<int>(item.toInt())}, true);
    });
    updateHints();
}

bool TfrmMain::releaseRecordWindows()
{
    // Closing the connection closes the data sets and would drop any input in progress.
    QList<QWidget*> windows{::frmMessobjekt, ::frmMessung};
    windows << masterDataWindows();
    for (QWidget* w : std::as_const(windows))
        if (w && w->isVisible() && !w->close())
            return false;
    return true;
}

void TfrmMain::OhmvistaHilfe1Click()
{
    // the guide in a window of the program, at its start
    showHelp(this);
}

void TfrmMain::Info1Click()
{
    TfrmSplash dlg(this);
    dlg.exec();
}

void TfrmMain::btnSuchenClick()
{
    if (locateScannedCode())
        return;
    FPrueflingLocate = false;
    runGuarded(this, [this] { locatePruefling(); });
}

void TfrmMain::btnWeiterSuchenClick()
{
    runGuarded(this, [this] { locatePruefling(); });
}

void TfrmMain::editLocateKeyPress(char& key)
{
    if (key != 13)
        return;
    key = 0;
    if (locateScannedCode())
        return;
    btnWeiterSuchenClick();
}

void TfrmMain::btnBerichtErzeugenClick()
{
    showBericht(0);
}

void TfrmMain::Faelligkeiten1Click()
{
    m_dueList->showDueList();
}

bool TfrmMain::gotoPruefling(int kundeId, int objektId, int prueflingId)
{
    if (!frmDM || !frmDM->Database.isOpen())
        return false;
    const TSelection& sel = frmDM->Selection();
    if (!runGuarded(this, [&] { selectPrueflingShown({kundeId, objektId, std::nullopt, prueflingId}); }))
        return false;
    if (sel.kundeId() != kundeId || sel.objektId() != objektId || sel.prueflingId() != prueflingId) {
        dialogs().message(this, QStringLiteral("Der Prüfling ist nicht mehr vorhanden. Bitte die Liste aktualisieren."),
                          QString(), IDialogs::Information);
        return false;
    }
    raise();
    activateWindow();
    gridPrueflinge->setFocus();
    return true;
}

// The report window comes with the report engine.
void TfrmMain::showBericht(int mode)
{
    ::showBericht(this, FReportConnections, mode);
}

// ---------------------------------------------------------------- keyboard and mouse

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        cbKunden->setFocus();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    QList<QWidget*> windows{::frmMessobjekt, ::frmMessung};
    windows << masterDataWindows();
    for (QWidget* w : std::as_const(windows)) {
        if (w && w->isVisible() && !w->close()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

bool TfrmMain::resolveAmbiguousShortcut(QAbstractButton* target)
{
    // Never guess which of two commands was meant: the one button that can act is pressed;
    // of several the key moves the focus to the next, and Space or Enter presses it (the
    // usual way of a shared accelerator). None: nothing happens.
    const QKeySequence key = target->shortcut();
    QList<QAbstractButton*> able;
    for (QAbstractButton* b : std::as_const(m_accelButtons))
        if (b->shortcut() == key && b->isEnabled() && b->isVisibleTo(this))
            able << b;
    if (able.size() == 1) {
        able.first()->click();
    } else if (able.size() > 1) {
        const auto focused = std::find(able.cbegin(), able.cend(), QApplication::focusWidget());
        const qsizetype next = focused == able.cend() ? 0 : (focused - able.cbegin() + 1) % able.size();
        able.at(next)->setFocus(Qt::ShortcutFocusReason);
    }
    return true;
}

namespace {

// Whether another of these buttons has the same accelerator.
bool sharesAccelerator(const QList<QAbstractButton*>& buttons, const QAbstractButton* button)
{
    const QKeySequence key = button->shortcut();
    return !key.isEmpty()
        && std::count_if(buttons.cbegin(), buttons.cend(), [&key](const QAbstractButton* b) { return b->shortcut() == key; }) > 1;
}

} // namespace

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editLocate && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !(ke->modifiers() & ~Qt::KeypadModifier)) {
            char key = 13;
            editLocateKeyPress(key);
            return true;
        }
    }
    if (auto* cb = qobject_cast<QComboBox*>(watched); cb && (cb == cbKunden || cb == cbObjekte || cb == cbPruefungen)) {
        if (event->type() == QEvent::Wheel && !cb->hasFocus())
            return true; // scrolling over the window does not change the selection
        if (event->type() == QEvent::KeyPress && !cb->view()->isVisible()) {
            // typing opens the list and searches in it
            auto* ke = static_cast<QKeyEvent*>(event);
            const QString text = ke->text();
            if (!text.isEmpty() && text.at(0).isPrint() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                && cb->count() > 0) {
                cb->showPopup();
                QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text());
                QCoreApplication::sendEvent(cb->view(), &copy);
                return true;
            }
        }
    }
    if (event->type() == QEvent::Shortcut) {
        // Buttons that share an accelerator (Alt+E): decided here, as only this window knows
        // which of them can act
        if (auto* b = qobject_cast<QAbstractButton*>(watched); b && m_accelButtons.contains(b) && sharesAccelerator(m_accelButtons, b))
            return resolveAmbiguousShortcut(b);
    }
    if (event->type() == QEvent::KeyPress) {
        // Enter presses a button the accelerator brought the focus to, as Space does
        auto* ke = static_cast<QKeyEvent*>(event);
        auto* b = qobject_cast<QAbstractButton*>(watched);
        if (b && m_accelButtons.contains(b) && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            && !(ke->modifiers() & ~Qt::KeypadModifier)) {
            b->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::connectRecordWindows()
{
    // A measurement being entered belongs to the current test item: before another item is
    // picked the user is asked whether to save it; a refused save or "Abbrechen" keeps the
    // item and the input. (The item itself is settled by the grid's own move.)
    gridPrueflinge->setBeforeMove([] {
        if (frmDM && frmDM->dsetPruefschritte->isActive())
            frmDM->dsetPruefschritte->settleEditing();
    });
    // a double click on an item opens it in the test item window
    connect(gridPrueflinge, &QAbstractItemView::doubleClicked, this, [this] {
        if (DBNavButton2->isEnabled())
            DBNavButton2->click();
    });
}
