#include "report/tpreviewext.h"

#include "app/core/dialogs.h"
#include "app/core/umisc.h"
#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "data/reportconnections.h"
#include "report/pageoutput.h"
#include "report/reportpreview.h"
#include "report/tfrmplaketten.h"
#include "report/tfrmstatus.h"
#include "export/tables.h"
#include "ui/controls/exportcommand.h"
#include "ui/controls/errorbox.h"
#include "ui/controls/scrollsideways.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <exception>

namespace {

enum class Glyph { ZoomIn, ZoomOut, Print, Pdf, Close, First, Previous, Next, Last, Label };

// The tool bar pictures, drawn so they stay sharp at any scale.
QIcon glyphIcon(Glyph g)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // the style's own text colour, so the pictures stay visible on dark styles too
    const QColor ink = QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
    QPen pen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (g) {
    case Glyph::ZoomIn:
    case Glyph::ZoomOut:
        p.drawEllipse(QPointF(20, 20), 13, 13);
        p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(30, 30), QPointF(42, 42));
        p.setPen(pen);
        p.drawLine(QPointF(13, 20), QPointF(27, 20));
        if (g == Glyph::ZoomIn)
            p.drawLine(QPointF(20, 13), QPointF(20, 27));
        break;
    case Glyph::Print:
        p.drawRect(QRectF(14, 6, 20, 12));
        p.setBrush(QColor(220, 226, 235));
        p.drawRoundedRect(QRectF(6, 18, 36, 16), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(14, 28, 20, 14));
        break;
    case Glyph::Pdf: {
        QPainterPath page;
        page.moveTo(10, 4);
        page.lineTo(30, 4);
        page.lineTo(40, 14);
        page.lineTo(40, 44);
        page.lineTo(10, 44);
        page.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 30, 30));
        p.drawRect(QRectF(4, 22, 32, 14));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(4, 22, 32, 14), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case Glyph::Label: {
        // a label with a small code square
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(4, 10, 40, 28), 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (const QRectF& r : {QRectF(28, 15, 5, 5), QRectF(35, 15, 5, 5), QRectF(28, 22, 5, 5), QRectF(35, 29, 5, 5), QRectF(28, 29, 5, 3)})
            p.drawRect(r);
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 18), QPointF(22, 18));
        p.drawLine(QPointF(10, 25), QPointF(20, 25));
        p.drawLine(QPointF(10, 32), QPointF(22, 32));
        break;
    }
    case Glyph::Close:
        p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(36, 36));
        p.drawLine(QPointF(36, 12), QPointF(12, 36));
        break;
    case Glyph::First:
    case Glyph::Previous:
    case Glyph::Next:
    case Glyph::Last: {
        const bool left = g == Glyph::First || g == Glyph::Previous;
        const bool bar = g == Glyph::First || g == Glyph::Last;
        QPolygonF tri;
        if (left)
            tri << QPointF(34, 10) << QPointF(14, 24) << QPointF(34, 38);
        else
            tri << QPointF(14, 10) << QPointF(34, 24) << QPointF(14, 38);
        p.setBrush(ink);
        p.drawPolygon(tri);
        if (bar)
            p.drawLine(QPointF(left ? 10 : 38, 10), QPointF(left ? 10 : 38, 38));
        break;
    }
    }
    return QIcon(pm);
}

QToolButton* toolButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& hint, Glyph g)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(glyphIcon(g));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
}

} // namespace

TPreviewExt::TPreviewExt(ReportConnections& connections, QWidget* owner) : QDialog(owner), m_connections(connections)
{
    setObjectName(QStringLiteral("PreviewExt"));
    createControls();
    FormCreate();
}

TPreviewExt::~TPreviewExt()
{
    ScrollBox1->clear();
}

void TPreviewExt::createControls()
{
    resize(792, 565);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* datei = MainMenu1->addMenu(QStringLiteral("&Datei"));
    Drucken1 = datei->addAction(QStringLiteral("D&rucken"));
    Drucken1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ExportPDF1 = datei->addAction(QStringLiteral("Export &PDF"));
    ExportPDF1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    Pruefplaketten1 = datei->addAction(QStringLiteral("Prüfplaketten drucken"));
    Pruefplaketten1->setObjectName(QStringLiteral("Pruefplaketten1"));
    Exportieren1 = datei->addAction(QStringLiteral("Exportieren"));
    Exportieren1->setObjectName(QStringLiteral("Exportieren1"));
    datei->addSeparator();
    Ende1 = datei->addAction(QStringLiteral("Ende"));
    Ende1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QMenu* ansicht = MainMenu1->addMenu(QStringLiteral("&Ansicht"));
    Vergroessern1 = ansicht->addAction(QStringLiteral("Vergrößern"));
    Vergroessern1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Verkleinern1 = ansicht->addAction(QStringLiteral("Verkleinern"));
    Verkleinern1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    for (QAction* a : {Drucken1, ExportPDF1, Ende1, Vergroessern1, Verkleinern1})
        a->setShortcutContext(Qt::WindowShortcut);
    Drucken1->setObjectName(QStringLiteral("Drucken1"));
    ExportPDF1->setObjectName(QStringLiteral("ExportPDF1"));
    Ende1->setObjectName(QStringLiteral("Ende1"));
    Vergroessern1->setObjectName(QStringLiteral("Vergroessern1"));
    Verkleinern1->setObjectName(QStringLiteral("Verkleinern1"));
    outer->setMenuBar(MainMenu1);

    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    auto* row = new QHBoxLayout(toolBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    btnZoomIn = toolButton(toolBar, row, "btnZoomIn", QStringLiteral("Ansicht vergrößern"), Glyph::ZoomIn);
    BtnZoomOut = toolButton(toolBar, row, "BtnZoomOut", QStringLiteral("Ansicht verkleinern"), Glyph::ZoomOut);
    row->addSpacing(8);
    btnPrint = toolButton(toolBar, row, "btnPrint", QStringLiteral("Drucken"), Glyph::Print);
    btnSavePDF = toolButton(toolBar, row, "btnSavePDF", QStringLiteral("Als PDF-Dokument sichern"), Glyph::Pdf);
    btnPlaketten = toolButton(toolBar, row, "btnPlaketten", QStringLiteral("Prüfplaketten drucken"), Glyph::Label);
    btnClose = toolButton(toolBar, row, "btnClose", QStringLiteral("Schließen"), Glyph::Close);
    row->addSpacing(8);
    btnFirst = toolButton(toolBar, row, "btnFirst", QStringLiteral("Erste Seite"), Glyph::First);
    btnPrevious = toolButton(toolBar, row, "btnPrevious", QStringLiteral("Vorherige Seite"), Glyph::Previous);
    btnNext = toolButton(toolBar, row, "btnNext", QStringLiteral("Nächste Seite"), Glyph::Next);
    btnLast = toolButton(toolBar, row, "btnLast", QStringLiteral("Letzte Seite"), Glyph::Last);
    row->addSpacing(12);
    Label2 = new QLabel(QStringLiteral("von 1"), toolBar);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    row->addWidget(Label2);
    row->addStretch(1);
    outer->addWidget(toolBar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    panelLeft = new QWidget(this);
    panelLeft->setObjectName(QStringLiteral("panelLeft"));
    panelLeft->setFixedWidth(187);
    auto* left = new QVBoxLayout(panelLeft);
    left->setContentsMargins(4, 6, 2, 6);
    auto* lKunden = new QLabel(QStringLiteral("Kunden"), panelLeft);
    cbKunden = new QComboBox(panelLeft);
    cbKunden->setObjectName(QStringLiteral("cbKunden"));
    cbKunden->setEditable(false);
    lKunden->setBuddy(cbKunden);
    auto* lObjekte = new QLabel(QStringLiteral("Objekte"), panelLeft);
    lbObjekte = new QListWidget(panelLeft);
    lbObjekte->setObjectName(QStringLiteral("lbObjekte"));
    auto* lPruefungen = new QLabel(QStringLiteral("Prüfungen"), panelLeft);
    lbPruefungen = new QListWidget(panelLeft);
    lbPruefungen->setObjectName(QStringLiteral("lbPruefungen"));
    // long names of objects and inspections scroll sideways in the narrow panel
    for (QListWidget* lb : {lbObjekte, lbPruefungen})
        scrollSideways(lb);
    GroupBox1 = new QGroupBox(QStringLiteral("Auswahl"), panelLeft);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QVBoxLayout(GroupBox1);
    g->setContentsMargins(4, 4, 2, 4);
    rbAll = new QRadioButton(QStringLiteral("Alle Prüfungen"), GroupBox1);
    rbOK = new QRadioButton(QStringLiteral("Bestandene Prüfungen"), GroupBox1);
    rbFail = new QRadioButton(QStringLiteral("Fehlerhafte Prüfungen"), GroupBox1);
    rbInventar = new QRadioButton(QStringLiteral("Inventarliste"), GroupBox1);
    const char* const names[] = {"rbAll", "rbOK", "rbFail", "rbInventar"};
    int tag = 0;
    for (QRadioButton* rb : {rbAll, rbOK, rbFail, rbInventar}) {
        rb->setObjectName(QString::fromLatin1(names[tag]));
        rb->setProperty("tag", tag);
        g->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this, [this, tag] { rbAuswahlClick(tag); });
        ++tag;
    }
    rbAll->setChecked(true);
    left->addWidget(lKunden);
    left->addWidget(cbKunden);
    left->addWidget(lObjekte);
    left->addWidget(lbObjekte, 1);
    left->addWidget(lPruefungen);
    left->addWidget(lbPruefungen, 1);
    left->addWidget(GroupBox1);
    body->addWidget(panelLeft);

    ScrollBox1 = new ReportPreview(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    body->addWidget(ScrollBox1, 1);

    connect(btnZoomIn, &QToolButton::clicked, this, &TPreviewExt::btnZoomInClick);
    connect(BtnZoomOut, &QToolButton::clicked, this, &TPreviewExt::BtnZoomOutClick);
    connect(btnPrint, &QToolButton::clicked, this, &TPreviewExt::btnPrintClick);
    connect(btnSavePDF, &QToolButton::clicked, this, &TPreviewExt::btnSavePDFClick);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(btnFirst, &QToolButton::clicked, this, &TPreviewExt::btnFirstClick);
    connect(btnPrevious, &QToolButton::clicked, this, &TPreviewExt::btnPreviousClick);
    connect(btnNext, &QToolButton::clicked, this, &TPreviewExt::btnNextClick);
    connect(btnLast, &QToolButton::clicked, this, &TPreviewExt::btnLastClick);
    connect(Drucken1, &QAction::triggered, this, &TPreviewExt::btnPrintClick);
    connect(ExportPDF1, &QAction::triggered, this, &TPreviewExt::btnSavePDFClick);
    connect(Ende1, &QAction::triggered, this, &QDialog::reject);
    connect(btnPlaketten, &QToolButton::clicked, this, &TPreviewExt::btnPlakettenClick);
    connect(Pruefplaketten1, &QAction::triggered, this, &TPreviewExt::btnPlakettenClick);
    connect(Exportieren1, &QAction::triggered, this, &TPreviewExt::Exportieren1Click);
    connect(Vergroessern1, &QAction::triggered, this, &TPreviewExt::btnZoomInClick);
    connect(Verkleinern1, &QAction::triggered, this, &TPreviewExt::BtnZoomOutClick);
    connect(cbKunden, qOverload<int>(&QComboBox::activated), this, &TPreviewExt::cbKundenChange);
    connect(lbObjekte, &QListWidget::itemClicked, this, &TPreviewExt::lbObjekteClick);
    connect(lbPruefungen, &QListWidget::itemClicked, this, &TPreviewExt::lbPruefungenClick);
    connect(ScrollBox1, &ReportPreview::pageChanged, this, &TPreviewExt::pageChanged);

    installEventFilter(this);
    ScrollBox1->viewport()->installEventFilter(this);
}

void TPreviewExt::FormCreate()
{
    FfrmStatus = new TfrmStatus(this);
    FfrmStatus->hide();
    try {
        m_engine.loadFromFile(report::findLayoutFile());
    } catch (const report::ReportError& e) {
        m_layoutError = e.text();
    }
    m_pdfFolder = getSpecialFolder(SpecialFolder::PersonalDocuments);
    ScrollBox1->setZoom(100);
    m_engine.setConnections(&m_connections);
    m_engine.onStart = [this] { FfrmStatus->showCentered(); };
    m_engine.onEnd = [this] { FfrmStatus->hide(); };
    auto shown = std::make_shared<QElapsedTimer>();
    m_engine.onPage = [this, shown](int page) {
        FfrmStatus->setProgress(report::ReportEngine::progressText(page));
        // keep the window painted on long runs without taking input in the middle
        if (!shown->isValid() || shown->elapsed() > 100) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            shown->start();
        }
    };
    // on the customer, object and inspection chosen in the main window
    TSelection::Keys keys;
    if (frmDM)
        keys = frmDM->Selection().keys();
    fillCbKunden(keys.kunde);
    fillLbObjekte(keys.objekt);
    fillLbPruefungen(keys.pruefung);
}

int TPreviewExt::zoom() const
{
    return ScrollBox1->zoom();
}

void TPreviewExt::SetReport()
{
    setWindowTitle(FReportName);
    m_engine.selectReport(QStringLiteral("Pruefungen"));
}

void TPreviewExt::ShowReport()
{
    ++m_generations;
    ScrollBox1->clear();
    try {
        m_engine.generate(FInputStream);
    } catch (...) {
        // the window stays open with an empty preview
        FInputStream.clear();
    }
    ScrollBox1->setStream(&FInputStream);
}

void TPreviewExt::UpdateReport()
{
    const int id = selectedPruefungId();
    if (id < 0 || !frmDM) {
        ScrollBox1->clear();
        m_engine.abort();
        FInputStream.clear();
        return;
    }
    ds::DataSet& rows = *frmDM->dsetReportGesamt;
    try {
        rows.close();
        rows.setParam(0, fb::Value(id));
        rows.open();
    } catch (...) {
        ScrollBox1->clear();
        FInputStream.clear();
        return;
    }
    ShowReport();
}


namespace {

// One of the selection's lists, read as the main window reads it; an error is shown and
// leaves the list empty.
template <class Read>
SelectionList readGuarded(Read read)
{
    if (!frmDM || !frmDM->Database.isOpen())
        return {};
    try {
        return read(&frmDM->Database, &frmDM->Transaction);
    } catch (const std::exception& e) {
        showError(e, nullptr);
    }
    return {};
}

void fillList(QListWidget* lb, const SelectionList& list, std::optional<int> wanted)
{
    int row = 0;
    for (const SelectionEntry& e : list) {
        auto* item = new QListWidgetItem(e.text, lb);
        item->setData(Qt::UserRole, e.id);
        item->setToolTip(e.text);
        if (wanted && e.id == *wanted)
            row = lb->count() - 1;
    }
    if (lb->count() > 0)
        lb->setCurrentRow(row);
}

} // namespace

void TPreviewExt::fillCbKunden(std::optional<int> wanted)
{
    const QSignalBlocker block(cbKunden);
    cbKunden->clear();
    for (const SelectionEntry& e : readGuarded([](fb::Connection* db, fb::Transaction* tra) { return readKundenList(db, tra); }))
        cbKunden->addItem(e.text, e.id);
    if (cbKunden->count() > 0)
        cbKunden->setCurrentIndex(wanted ? std::max(0, cbKunden->findData(*wanted)) : 0);
}

void TPreviewExt::fillLbObjekte(std::optional<int> wanted)
{
    const QSignalBlocker block(lbObjekte);
    lbObjekte->clear();
    if (cbKunden->currentIndex() < 0)
        return;
    const int kunde = cbKunden->currentData().toInt();
    fillList(lbObjekte, readGuarded([kunde](fb::Connection* db, fb::Transaction* tra) { return readObjekteList(db, tra, kunde); }), wanted);
}

void TPreviewExt::fillLbPruefungen(std::optional<int> wanted)
{
    const QSignalBlocker block(lbPruefungen);
    lbPruefungen->clear();
    if (!lbObjekte->currentItem())
        return;
    const int objekt = lbObjekte->currentItem()->data(Qt::UserRole).toInt();
    fillList(lbPruefungen, readGuarded([objekt](fb::Connection* db, fb::Transaction* tra) { return readPruefungenList(db, tra, objekt); }), wanted);
}

int TPreviewExt::selectedPruefungId() const
{
    const QListWidgetItem* item = lbPruefungen->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void TPreviewExt::cbKundenChange()
{
    fillLbObjekte();
    fillLbPruefungen();
    UpdateReport();
}

void TPreviewExt::lbObjekteClick()
{
    fillLbPruefungen();
    UpdateReport();
}

void TPreviewExt::lbPruefungenClick()
{
    UpdateReport();
}

void TPreviewExt::rbAuswahlClick(int tag)
{
    if (frmDM) {
        ds::DataSet& rows = *frmDM->dsetReportGesamt;
        rows.setFiltered(tag == 1 || tag == 2);
        rows.tag = tag == 1 || tag == 2 ? tag : 0;
    }
    const bool inventory = tag == 3;
    m_engine.setOrientation(inventory ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_engine.selectReport(inventory ? QStringLiteral("Inventarliste") : QStringLiteral("Pruefungen"));
    UpdateReport();
}

void TPreviewExt::btnZoomInClick()
{
    ScrollBox1->setZoom(std::min(200, ScrollBox1->zoom() + 10));
}

void TPreviewExt::BtnZoomOutClick()
{
    if (ScrollBox1->zoom() > 10)
        ScrollBox1->setZoom(ScrollBox1->zoom() - 10);
}

void TPreviewExt::btnFirstClick()
{
    ScrollBox1->gotoPage(1);
}

void TPreviewExt::btnPreviousClick()
{
    if (ScrollBox1->currentPage() > 1)
        ScrollBox1->previousPage();
}

void TPreviewExt::btnNextClick()
{
    if (ScrollBox1->currentPage() < ScrollBox1->pageCount())
        ScrollBox1->nextPage();
}

void TPreviewExt::btnLastClick()
{
    ScrollBox1->gotoPage(ScrollBox1->pageCount());
}

void TPreviewExt::pageChanged(int page, int count)
{
    Label2->setText(QStringLiteral("Seite %1 von %2").arg(page).arg(count));
}

void TPreviewExt::btnPrintClick()
{
    // the pages already in the preview, with the dialog's range and copies
    report::printWithDialog(this, FInputStream, ScrollBox1->pageCount(), QStringLiteral("Der Bericht konnte nicht gedruckt werden"));
}

QString TPreviewExt::proposedPdfName() const
{
    const QListWidgetItem* item = lbPruefungen->currentItem();
    const QString base = item ? fileNameOf(item->text()) : FReportName;
    return (base.isEmpty() ? FReportName : base) + QStringLiteral(".pdf");
}

void TPreviewExt::btnSavePDFClick()
{
    report::savePdfWithDialog(this, FInputStream, m_pdfFolder, proposedPdfName());
}

void TPreviewExt::btnPlakettenClick()
{
    const QListWidgetItem* item = lbPruefungen->currentItem();
    showPlaketten(this, selectedPruefungId(), item ? item->text() : QString());
}

void TPreviewExt::Exportieren1Click()
{
    const QListWidgetItem* item = lbPruefungen->currentItem();
    if (!frmDM || !item) {
        dialogs().message(this, QStringLiteral("Bitte zuerst eine Prüfung auswählen."), QString(), IDialogs::Information);
        return;
    }
    // the rows of the report as chosen: all, passed or failed items
    exporter::Table table;
    try {
        table = exporter::ergebnisTable(*frmDM, *frmDM->dsetReportGesamt);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    exportTableAs(this, table, item->text(), item->text());
}

bool TPreviewExt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == this || watched == ScrollBox1->viewport())) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        bar->setValue(bar->value() - wheel->angleDelta().y() / 4);
        wheel->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void showBericht(QWidget* owner, ReportConnections& connections, int mode)
{
    if (!frmDM || !frmDM->Database.isOpen())
        return;
    TfrmDM& dm = *frmDM;
    try {
        // the contractor as stored now
        if (dm.dsetAuftragnehmer->isActive())
            dm.dsetAuftragnehmer->refresh();
        else
            dm.dsetAuftragnehmer->open();
    } catch (const std::exception& e) {
        showError(e, owner);
        return;
    }
    TPreviewExt w(connections, owner);
    if (!w.layoutLoaded()) {
        dialogs().message(owner, w.layoutError(), QString(), IDialogs::Error);
        return;
    }
    w.FReportName = QStringLiteral("Ohmvista");
    try {
        // labels belong to a whole inspection
        w.Pruefplaketten1->setVisible(mode == 1);
        w.btnPlaketten->setVisible(mode == 1);
        w.Exportieren1->setVisible(mode == 1);
        if (mode == 1) {
            w.panelLeft->setVisible(true);
            // the filter of a window closed on "Fehlerhafte Prüfungen" must not outlive it:
            // the new window opens on "Alle Prüfungen"
            dm.dsetReportGesamt->setFiltered(false);
            dm.dsetReportGesamt->tag = 0;
            dm.dsetReportGesamt->close();
            dm.dsetReportGesamt->setParam(0, fb::Value(w.selectedPruefungId()));
            connections.set(QStringLiteral("rvDsetPruefschritte"), dm.dsetReportGesamt);
            dm.dsetReportGesamt->open();
        } else {
            w.panelLeft->setVisible(false);
            dm.dsetReportEinzel->close();
            connections.set(QStringLiteral("rvDsetPruefschritte"), dm.dsetReportEinzel);
            ds::DataSet& m = *dm.dsetPruefschritte;
            const bool has = m.isActive() && !m.isEmpty();
            dm.dsetReportEinzel->setParam(0, fb::Value(has ? int(m.fieldByName(QStringLiteral("PRUEFUNGEN_ID")).asInteger()) : 0));
            dm.dsetReportEinzel->setParam(1, fb::Value(has ? int(m.fieldByName(QStringLiteral("PRUEFLINGE_ID")).asInteger()) : 0));
            dm.dsetReportEinzel->open();
        }
        dm.openGrenzwertDataSets();
    } catch (const std::exception& e) {
        showError(e, owner);
        return;
    }
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.SetReport();
    w.ShowReport();
    TPreviewExt::runModal(w);
}
