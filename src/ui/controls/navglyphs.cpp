// The default pictures of the record buttons ("dbnx_first" ... "dbnx_refresh"), drawn
// here so they stay sharp at any screen scale: a strip of two 16x16 images, normal and
// disabled.
#include "ui/controls/dbnavbutton.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPainterPath>
#include <QPixmapCache>

namespace {

constexpr int kSize = 16;

const char* const kGlyphNames[] = {"dbnx_first",  "dbnx_prior",  "dbnx_next",   "dbnx_last",
                                   "dbnx_append", "dbnx_insert", "dbnx_delete", "dbnx_edit",
                                   "dbnx_post",   "dbnx_cancel", "dbnx_refresh"};

struct Colors {
    QColor arrow, plus, minus, pencil, tip, ok, cancel, refresh;
};

const Colors kNormal{QColor(0x1f, 0x3a, 0x68), QColor(0x2e, 0x7d, 0x32), QColor(0xc6, 0x28, 0x28),
                     QColor(0xd8, 0x9b, 0x2b), QColor(0x4e, 0x34, 0x2e), QColor(0x2e, 0x7d, 0x32),
                     QColor(0xc6, 0x28, 0x28), QColor(0x15, 0x65, 0xc0)};

// The same pictures for dark buttons: lighter shades, or the dark blue arrows vanish.
const Colors kNormalOnDark{QColor(0x9c, 0xc3, 0xff), QColor(0x66, 0xbb, 0x6a), QColor(0xef, 0x53, 0x50),
                           QColor(0xf0, 0xb4, 0x4c), QColor(0xd7, 0xcc, 0xc8), QColor(0x66, 0xbb, 0x6a),
                           QColor(0xef, 0x53, 0x50), QColor(0x64, 0xb5, 0xf6)};

Colors disabledColors(bool dark)
{
    const QColor g = dark ? QColor(0x7a, 0x82, 0x8e) : QColor(0xa6, 0xa6, 0xa6);
    return Colors{g, g, g, g, g, g, g, g};
}

bool darkButtons()
{
    return QGuiApplication::palette().color(QPalette::Button).lightness() < 128;
}

void triangle(QPainter& p, const QColor& c, QPointF a, QPointF b, QPointF tip)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(tip);
    path.closeSubpath();
    p.fillPath(path, c);
}

void plus(QPainter& p, const QColor& c, QPointF centre, qreal half)
{
    p.fillRect(QRectF(centre.x() - half, centre.y() - 1.25, 2 * half, 2.5), c);
    p.fillRect(QRectF(centre.x() - 1.25, centre.y() - half, 2.5, 2 * half), c);
}

void draw(QPainter& p, TNavBtnStyle style, const Colors& c)
{
    switch (style) {
    case nbsFirst:
        p.fillRect(QRectF(3, 3, 2, 10), c.arrow);
        triangle(p, c.arrow, {12.5, 3}, {12.5, 13}, {5.5, 8});
        break;
    case nbsPrior:
        triangle(p, c.arrow, {10.5, 3}, {10.5, 13}, {4.5, 8});
        break;
    case nbsNext:
        triangle(p, c.arrow, {5.5, 3}, {5.5, 13}, {11.5, 8});
        break;
    case nbsLast:
        triangle(p, c.arrow, {3.5, 3}, {3.5, 13}, {10.5, 8});
        p.fillRect(QRectF(11, 3, 2, 10), c.arrow);
        break;
    case nbsAppend:
        plus(p, c.plus, {8, 6.5}, 4.5);
        p.fillRect(QRectF(2, 12.5, 12, 2), c.arrow);
        break;
    case nbsInsert:
        plus(p, c.plus, {8, 8}, 5.5);
        break;
    case nbsDelete:
        p.fillRect(QRectF(2.5, 6.75, 11, 2.5), c.minus);
        break;
    case nbsEdit: {
        QPainterPath body;
        body.moveTo(4.5, 9.5);
        body.lineTo(11, 3);
        body.lineTo(13, 5);
        body.lineTo(6.5, 11.5);
        body.closeSubpath();
        p.fillPath(body, c.pencil);
        p.setPen(QPen(c.tip, 0.8));
        p.drawPath(body);
        triangle(p, c.tip, {4.5, 9.5}, {6.5, 11.5}, {3, 13});
        break;
    }
    case nbsPost: {
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        p.setPen(QPen(c.ok, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        break;
    }
    case nbsCancel:
        p.setPen(QPen(c.cancel, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case nbsRefresh: {
        p.setPen(QPen(c.refresh, 2, Qt::SolidLine, Qt::FlatCap));
        const QRectF r(3, 3, 10, 10);
        p.drawArc(r, 100 * 16, 280 * 16);
        // arrow head at the open end of the arc, pointing along it
        triangle(p, c.refresh, {7.2, 0.6}, {7.2, 7.0}, {11.0, 3.8});
        break;
    }
    }
}

QPixmap image(TNavBtnStyle style, const Colors& colors, qreal dpr)
{
    QPixmap pm(QSize(kSize, kSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, style, colors);
    return pm;
}

} // namespace

QPixmap TDBNavButton::defaultGlyphStrip(TNavBtnStyle style, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const bool dark = darkButtons();
    const QString key = QStringLiteral("%1@%2%3").arg(QLatin1String(kGlyphNames[style])).arg(dpr).arg(dark ? "d" : "");
    QPixmap strip;
    if (QPixmapCache::find(key, &strip))
        return strip;
    strip = QPixmap(QSize(2 * kSize, kSize) * dpr);
    strip.setDevicePixelRatio(dpr);
    strip.fill(Qt::transparent);
    {
        QPainter p(&strip);
        p.drawPixmap(QPointF(0, 0), image(style, dark ? kNormalOnDark : kNormal, dpr));
        p.drawPixmap(QPointF(kSize, 0), image(style, disabledColors(dark), dpr));
    }
    QPixmapCache::insert(key, strip);
    return strip;
}
