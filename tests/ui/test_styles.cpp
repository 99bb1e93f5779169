// Our own styles must stay readable: text, selected rows, disabled text, placeholders,
// links and the frames of check boxes and edits against what they are drawn on.
#include "ui/controls/dbnavbutton.h"
#include "ui/styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

// Relative luminance from 0 to 1: each sRGB channel is linearised, then weighted with green
// counting most and blue least, so white gives 1.0 and black gives 0.0.
double luminance(const QColor& c)
{
    // Channel values at or below 0.03928 are scaled linearly, and brighter ones follow the 2.4
    // power curve.
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// WCAG contrast ratio, 1 to 21.
double contrast(const QColor& a, const QColor& b)
{
    // The lighter colour is swapped into x so the ratio is never below 1; white on black gives (1
    // + 0.05) / (0 + 0.05) = 21.
    double x = luminance(a), y = luminance(b);
    if (x < y)
        std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}

// Each test applies every registered style in turn, so TearDown puts the system style back and
// later tests do not inherit the last one.
class OwnStyles : public ::testing::Test {
protected:
    void TearDown() override { styles::applyStyle(styles::systemStyleName()); }
};

TEST_F(OwnStyles, ColourPairsAreReadable)
{
    using G = QPalette::ColorGroup;
    using R = QPalette::ColorRole;
    struct Pair {
        const char* what;
        G group;
        R fg;
        R bg;
        // Smallest contrast ratio accepted for this pair of roles.
        double min;
    };
    // Normal text needs 7:1, selections, links and similar need 4.5:1, and disabled or placeholder
    // text needs only 3:1.
    const Pair pairs[] = {
        {"text in edits and grids", G::Active, R::Text, R::Base, 7},
        {"labels", G::Active, R::WindowText, R::Window, 7},
        {"button captions", G::Active, R::ButtonText, R::Button, 7},
        {"selected grid row", G::Active, R::HighlightedText, R::Highlight, 4.5},
        {"selected row of an unfocused window", G::Inactive, R::HighlightedText, R::Highlight, 4.5},
        {"disabled labels", G::Disabled, R::WindowText, R::Window, 3},
        {"disabled buttons", G::Disabled, R::ButtonText, R::Button, 3},
        {"disabled edits", G::Disabled, R::Text, R::Base, 3},
        {"placeholder text", G::Active, R::PlaceholderText, R::Base, 3},
        {"links", G::Active, R::Link, R::Base, 4.5},
        {"tool tips", G::Active, R::ToolTipText, R::ToolTipBase, 7},
    };
    // SCOPED_TRACE adds the style name to every failure inside the loop.
    for (const QString& name : styles::registeredStyleNames()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(styles::applyStyle(name));
        // The palette is read only after applyStyle, so it holds the colours of the style under
        // test.
        const QPalette p = QApplication::palette();
        for (const Pair& x : pairs) {
            const double c = contrast(p.color(x.group, x.fg), p.color(x.group, x.bg));
            EXPECT_GE(c, x.min) << x.what << ": " << c;
        }
        // Disabled must still look disabled.
        for (R fg : {R::WindowText, R::Text})
            EXPECT_LT(contrast(p.color(G::Disabled, fg), p.color(G::Disabled, R::Window)),
                      0.6 * contrast(p.color(G::Active, fg), p.color(G::Active, R::Window)));
    }
}

// The frame of an unticked check box must stand out from the window (3:1, as for any
// control's outline), or the box cannot be found.
TEST_F(OwnStyles, CheckBoxFramesAreVisible)
{
    for (const QString& name : styles::registeredStyleNames()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(styles::applyStyle(name));
        // A new check box is unticked and has no label, so its grab is mostly the indicator on the
        // window colour.
        QCheckBox box;
        box.resize(box.sizeHint());
        const QImage img = box.grab().toImage();
        const QColor window = QApplication::palette().color(QPalette::Window);
        // Starts at 1, the ratio of a colour to itself; any single pixel reaching 3:1 passes the
        // box.
        double best = 1;
        // Only columns up to the indicator width plus two are scanned, which keeps the search to
        // the box itself.
        const int indicator = box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < std::min(img.width(), indicator + 2); ++x)
                best = std::max(best, contrast(img.pixelColor(x, y), window));
        EXPECT_GE(best, 3.0);
    }
}

// The record buttons' own pictures on the buttons of each style.
TEST_F(OwnStyles, RecordButtonPicturesStandOut)
{
    for (const QString& name : styles::registeredStyleNames()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(styles::applyStyle(name));
        // The glyphs are measured against the button face, not the window.
        const QColor button = QApplication::palette().color(QPalette::Button);
        // The style is set before scanning so the glyphs and the button colour come from the same
        // style.
        for (TNavBtnStyle s : {nbsFirst, nbsNext, nbsInsert, nbsDelete, nbsEdit, nbsPost, nbsCancel, nbsRefresh}) {
            // Only the left half of each strip is scanned, and only fully opaque pixels count,
            // since partly transparent ones blend with whatever is behind them.
            const QImage strip = TDBNavButton::defaultGlyphStrip(s).toImage();
            double best = 1;
            for (int y = 0; y < strip.height(); ++y)
                for (int x = 0; x < strip.width() / 2; ++x)
                    if (strip.pixelColor(x, y).alpha() == 255)
                        best = std::max(best, contrast(strip.pixelColor(x, y), button));
            // The navigator style value is printed so the failing button can be identified.
            EXPECT_GE(best, 3.0) << s;
        }
    }
}

} // namespace
