#include "app/gui/frmsplash.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Splash, TitleShowsTheFirstSixCharactersOfTheVersion)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2.4.16.3", "Ohmvista V2.4.16"},
        {"1.7.3.12", "Ohmvista V1.7.3."},
        {"10.20.30.40", "Ohmvista V10.20."},
        {"1.0.0.1", "Ohmvista V1.0.0."},
        {"", "Ohmvista V"},
    };
    for (const auto& [version, title] : cases) {
        TfrmSplash w(nullptr, QString::fromLatin1(version));
        EXPECT_EQ(w.Label1->text(), QString::fromLatin1(title)) << version;
    }
}

TEST(Splash, FixedWindowWithLogoAndDefaultOk)
{
    TfrmSplash w(nullptr, QStringLiteral("2.4.16.3"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(w.minimumSize(), QSize(199, 238));
    EXPECT_EQ(w.maximumSize(), QSize(199, 238));
    EXPECT_TRUE(w.Label1->font().bold());
    ASSERT_FALSE(w.Image1->pixmap().isNull()) << "logo resource missing";
    EXPECT_EQ(w.Image1->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
    // The logo is drawn, not left transparent.
    const QImage img = w.Image1->pixmap().toImage();
    EXPECT_GT(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 0);
    EXPECT_FALSE(w.Label2->text().isEmpty());

    EXPECT_TRUE(w.Button1->isDefault());
    w.open();
    QSignalSpy accepted(&w, &QDialog::accepted);
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
