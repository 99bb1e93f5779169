#include "ui/controls/wrapbutton.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace {

constexpr int kFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr int kPadding = 12;

} // namespace

TWrapButton::TWrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString TWrapButton::shownText() const
{
    // the text as painted: "&&" is a literal ampersand, a single "&" marks the accelerator
    QString t = text();
    t.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

QSize TWrapButton::sizeFor(int textWidth) const
{
    const QFontMetrics fm(font());
    const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 1000), kFlags, text());
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    const QSize content(r.width() + kPadding, r.height() + 6);
    return style()->sizeFromContents(QStyle::CT_PushButton, &opt, content, this);
}

QSize TWrapButton::sizeHint() const
{
    // two lines, broken at the blank that gives the narrowest button
    const QFontMetrics fm(font());
    const QString t = shownText();
    int width = fm.horizontalAdvance(t);
    for (int i = t.indexOf(QLatin1Char(' ')); i >= 0; i = t.indexOf(QLatin1Char(' '), i + 1))
        width = std::min(width, std::max(fm.horizontalAdvance(t.left(i)), fm.horizontalAdvance(t.mid(i + 1))));
    // a little room, so the same break is found when painting
    return sizeFor(width + fm.averageCharWidth()).expandedTo(QSize(0, 2 * fm.height() + 10));
}

QSize TWrapButton::minimumSizeHint() const
{
    return sizeHint();
}

void TWrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    QRect textRect = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    if (opt.state & (QStyle::State_On | QStyle::State_Sunken))
        textRect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    int flags = kFlags;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this))
        flags |= Qt::TextHideMnemonic;
    p.drawItemText(textRect, flags, opt.palette, isEnabled(), caption, QPalette::ButtonText);
}
