// The main window on a small screen: 1366 x 768 pixels at 150 % scaling, as the offscreen
// platform's screen from screen_small.json (911 x 512 in the window's own units).
#include "frmmain_fixture.h"

#include "ui/controls/dbcontrols.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

using Screen = MainWindowTest;

TEST_F(Screen, MainWindowFitsASmallScreenAndScrollsWhatDoesNotFit)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 1.5);
    const QRect avail = screen->availableGeometry();
    ASSERT_LT(avail.height(), 600) << "not the small screen";

    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    // in the screen's own pixels the window and its minimum fit the 1366 x 768
    EXPECT_LE((w->minimumWidth() + frame.width()) * 1.5, 1366.0);
    EXPECT_LE((w->minimumHeight() + frame.height()) * 1.5, 768.0);
    EXPECT_LE(w->frameGeometry().width(), avail.width());
    EXPECT_LE(w->frameGeometry().height(), avail.height());

    // at its smallest, everything is whole and can be scrolled to
    w->resize(w->minimumSize());
    QApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(w->centralWidget());
    ASSERT_TRUE(area);
    QWidget* inner = area->widget();
    EXPECT_GE(inner->width(), inner->minimumSizeHint().width());
    EXPECT_GE(inner->height(), inner->minimumSizeHint().height());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), std::max(0, inner->width() - area->viewport()->width()));
    EXPECT_EQ(area->verticalScrollBar()->maximum(), std::max(0, inner->height() - area->viewport()->height()));
    const QList<QWidget*> controls{w->cbKunden, w->cbObjekte, w->cbPruefungen, w->DBNavButton1, w->DBNavButton2,
                                   w->DBNavButton3, w->btnSuchen, w->editLocate, w->btnWeiterSuchen, w->cbNurOffene,
                                   w->txtFehlerquote, w->btnMessungNeu, w->btnMessungBearbeiten, w->btnMessungLoeschen,
                                   w->btnBerichtErzeugen, w->gridPrueflinge, w->gridPruefung};
    for (QWidget* c : controls) {
        const QRect at(c->mapTo(inner, QPoint(0, 0)), c->size());
        EXPECT_TRUE(inner->rect().contains(at)) << c->objectName().toStdString();
        // no narrower than the layout lets it be on a large screen
        const int least = c->minimumWidth() > 0 ? c->minimumWidth() : c->minimumSizeHint().width();
        EXPECT_GE(c->width(), least) << c->objectName().toStdString();
    }
    // the last control comes into view by scrolling
    area->ensureWidgetVisible(w->btnBerichtErzeugen);
    const QRect shown(w->btnBerichtErzeugen->mapTo(area->viewport(), QPoint(0, 0)), w->btnBerichtErzeugen->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown));
}

TEST_F(Screen, AWindowStoredOnALargerScreenComesBackOnThisOne)
{
    // as stored on a desktop screen, maximised there and not
    dm->Settings().writeString(QStringLiteral("MainWindowPos"), QStringLiteral("1200,700"));
    TfrmMain* w = create();
    w->resize(1600, 1000);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(w->frameGeometry().width(), avail.width());
    EXPECT_LE(w->frameGeometry().height(), avail.height());
    EXPECT_TRUE(avail.contains(w->frameGeometry().topLeft()));
}

} // namespace
