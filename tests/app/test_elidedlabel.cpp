#include "app/gui/elidedlabel.h"

#include <gtest/gtest.h>

namespace {

TEST(ElidedLabel, LongPathIsShortenedInTheMiddleWithTheWholeAsToolTip)
{
    const QString path = QStringLiteral("/home/pruefer/Dokumente/Kunden/Stadtwerke Nord/Pruefungen/2026/ohmvista.fdb");
    ElidedLabel label;
    label.resize(200, 20);
    label.setFullText(path);
    label.show();
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("/home"))) << label.text().toStdString();
    EXPECT_TRUE(label.text().endsWith(QStringLiteral(".fdb"))) << label.text().toStdString();
    EXPECT_TRUE(label.text().contains(QChar(0x2026)));
    EXPECT_EQ(label.toolTip(), path);
    EXPECT_EQ(label.fullText(), path);
    // the label does not ask for the room of the whole path
    EXPECT_LT(label.minimumSizeHint().width(), 100);

    // given room, the whole text shows and needs no tool tip
    label.resize(label.fontMetrics().horizontalAdvance(path) + 20, 20);
    EXPECT_EQ(label.text(), path);
    EXPECT_EQ(label.toolTip(), QString());
    label.setFullText(QStringLiteral("/daten/a.fdb"));
    EXPECT_EQ(label.text(), QStringLiteral("/daten/a.fdb"));
}

} // namespace
