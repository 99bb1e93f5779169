// Every command of the main menu reaches its window or operation: modal windows are seen
// while they run and closed again, the rest is checked by its effect.
#include "frmmain_fixture.h"

#include "app/gui/frmhilfe.h"
#include "report/engine/reportengine.h"
#include "report/tpreviewext.h"
#include "ui/frmdlgmaster.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTextDocument>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>

namespace {

class MenuWalk : public MainWindowTest {
protected:
    // Triggers the item and returns the title of the modal window it ran ("" for none). The
    // window is looked for until it shows: a command may do work with the events running
    // before its window comes up.
    QString modalTitleOf(QAction* item)
    {
        QString seen;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&seen] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m->isVisible()) {
                seen = m->windowTitle();
                m->close();
            }
        });
        poll.start();
        item->trigger();
        poll.stop();
        QApplication::processEvents();
        return seen;
    }
};

TEST_F(MenuWalk, EveryCommandReachesItsWindowOrOperation)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    TfrmHilfe::setGuideFileOverride(QStringLiteral(OHMVISTA_HELP_FILE));
    // the windows that live for the whole run, as the start makes them
    const QPointer<QWidget> auftragnehmer = new TfrmDlgAuftragnehmer(w);
    const QPointer<QWidget> kunden = new TfrmDlgKunden(w);
    const QPointer<QWidget> pruefungen = new TfrmDlgPruefungen(w);
    const QPointer<QWidget> objekte = new TfrmDlgObjekte(w);
    report::setLayoutFileOverride(QStringLiteral(OHMVISTA_LAYOUT_FILE));
    // the report window runs "modal" here without a loop of its own
    QStringList reports;
    TPreviewExt::setModalRunner([&reports](TPreviewExt& r) { reports << r.windowTitle(); });
    w->show();

    // a master data window comes to the front, beside the main window
    const auto shownInFront = [](const QPointer<QWidget>& x) {
        return [x](TfrmMain*) {
            ASSERT_FALSE(x.isNull());
            EXPECT_TRUE(x->isVisible());
            EXPECT_FALSE(x->isModal());
            x->close();
        };
    };
    enum Kind { Modal, Operation };
    struct Expect {
        Kind kind;
        QString title;                      // Modal: the window's title
        std::function<void(TfrmMain*)> check; // Operation: its effect
    };
    const std::map<QString, Expect> table = {
        {"Kunden1", {Operation, {}, shownInFront(kunden)}},
        {"Objekte1", {Operation, {}, shownInFront(objekte)}},
        {"Prfungen1", {Operation, {}, shownInFront(pruefungen)}},
        {"Auftragnehmer1", {Operation, {}, shownInFront(auftragnehmer)}},
        {"Prflinge1", {Modal, QStringLiteral("Einstellung Prüflinge"), {}}},
        {"AktuellenBerichterzeugen1", {Operation, {}, [&reports](TfrmMain*) {
             EXPECT_EQ(reports, QStringList{QStringLiteral("Ohmvista")});
         }}},
        {"Verbindung1", {Modal, QStringLiteral("Datenbank-Verbindung"), {}}},
        {"Neu1", {Modal, QStringLiteral("Neue Datenbank"), {}}},
        {"Backup1", {Modal, QStringLiteral("Backup Datenbank"), {}}},
        {"Info1", {Modal, QStringLiteral("Info"), {}}},
        {"Trennen1", {Operation, {}, [this](TfrmMain* m) {
             EXPECT_FALSE(dm->Database.isOpen());
             EXPECT_EQ(m->cbKunden->count(), 0);
         }}},
        {"Verbinden1", {Operation, {}, [this](TfrmMain* m) {
             EXPECT_TRUE(dm->Database.isOpen());
             EXPECT_GT(m->cbKunden->count(), 0);
         }}},
        {"OhmvistaHilfe1", {Operation, {}, [](TfrmMain* m) {
             auto* help = m->findChild<TfrmHilfe*>();
             ASSERT_NE(help, nullptr);
             EXPECT_TRUE(help->isVisible());
             EXPECT_FALSE(help->guideFile().isEmpty());
             help->close();
         }}},
    };

    // The items in menu order, as the user finds them.
    QStringList visited;
    for (QAction* top : w->menuBar()->actions()) {
        QMenu* menu = top->menu();
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || item->menu())
                continue;
            const QString name = item->objectName();
            SCOPED_TRACE(name.toStdString());
            if (menu == w->Ansicht1) {
                // a style item switches the look and is ticked alone
                item->trigger();
                EXPECT_EQ(styles::currentStyleName(), item->text());
                for (QAction* other : menu->actions())
                    EXPECT_EQ(other->isChecked(), other == item) << other->text().toStdString();
                continue;
            }
            if (name == QStringLiteral("Ende1"))
                continue; // last, below
            const auto it = table.find(name);
            if (it == table.end())
                continue; // commands of other features are tested with them
            visited << name;
            EXPECT_TRUE(item->isEnabled());
            const Expect& e = it->second;
            if (e.kind == Modal) {
                EXPECT_EQ(modalTitleOf(item), e.title);
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                // freed when it closed
                for (QDialog* d : w->findChildren<QDialog*>())
                    EXPECT_NE(d->windowTitle(), e.title);
            } else {
                item->trigger();
                e.check(w);
            }
        }
    }
    TPreviewExt::setModalRunner(nullptr);
    TfrmHilfe::setGuideFileOverride(QString());
    report::setLayoutFileOverride(QString());
    for (const auto& [name, e] : table)
        EXPECT_TRUE(visited.contains(name)) << "not in the menu: " << name.toStdString();
    styles::applyStyle(styles::systemStyleName());

    w->Ende1->trigger();
    EXPECT_FALSE(w->isVisible());
}

// Every menu and every command is explained in the guide under its caption, and F1 in the
// main window opens the guide at the main window's section.
TEST_F(MenuWalk, EveryCommandIsInTheGuideAndF1OpensItsSection)
{
    TfrmMain* w = create();
    QFile f(QStringLiteral(OHMVISTA_HELP_FILE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    const QString guide = doc.toPlainText();
    const auto caption = [](const QAction* a) {
        QString c = a->text().remove(QLatin1Char('&'));
        if (c.endsWith(QStringLiteral("...")))
            c.chop(3);
        return c;
    };
    for (QAction* top : w->menuBar()->actions()) {
        EXPECT_TRUE(guide.contains(caption(top))) << caption(top).toStdString();
        for (QAction* item : top->menu()->actions()) {
            if (!item->isSeparator()) {
                EXPECT_TRUE(guide.contains(caption(item))) << caption(item).toStdString();
            }
        }
    }

    TfrmHilfe::setGuideFileOverride(QStringLiteral(OHMVISTA_HELP_FILE));
    installHelpKey();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->gridPrueflinge, Qt::Key_F1);
    auto* help = w->findChild<TfrmHilfe*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QTextCursor top = help->browser->cursorForPosition(QPoint(4, 4));
    EXPECT_TRUE(top.block().text().contains(QStringLiteral("Das Hauptfenster"))) << top.block().text().toStdString();
    // the menu item brings the same window to the guide's start
    w->OhmvistaHilfe1->trigger();
    EXPECT_EQ(w->findChildren<TfrmHilfe*>().size(), 1);
    TfrmHilfe::setGuideFileOverride(QString());
}

} // namespace
