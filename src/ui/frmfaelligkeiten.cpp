/*
 * Shows the test items due up to a chosen date, for all customers or one, optionally including
 * inactive customers and objects. From this list the user can jump to an item, print, save a PDF
 * or export a CSV file. TFaelligkeiten runs the select into a data set. FaelligkeitenModel shows
 * that data set as ten columns through m_order, a permutation of data set rows that sorting
 * rearranges without touching the data. refresh builds the filter from the top controls, opens the
 * list and reloads the model, whose modelReset drives the summary labels. Reports and the print
 * preview read the data set itself through named connections rather than the model.
 */
#include "ui/frmfaelligkeiten.h"

#include "app/core/clock.h"
#include "app/core/dialogs.h"
#include "app/core/umisc.h"
#include "export/csvwriter.h"
#include "data/dataset/query.h"
#include "data/frmdm.h"
#include "report/engine/reportengine.h"
#include "report/pageoutput.h"
#include "report/tpreviewext.h"
#include "ui/controls/dateedit.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/errorbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

using F = TFaelligkeiten;

// Name of the report selected from the layout file, used by both the PDF and the print path.
const QString kReport = QStringLiteral("Faelligkeitsliste");
// Foreground colour for every cell of a row the data set flags as overdue.
const QColor kOverdue(176, 0, 32);

QString dateText(const fb::Value& v)
{
    // Null gives empty text. Otherwise only the date part is shown, as dd.MM.yyyy.
    return v.isNull() ? QString() : v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
}

// A wait cursor while the database works.
struct Busy {
    // The destructor restores the cursor, so it comes back even when the work inside the scope
    // throws.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

} // namespace

// ---------------------------------------------------------------- model

FaelligkeitenModel::FaelligkeitenModel(TFaelligkeiten& list, QObject* parent) : QAbstractTableModel(parent), m_list(list)
{
    // a data set closed with the connection leaves an empty list, never stale rows
    connect(&list.dataSet(), &ds::DataSet::stateChanged, this, [this] {
        // stateChanged fires on any state change. The model resets only when the data set went
        // inactive while rows are still shown, so the view never reads a closed data set.
        if (!m_list.dataSet().isActive() && !m_order.empty()) {
            beginResetModel();
            m_order.clear();
            endResetModel();
        }
    });
}

int FaelligkeitenModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_order.size());
}

int FaelligkeitenModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

fb::Value FaelligkeitenModel::value(int row, TFaelligkeiten::Column c) const
{
    // The view row goes through sourceRow to the data set's own row, so callers pass view rows
    // below rowCount.
    return m_list.dataSet().rowValue(sourceRow(row), c);
}

bool FaelligkeitenModel::overdue(int row) const
{
    return value(row, F::UEBERFAELLIG).toBool();
}

QString FaelligkeitenModel::text(int row, int column) const
{
    ds::DataSet& d = m_list.dataSet();
    switch (column) {
    case Kunde: return value(row, F::KUNDE_NAME).toString();
    case Objekt: return value(row, F::OBJEKT_NAME).toString();
    // The number uses the field's own plainText formatting instead of a raw conversion.
    case Nummer: return d.field(F::NUMMER).plainText(value(row, F::NUMMER));
    case Bezeichnung: return value(row, F::BEZEICHNUNG).toString();
    case Ort: return value(row, F::ORT).toString();
    case Schutzklasse: return value(row, F::SCHUTZKLASSE).toString();
    // Shows the interval as a whole number, or empty text when it is null.
    case Intervall: return value(row, F::PRUEFINTERVAL).isNull() ? QString() : QString::number(value(row, F::PRUEFINTERVAL).toInt64());
    case Letzte: return dateText(value(row, F::LETZTE_PRUEFUNG));
    // Shows the prepared display text, while sorting this column uses the date field
    // NAECHSTE_PRUEFUNG and its tooltip shows STATUS.
    case Naechste: return value(row, F::NAECHSTE_ANZEIGE).toString();
    case Ergebnis: return value(row, F::ERGEBNIS).toString();
    }
    return QString();
}

QVariant FaelligkeitenModel::data(const QModelIndex& index, int role) const
{
    // Rows beyond m_order give nothing, which covers views asking while a reset is under way.
    if (!index.isValid() || index.row() >= int(m_order.size()))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, index.column());
    case Qt::ForegroundRole:
        return overdue(row) ? QVariant(kOverdue) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == Nummer || index.column() == Intervall)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (index.column() == Naechste)
            return value(row, F::STATUS).toString();
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant FaelligkeitenModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are supplied here; every other request is answered by the
    // base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[ColumnCount] = {"Kunde",        "Objekt",    "Nummer",         "Bezeichnung",      "Ort",
                                                    "Schutzklasse", "Intervall", "Letzte Prüfung", "Nächste Prüfung", "Letztes Ergebnis"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

void FaelligkeitenModel::reload()
{
    beginResetModel();
    ds::DataSet& d = m_list.dataSet();
    // An inactive data set gives zero rows. Otherwise m_order starts as the identity, e.g. 3
    // records give {0, 1, 2}.
    m_order.resize(d.isActive() ? size_t(d.recordCount()) : 0);
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    endResetModel();
    // Re-applies the last sort column and order, so a refresh keeps the user's sort. It runs after
    // the reset has ended because sort emits its own layout signals.
    sort(m_sortColumn, m_sortOrder);
}

void FaelligkeitenModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range column, such as -1, is ignored and not stored.
    if (column < 0 || column >= ColumnCount)
        return;
    // Stored even when there is nothing to sort, so the next reload applies it.
    m_sortColumn = column;
    m_sortOrder = order;
    ds::DataSet& d = m_list.dataSet();
    if (!d.isActive() || m_order.empty())
        return;
    // Persistent indexes (selection, current cell) are recorded as data set rows before m_order
    // changes, so they can move to their new view rows afterwards.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> beforeRows;
    for (const QModelIndex& i : before)
        beforeRows.push_back(m_order[size_t(i.row())]);

    // Ties keep the grouped order of the select (customer, object, next date, number).
    const int rows = d.recordCount();
    // perm starts from the identity over data set rows, not from the current m_order, so ties fall
    // back to the select's order rather than to the previous sort.
    std::vector<int> perm(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        perm[size_t(i)] = i;
    const bool asc = order == Qt::AscendingOrder;
    // Descending swaps the arguments of the less-than. With stable_sort, equal rows keep the
    // select's order in both directions.
    auto ordered = [asc](auto less) {
        return [less, asc](int a, int b) { return asc ? less(a, b) : less(b, a); };
    };
    auto byNumber = [&d](int field) {
        // never measured (no date) comes first
        return [&d, field](int a, int b) {
            const fb::Value va = d.rowValue(a, field), vb = d.rowValue(b, field);
            // Null against a value is true, a value against null is false, and two nulls compare
            // equal. Ascending order therefore puts nulls first.
            if (va.isNull() || vb.isNull())
                return va.isNull() && !vb.isNull();
            // The two date fields compare as date-times; NUMMER and PRUEFINTERVAL compare as
            // doubles.
            return field == F::LETZTE_PRUEFUNG || field == F::NAECHSTE_PRUEFUNG ? va.toDateTime() < vb.toDateTime()
                                                                                   : va.toDouble() < vb.toDouble();
        };
    };
    int field = -1;
    bool isText = true;
    // Each valid column sets field; the range check above rules out the -1 start value.
    switch (column) {
    case Kunde: field = F::KUNDE_NAME; break;
    case Objekt: field = F::OBJEKT_NAME; break;
    case Nummer: field = F::NUMMER; isText = false; break;
    case Bezeichnung: field = F::BEZEICHNUNG; break;
    case Ort: field = F::ORT; break;
    case Schutzklasse: field = F::SCHUTZKLASSE; break;
    case Intervall: field = F::PRUEFINTERVAL; isText = false; break;
    case Letzte: field = F::LETZTE_PRUEFUNG; isText = false; break;
    case Naechste: field = F::NAECHSTE_PRUEFUNG; isText = false; break;
    case Ergebnis: field = F::ERGEBNIS; break;
    }
    if (column == Kunde) {
        // the select delivers the customers in German name order already: their rank
        std::vector<int> rank(static_cast<size_t>(rows));
        // r grows whenever KUNDE_ID differs from the previous row. For example, ids 7, 7, 3, 3, 9
        // give ranks 0, 0, 1, 1, 2. Rows of one customer that are not adjacent would get separate
        // ranks.
        for (int i = 0, r = 0; i < rows; ++i) {
            if (i > 0 && d.rowValue(i, F::KUNDE_ID) != d.rowValue(i - 1, F::KUNDE_ID))
                ++r;
            rank[size_t(i)] = r;
        }
        // Descending reverses whole customer blocks, while rows inside a block keep the select's
        // order.
        std::stable_sort(perm.begin(), perm.end(), ordered([&rank](int a, int b) { return rank[size_t(a)] < rank[size_t(b)]; }));
    } else if (isText) {
        // German order (Ä beside A), with keys made once per row rather than per comparison
        QCollator collator(QLocale(QLocale::German, QLocale::Germany));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            keys.push_back(collator.sortKey(d.rowValue(i, field).toString()));
        std::stable_sort(perm.begin(), perm.end(), ordered([&keys](int a, int b) {
                             return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
                         }));
    } else {
        std::stable_sort(perm.begin(), perm.end(), ordered(byNumber(field)));
    }
    // From here m_order[viewRow] is the data set row shown at that view row.
    m_order = std::move(perm);

    // The inverse permutation gives position[dataRow] = viewRow. For example, m_order {2, 0, 1}
    // gives position {1, 2, 0}.
    std::vector<int> position(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        position[size_t(m_order[i])] = int(i);
    QModelIndexList after;
    for (size_t i = 0; i < beforeRows.size(); ++i)
        after << index(position[size_t(beforeRows[i])], before[int(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- window

TfrmFaelligkeiten::TfrmFaelligkeiten(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFaelligkeiten"));
    setWindowTitle(QStringLiteral("Fällige Prüfungen"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(1120, 620);

    // Without a data module the list gets no database or transaction. refresh then only empties
    // the list.
    m_list = std::make_unique<TFaelligkeiten>(frmDM ? &frmDM->Database : nullptr, frmDM ? &frmDM->Transaction : nullptr, this);
    m_model = new FaelligkeitenModel(*m_list, this);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lBis = new QLabel(QStringLiteral("&Fällig bis"), this);
    dtBis = new TDateEdit(this);
    dtBis->setObjectName(QStringLiteral("dtBis"));
    // The initial "due until" date is derived from today by TFaelligkeiten::defaultBis.
    dtBis->setDate(TFaelligkeiten::defaultBis(Clock::today()));
    lBis->setBuddy(dtBis);
    auto* lKunde = new QLabel(QStringLiteral("&Kunde"), this);
    cbKunde = new QComboBox(this);
    cbKunde->setObjectName(QStringLiteral("cbKunde"));
    cbKunde->setMinimumWidth(240);
    lKunde->setBuddy(cbKunde);
    chkInaktive = new QCheckBox(QStringLiteral("auch &inaktive Kunden und Objekte"), this);
    chkInaktive->setObjectName(QStringLiteral("chkInaktive"));
    btnAktualisieren = new QPushButton(QStringLiteral("&Aktualisieren"), this);
    btnAktualisieren->setObjectName(QStringLiteral("btnAktualisieren"));
    // Enter in the top controls triggers Aktualisieren. In the grid the event filter takes Enter
    // first.
    btnAktualisieren->setDefault(true);
    top->addWidget(lBis);
    top->addWidget(dtBis);
    top->addSpacing(12);
    top->addWidget(lKunde);
    top->addWidget(cbKunde, 1);
    top->addSpacing(12);
    top->addWidget(chkInaktive);
    top->addStretch(1);
    top->addWidget(btnAktualisieren);
    outer->addLayout(top);

    gridFaelligkeiten = new QTableView(this);
    gridFaelligkeiten->setObjectName(QStringLiteral("gridFaelligkeiten"));
    gridFaelligkeiten->setModel(m_model);
    gridFaelligkeiten->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridFaelligkeiten->setSelectionMode(QAbstractItemView::SingleSelection);
    gridFaelligkeiten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridFaelligkeiten->setAlternatingRowColors(true);
    gridFaelligkeiten->setWordWrap(false);
    gridFaelligkeiten->verticalHeader()->hide();
    // The row height follows the font, with 6 pixels added for padding.
    gridFaelligkeiten->verticalHeader()->setDefaultSectionSize(gridFaelligkeiten->fontMetrics().height() + 6);
    gridFaelligkeiten->horizontalHeader()->setSectionsMovable(true);
    gridFaelligkeiten->horizontalHeader()->setHighlightSections(false);
    gridFaelligkeiten->setSortingEnabled(true);
    // Sets the sort indicator and calls the model's sort. With no data yet, that only stores
    // Naechste ascending for the first reload.
    gridFaelligkeiten->sortByColumn(FaelligkeitenModel::Naechste, Qt::AscendingOrder);
    keepTitlesWhole(gridFaelligkeiten);
    // Widths in the column order of the model, one per column.
    const int widths[FaelligkeitenModel::ColumnCount] = {150, 115, 62, 150, 100, 88, 62, 105, 120, 110};
    for (int c = 0; c < FaelligkeitenModel::ColumnCount; ++c)
        gridFaelligkeiten->setColumnWidth(c, widths[c]);
    gridFaelligkeiten->horizontalHeader()->setStretchLastSection(true);
    gridFaelligkeiten->setToolTip(QStringLiteral("Doppelklick oder Eingabetaste: zum Prüfling im Hauptfenster"));
    // Lets eventFilter see Enter in the grid before the dialog's default button does.
    gridFaelligkeiten->installEventFilter(this);
    outer->addWidget(gridFaelligkeiten, 1);

    lbSumme = new QLabel(this);
    lbSumme->setObjectName(QStringLiteral("lbSumme"));
    QFont bold = lbSumme->font();
    bold.setBold(true);
    lbSumme->setFont(bold);
    lbKunden = new QLabel(this);
    lbKunden->setObjectName(QStringLiteral("lbKunden"));
    lbKunden->setWordWrap(true);
    lbKunden->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(lbSumme);
    outer->addWidget(lbKunden);

    auto* bottom = new QHBoxLayout;
    btnDrucken = new QPushButton(QStringLiteral("&Drucken"), this);
    btnDrucken->setObjectName(QStringLiteral("btnDrucken"));
    btnDrucken->setToolTip(QStringLiteral("Fälligkeitsliste in der Vorschau zeigen und drucken"));
    btnPDF = new QPushButton(QStringLiteral("Als &PDF-Dokument sichern"), this);
    btnPDF->setObjectName(QStringLiteral("btnPDF"));
    btnExportieren = new QPushButton(QStringLiteral("&Exportieren"), this);
    btnExportieren->setObjectName(QStringLiteral("btnExportieren"));
    btnExportieren->setToolTip(QStringLiteral("Liste als CSV-Datei für die Tabellenkalkulation sichern"));
    btnSchliessen = new QPushButton(QStringLiteral("&Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    // No button becomes the default on focus, so Enter keeps going to Aktualisieren. The stretch
    // before "Schließen" pushes it to the right edge.
    for (QPushButton* b : {btnDrucken, btnPDF, btnExportieren, btnSchliessen}) {
        b->setAutoDefault(false);
        if (b == btnSchliessen)
            bottom->addStretch(1);
        bottom->addWidget(b);
    }
    outer->addLayout(bottom);

    connect(btnAktualisieren, &QPushButton::clicked, this, &TfrmFaelligkeiten::btnAktualisierenClick);
    // activated fires only on a user choice. Refilling the combo emits nothing, which fillCbKunde
    // ensures by blocking signals as well.
    connect(cbKunde, qOverload<int>(&QComboBox::activated), this, &TfrmFaelligkeiten::btnAktualisierenClick);
    connect(chkInaktive, &QCheckBox::toggled, this, &TfrmFaelligkeiten::btnAktualisierenClick);
    connect(btnDrucken, &QPushButton::clicked, this, &TfrmFaelligkeiten::btnDruckenClick);
    connect(btnPDF, &QPushButton::clicked, this, &TfrmFaelligkeiten::btnPDFClick);
    connect(btnExportieren, &QPushButton::clicked, this, &TfrmFaelligkeiten::btnExportierenClick);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::close);
    connect(gridFaelligkeiten, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { gotoRow(i.row()); });
    // Each reset, whether from a reload or from the data set closing, recomputes the summary. A
    // re-sort does not reset, and the counts do not depend on row order.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmFaelligkeiten::updateSumme);
    // The data set is not active yet, so this starts with empty labels.
    updateSumme();
}

TfrmFaelligkeiten::~TfrmFaelligkeiten() = default;

void TfrmFaelligkeiten::showInFront()
{
    // The customer list is refilled each time the window is brought forward, then the due list is
    // reloaded.
    fillCbKunde();
    show();
    raise();
    activateWindow();
    refresh();
}

void TfrmFaelligkeiten::fillCbKunde()
{
    // Remembers the chosen customer by id so that the refill can restore it.
    const QVariant chosen = cbKunde->currentData();
    const QSignalBlocker block(cbKunde);
    cbKunde->clear();
    // -1 stands for all customers; refresh treats a negative id as no customer filter.
    cbKunde->addItem(QStringLiteral("Alle Kunden"), -1);
    // Without an open database only "Alle Kunden" remains, and it stays selected.
    if (!frmDM || !frmDM->Database.isOpen())
        return;
    runGuarded(this, [this] {
        ds::Query q(&frmDM->Database, &frmDM->Transaction);
        q.setSQL(QStringLiteral("SELECT ID, NAME FROM KUNDEN ORDER BY NAME COLLATE DE_DE"));
        q.exec();
        for (; !q.eof(); q.next())
            cbKunde->addItem(q.value(1).toString(), int(q.value(0).toInt64()));
    });
    // The previous customer stays chosen if still listed. Otherwise the combo falls back to "Alle
    // Kunden" at index 0.
    const int i = cbKunde->findData(chosen);
    cbKunde->setCurrentIndex(i < 0 ? 0 : i);
}

bool TfrmFaelligkeiten::refresh()
{
    // With no database the list is closed and the model emptied; its reset also clears the labels.
    if (!frmDM || !frmDM->Database.isOpen()) {
        m_list->close();
        m_model->reload();
        return false;
    }
    // a date still being typed counts, or the list would not be what the field shows
    QString error;
    // When the typed text is no valid date, a warning appears and nothing is reloaded, so the
    // previous list stays.
    if (!dtBis->takeTypedText(&error)) {
        dialogs().message(this, error, QString(), IDialogs::Warning);
        dtBis->setFocus(Qt::OtherFocusReason);
        return false;
    }
    TFaelligkeiten::Filter f;
    f.bis = dtBis->date();
    const int kunde = cbKunde->currentData().toInt();
    // "Alle Kunden" (-1) leaves kundeId unset.
    if (kunde >= 0)
        f.kundeId = kunde;
    f.inaktive = chkInaktive->isChecked();
    // Busy lives inside the lambda, so the wait cursor ends as soon as opening finishes or throws.
    const bool ok = runGuarded(this, [this, &f] {
        Busy busy;
        m_list->open(f);
    });
    // Reloaded even after a failure, so the grid matches whatever state the data set was left in.
    m_model->reload();
    return ok;
}

void TfrmFaelligkeiten::btnAktualisierenClick()
{
    refresh();
}

void TfrmFaelligkeiten::updateSumme()
{
    const int rows = m_model->rowCount();
    // Without a loaded list both labels are blank.
    if (!m_list->dataSet().isActive()) {
        lbSumme->setText(QString());
        lbKunden->setText(QString());
        return;
    }
    const QString bis = m_list->filter().bis.toString(QStringLiteral("dd.MM.yyyy"));
    if (rows == 0) {
        lbSumme->setText(QStringLiteral("Bis %1 ist kein Prüfling fällig.").arg(bis));
        lbKunden->setText(QString());
        return;
    }
    // per customer in the list's own (German name) order
    ds::DataSet& d = m_list->dataSet();
    std::vector<std::pair<QString, int>> kunden;
    int lastKunde = -1, ueberfaellig = 0, nie = 0;
    // Walks the data set in the select's order, not the grid's sort, so each customer's rows are
    // grouped as the select delivers them.
    for (int i = 0; i < d.recordCount(); ++i) {
        const int k = int(d.rowValue(i, F::KUNDE_ID).toInt64());
        // A new entry starts when KUNDE_ID changes, and always on the first row. For example, ids
        // 7, 7, 3 give two entries with counts 2 and 1.
        if (k != lastKunde || kunden.empty()) {
            kunden.emplace_back(d.rowValue(i, F::KUNDE_NAME).toString(), 0);
            lastKunde = k;
        }
        ++kunden.back().second;
        // A row with no next date counts as never inspected and is then not counted as overdue,
        // whatever UEBERFAELLIG holds.
        if (d.rowValue(i, F::NAECHSTE_PRUEFUNG).isNull())
            ++nie;
        else if (d.rowValue(i, F::UEBERFAELLIG).toBool())
            ++ueberfaellig;
    }
    const QLocale de(QLocale::German, QLocale::Germany);
    // Numbers use German formatting and the nouns follow the count. For example, one row for one
    // customer reads "1 Prüfling … bei 1 Kunde".
    lbSumme->setText(QStringLiteral("%1 %2 fällig bis %3 bei %4 %5 – davon %6 überfällig, %7 nie geprüft")
                         .arg(de.toString(rows), rows == 1 ? QStringLiteral("Prüfling") : QStringLiteral("Prüflinge"), bis,
                              de.toString(int(kunden.size())), kunden.size() == 1 ? QStringLiteral("Kunde") : QStringLiteral("Kunden"),
                              de.toString(ueberfaellig), de.toString(nie)));
    // a long list of customers stays readable: the first ones here, all of them in the tip
    const size_t shown = std::min<size_t>(kunden.size(), 15);
    QStringList parts, all;
    for (size_t i = 0; i < kunden.size(); ++i) {
        const QString part = kunden[i].first + QStringLiteral(": ") + de.toString(kunden[i].second);
        if (i < shown)
            parts << part;
        all << part;
    }
    QString text = parts.join(QStringLiteral("  ·  "));
    if (shown < kunden.size())
        text += QStringLiteral("  ·  … und %1 weitere Kunden").arg(de.toString(int(kunden.size() - shown)));
    lbKunden->setText(text);
    lbKunden->setToolTip(all.join(QLatin1Char('\n')));
}

void TfrmFaelligkeiten::gotoRow(int row)
{
    // Invalid rows, and a window with no onGoto handler, do nothing.
    if (row < 0 || row >= m_model->rowCount() || !onGoto)
        return;
    // Reads the ids through the model, so the view row is mapped to its data set row first.
    onGoto(int(m_model->value(row, F::KUNDE_ID).toInt64()), int(m_model->value(row, F::OBJEKT_ID).toInt64()),
           int(m_model->value(row, F::PRUEFLING_ID).toInt64()));
}

bool TfrmFaelligkeiten::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridFaelligkeiten && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Return, or keypad Enter with no modifier besides KeypadModifier, jumps to the current
        // row. The key is consumed so the default button does not fire as well.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !(ke->modifiers() & ~Qt::KeypadModifier)) {
            gotoRow(gridFaelligkeiten->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFaelligkeiten::setupConnections(ReportConnections& c)
{
    // Registers the data sets under the names the report layout refers to.
    c.set(QStringLiteral("rvDsetFaelligkeiten"), &m_list->dataSet());
    if (frmDM)
        c.set(QStringLiteral("rvDsetAuftragnehmer"), frmDM->dsetAuftragnehmer);
}

namespace {

// The contractor as stored now, for the report's heading.
bool refreshAuftragnehmer(QWidget* parent)
{
    // Callers check frmDM before calling. An active data set is refreshed and a closed one is
    // opened, so the heading shows current contractor data.
    return runGuarded(parent, [] {
        ds::DataSet& a = *frmDM->dsetAuftragnehmer;
        if (a.isActive())
            a.refresh();
        else
            a.open();
    });
}

} // namespace

bool TfrmFaelligkeiten::generateReport(report::PageStream& out)
{
    // Gives nothing when the list is not loaded or the contractor data cannot be read.
    if (!frmDM || !m_list->dataSet().isActive() || !refreshAuftragnehmer(this))
        return false;
    ReportConnections connections;
    setupConnections(connections);
    report::ReportEngine engine;
    try {
        Busy busy;
        // Only ReportError is caught below; any other exception leaves this method.
        engine.loadFromFile(report::findLayoutFile());
        engine.setConnections(&connections);
        // A layout without this report raises a ReportError, so it shares the error message path
        // with load and generate failures.
        if (!engine.selectReport(kReport))
            throw report::ReportError(QStringLiteral("Die Berichtsvorlage „%1“ enthält keine Fälligkeitsliste.")
                                          .arg(QDir::toNativeSeparators(report::findLayoutFile())));
        engine.setOrientation(QPageLayout::Landscape);
        engine.generate(out);
    } catch (const report::ReportError& e) {
        dialogs().message(this, e.text(), QString(), IDialogs::Error);
        return false;
    }
    return true;
}

void TfrmFaelligkeiten::btnDruckenClick()
{
    if (!frmDM || !m_list->dataSet().isActive() || !refreshAuftragnehmer(this))
        return;
    ReportConnections connections;
    setupConnections(connections);
    // The preview receives the same connections as the PDF path, so both show the same data.
    TPreviewExt w(connections, this);
    if (!w.layoutLoaded()) {
        dialogs().message(this, w.layoutError(), QString(), IDialogs::Error);
        return;
    }
    if (!w.engine().selectReport(kReport)) {
        dialogs().message(this, QStringLiteral("Die Berichtsvorlage „%1“ enthält keine Fälligkeitsliste.")
                                    .arg(QDir::toNativeSeparators(report::findLayoutFile())),
                          QString(), IDialogs::Error);
        return;
    }
    w.FReportName = QStringLiteral("Fälligkeitsliste");
    w.setWindowTitle(w.FReportName);
    // Hides the preview's left panel.
    w.panelLeft->setVisible(false);
    // the PDF proposal is the report's name, not an inspection of the selection lists
    w.lbPruefungen->clear();
    w.engine().setOrientation(QPageLayout::Landscape);
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.ShowReport();
    // runModal returns only after the preview closes, which the stack-allocated window requires.
    TPreviewExt::runModal(w);
}

void TfrmFaelligkeiten::btnPDFClick()
{
    report::PageStream pages;
    if (!generateReport(pages))
        return;
    // The proposed name carries the "due until" date as yyyy-MM-dd, so saved files sort by date.
    report::savePdfWithDialog(this, pages, getSpecialFolder(SpecialFolder::PersonalDocuments),
                              QStringLiteral("Fälligkeitsliste %1.pdf").arg(m_list->filter().bis.toString(QStringLiteral("yyyy-MM-dd"))));
}

std::vector<QStringList> TfrmFaelligkeiten::csvRows() const
{
    std::vector<QStringList> rows;
    // Eleven header columns: the ten grid columns, then Status.
    rows.push_back({QStringLiteral("Kunde"), QStringLiteral("Objekt"), QStringLiteral("Nummer"), QStringLiteral("Bezeichnung"),
                    QStringLiteral("Ort"), QStringLiteral("Schutzklasse"), QStringLiteral("Intervall (Monate)"),
                    QStringLiteral("Letzte Prüfung"), QStringLiteral("Nächste Prüfung"), QStringLiteral("Letztes Ergebnis"),
                    QStringLiteral("Status")});
    // Rows go through the model, so the file follows the grid's current sort.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < FaelligkeitenModel::ColumnCount; ++c)
            row << (c == FaelligkeitenModel::Naechste ? dateText(m_model->value(r, F::NAECHSTE_PRUEFUNG)) : m_model->text(r, c));
        row << m_model->value(r, F::STATUS).toString();
        rows.push_back(row);
    }
    return rows;
}

void TfrmFaelligkeiten::btnExportierenClick()
{
    // Without a loaded list there is nothing to export. A loaded but empty list still exports the
    // header row.
    if (!m_list->dataSet().isActive())
        return;
    IDialogs::FileRequest req;
    req.title = QStringLiteral("Fälligkeitsliste exportieren");
    req.filter = QStringLiteral("CSV-Dateien (*.csv)");
    req.defaultSuffix = QStringLiteral("csv");
    req.directory = getSpecialFolder(SpecialFolder::PersonalDocuments);
    req.proposedName = QStringLiteral("Fälligkeitsliste %1.csv").arg(m_list->filter().bis.toString(QStringLiteral("yyyy-MM-dd")));
    req.confirmOverwrite = true;
    const QString path = dialogs().saveFile(this, req);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    exporter::CsvWriter csv;
    for (const QStringList& row : csvRows())
        csv.addRow(row);
    try {
        // A failed save shows the export error text and leaves the window open.
        csv.save(path);
    } catch (const exporter::ExportError& e) {
        dialogs().message(this, e.text(), QString(), IDialogs::Error);
    }
}
