#include "ui/styles.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <vector>

namespace styles {

namespace {

QColor mix(const QColor& a, const QColor& b, double t);

// Our styles draw like Fusion and differ only in their colours.
class PaletteStyle : public QProxyStyle {
public:
    explicit PaletteStyle(const QPalette& palette)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_palette(palette)
    {
    }
    QPalette standardPalette() const override { return m_palette; }

    // Fusion outlines check boxes and radio buttons in a shade of the window colour that
    // nearly vanishes on our palettes; draw the outline in a shade of the text instead.
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        QProxyStyle::drawPrimitive(pe, opt, p, w);
        if (pe != PE_IndicatorCheckBox && pe != PE_IndicatorRadioButton)
            return;
        const bool enabled = opt->state & State_Enabled;
        const QPalette& pal = opt->palette;
        QColor outline = mix(pal.color(QPalette::Window), pal.color(enabled ? QPalette::Active : QPalette::Disabled,
                                                                      QPalette::WindowText),
                             enabled ? 0.6 : 0.45);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, pe == PE_IndicatorRadioButton);
        p->setPen(QPen(outline, 1));
        p->setBrush(Qt::NoBrush);
        const QRectF r = QRectF(opt->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (pe == PE_IndicatorRadioButton)
            p->drawEllipse(r);
        else
            p->drawRect(r);
        p->restore();
    }

private:
    QPalette m_palette;
};

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

double luminance(const QColor& c)
{
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// Contrast ratio as readability guidelines define it: 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

struct Colours {
    QColor window, text, base, button, highlight, highlightedText;
};

QPalette makePalette(const Colours& c, bool dark)
{
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, mix(c.base, c.window, 0.5));
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    p.setColor(QPalette::ToolTipBase, c.base);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, mix(c.text, c.base, 0.5));
    p.setColor(QPalette::Link, dark ? c.highlight.lighter(140) : c.highlight.darker(120));
    p.setColor(QPalette::LinkVisited, mix(p.color(QPalette::Link), c.text, 0.4));
    p.setColor(QPalette::Light, c.button.lighter(dark ? 130 : 115));
    p.setColor(QPalette::Midlight, c.button.lighter(dark ? 115 : 107));
    p.setColor(QPalette::Mid, c.button.darker(dark ? 130 : 125));
    p.setColor(QPalette::Dark, c.button.darker(dark ? 160 : 150));
    p.setColor(QPalette::Shadow, dark ? QColor(0, 0, 0) : c.button.darker(250));
    // Disabled text: as faint as it can be while still readable (3:1) on the window, the
    // buttons and the edits it appears on.
    const auto readable = [&c](const QColor& t) {
        for (const QColor& bg : {c.window, c.button, c.base})
            if (contrast(t, bg) < 3.2)
                return false;
        return true;
    };
    double fade = 0.55;
    while (fade > 0.2 && !readable(mix(c.text, c.window, fade)))
        fade -= 0.02;
    const QColor disabledText = mix(c.text, c.window, fade);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, mix(c.highlight, c.window, 0.6));
    p.setColor(QPalette::Disabled, QPalette::Base, c.window);
    return p;
}

struct OwnStyle {
    QString name;
    Colours colours;
    bool dark;
};

const std::vector<OwnStyle>& ownStyles()
{
    static const std::vector<OwnStyle> list = {
        {QStringLiteral("Onyx Blue"),
         {QColor(0x2b, 0x30, 0x38), QColor(0xe4, 0xe8, 0xee), QColor(0x1e, 0x22, 0x28), QColor(0x38, 0x3f, 0x4a),
          QColor(0x2f, 0x6f, 0xc9), QColor(0xff, 0xff, 0xff)},
         true},
        {QStringLiteral("Silver"),
         {QColor(0xdc, 0xde, 0xe1), QColor(0x1f, 0x23, 0x28), QColor(0xf7, 0xf7, 0xf8), QColor(0xd0, 0xd3, 0xd8),
          QColor(0x5a, 0x6b, 0x80), QColor(0xff, 0xff, 0xff)},
         false},
        {QStringLiteral("Wedgewood Light"),
         {QColor(0xe8, 0xee, 0xf4), QColor(0x1d, 0x2b, 0x3a), QColor(0xff, 0xff, 0xff), QColor(0xd4, 0xe0, 0xeb),
          QColor(0x4e, 0x78, 0xa0), QColor(0xff, 0xff, 0xff)},
         false},
    };
    return list;
}

// What Qt chose before we changed anything, so "Windows" can bring it back.
struct SystemLook {
    QString key;
    QPalette palette;
};

const SystemLook& systemLook()
{
    static const SystemLook look{QApplication::style()->name(), QApplication::palette()};
    return look;
}

QString& current()
{
    static QString name = systemStyleName();
    return name;
}

} // namespace

QString systemStyleName()
{
    return QStringLiteral("Windows");
}

QStringList registeredStyleNames()
{
    QStringList names;
    for (const OwnStyle& s : ownStyles())
        names << s.name;
    return names;
}

QStringList allStyleNames()
{
    return QStringList{systemStyleName()} + registeredStyleNames();
}

bool applyStyle(const QString& name)
{
    const SystemLook& look = systemLook();
    if (name == systemStyleName()) {
        QStyle* style = QStyleFactory::create(look.key);
        if (!style)
            return false;
        QApplication::setStyle(style);
        QApplication::setPalette(look.palette);
        current() = name;
        return true;
    }
    for (const OwnStyle& s : ownStyles()) {
        if (s.name != name)
            continue;
        auto* style = new PaletteStyle(makePalette(s.colours, s.dark));
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
        current() = name;
        return true;
    }
    return false;
}

QString currentStyleName()
{
    return current();
}

} // namespace styles
