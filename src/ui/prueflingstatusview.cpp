#include "ui/prueflingstatusview.h"

#include "data/frmdm.h"
#include "ui/controls/dbgrid.h"
#include "ui/controls/errorbox.h"

#include <QCheckBox>
#include <QPainter>
#include <QPixmap>
#include <memory>

namespace {

// A round mark: open ones hollow, so they differ by more than the colour.
QPixmap mark(TPrueflingStatus::Status s, const QWidget* view)
{
    const qreal dpr = view->devicePixelRatioF();
    const int size = 10;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = view->palette().color(QPalette::Base);
    const QRectF r(1, 1, size - 2, size - 2);
    switch (s) {
    case TPrueflingStatus::Offen:
        p.setPen(QPen(view->palette().color(QPalette::PlaceholderText), 1.5));
        p.setBrush(Qt::NoBrush);
        break;
    case TPrueflingStatus::Bestanden:
        p.setPen(Qt::NoPen);
        // a green that reads on light and dark backgrounds alike
        p.setBrush(base.lightnessF() > 0.5 ? QColor(0x1e, 0x8a, 0x3c) : QColor(0x5c, 0xd6, 0x7a));
        break;
    case TPrueflingStatus::NichtBestanden:
        p.setPen(Qt::NoPen);
        p.setBrush(DBGrid::alertColor(base));
        break;
    }
    p.drawEllipse(r);
    return pm;
}

void updateNurOffene(QCheckBox* box, const TfrmDM& dm)
{
    const bool chosen = dm.PrueflingStatus().pruefungId().has_value();
    box->setEnabled(chosen);
    box->setToolTip(chosen ? QStringLiteral("Zeigt nur die Prüflinge, die in der gewählten Prüfung noch nicht gemessen sind")
                           : QStringLiteral("Erst eine Prüfung wählen"));
}

} // namespace

void showPrueflingStatus(DBGrid* grid, QCheckBox* nurOffene, TfrmDM& dm)
{
    const TPrueflingStatus* status = &dm.PrueflingStatus();
    // drawn once per look, not per cell
    struct Marks {
        qreal dpr = 0;
        QRgb base = 0;
        QPixmap pm[3];
    };
    auto marks = std::make_shared<Marks>();
    DBGridExtraColumn column;
    column.name = QStringLiteral("STATUS");
    column.title = QStringLiteral("Status");
    column.data = [grid, status, marks](const ds::DataSet& d, int row, int role) -> QVariant {
        if (!status->pruefungId())
            return QVariant(); // no inspection chosen: nothing to say
        if (role != Qt::DecorationRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
            return QVariant();
        const ds::Field* id = d.findField(QStringLiteral("ID"));
        const fb::Value v = id ? d.rowValue(row, id->index()) : fb::Value();
        const TPrueflingStatus::Status s = v.isNull() ? TPrueflingStatus::Offen : status->status(int(v.toInt64()));
        if (role == Qt::DecorationRole) {
            const QRgb base = grid->palette().color(QPalette::Base).rgb();
            if (marks->dpr != grid->devicePixelRatioF() || marks->base != base) {
                marks->dpr = grid->devicePixelRatioF();
                marks->base = base;
                for (TPrueflingStatus::Status k : {TPrueflingStatus::Offen, TPrueflingStatus::Bestanden, TPrueflingStatus::NichtBestanden})
                    marks->pm[k] = mark(k, grid);
            }
            return marks->pm[s];
        }
        return TPrueflingStatus::text(s);
    };
    grid->setExtraColumns({column});

    QObject::connect(status, &TPrueflingStatus::changed, grid, [grid, nurOffene, &dm] {
        grid->extraColumnsChanged();
        updateNurOffene(nurOffene, dm);
    });
    QObject::connect(nurOffene, &QCheckBox::toggled, grid, [nurOffene, &dm](bool on) {
        runGuarded(nurOffene, [&] { dm.setNurOffene(on); });
    });
    updateNurOffene(nurOffene, dm);
}
