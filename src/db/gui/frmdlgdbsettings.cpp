#include "db/gui/frmdlgdbsettings.h"

#include "data/frmdm.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/dbnavbutton.h"
#include "ui/controls/errorbox.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

TfrmDlgDbSettings::TfrmDlgDbSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDlgDbSettings"));
    setWindowTitle(QStringLiteral("Datenbank Einstellungen"));
    setFixedSize(501, 175);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // A stored row keeps its key; only a new row gets one typed in.
    DBGrid1->setEditable(true, [](const ds::DataSet& d, const ds::Field& f) {
        return f.name() != QLatin1String("ID") || d.state() == ds::State::Insert;
    });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(8, 8, 10 * 26, 25);
    Button1 = new QPushButton(QStringLiteral("Schließen"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(501 - 8 - 80, 8, 80, 25);
    connect(Button1, &QPushButton::clicked, this, &TfrmDlgDbSettings::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Panel1);

    // The navigator's buttons take no focus: an open cell editor hands its text over first.
    for (TNavBtnStyle s : {nbsFirst, nbsPrior, nbsNext, nbsLast, nbsInsert, nbsDelete, nbsEdit, nbsPost, nbsCancel,
                           nbsRefresh})
        if (TDBNavButton* b = DBNavigator1->button(s))
            b->setBeforeAction([this](TDBNavButton* sender) {
                const TNavBtnStyle st = sender->buttonStyle();
                DBGrid1->finishEditing(st != nbsCancel && st != nbsDelete);
            });

    FormCreate();
}

void TfrmDlgDbSettings::FormCreate()
{
    if (!frmDM)
        return;
    DBGrid1->setDataSource(frmDM->dsrcDbSettings);
    // 4, 40 and 30 characters wide, narrowed in proportion when the font would push the
    // last column out of the window.
    const int chars[] = {4, 40, 30};
    const int digit = QFontMetrics(DBGrid1->font()).horizontalAdvance(QLatin1Char('0'));
    const int room = width() - 2 * DBGrid1->frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    const double scale = std::min(1.0, double(room) / ((chars[0] + chars[1] + chars[2]) * digit));
    const auto px = [&](int n) { return int(n * digit * scale); };
    DBGrid1->setColumns({{QStringLiteral("ID"), QString(), px(chars[0])},
                         {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung"), px(chars[1])},
                         {QStringLiteral("WERT"), QStringLiteral("Wert"), px(chars[2])}});
    DBNavigator1->setDataSource(frmDM->dsrcDbSettings);
    runGuarded(this, [] {
        if (frmDM->Database.isOpen() && !frmDM->dsetDbSettings->isActive())
            frmDM->dsetDbSettings->open();
    });
}

void TfrmDlgDbSettings::Button1Click()
{
    close();
}

void TfrmDlgDbSettings::closeEvent(QCloseEvent* event)
{
    // A row still being edited is saved as leaving it would; a refused row keeps the window.
    DBGrid1->finishEditing(true);
    ds::DataSet* d = frmDM ? frmDM->dsetDbSettings : nullptr;
    if (d && d->isEditing() && !runGuarded(this, [d] { d->post(); })) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
