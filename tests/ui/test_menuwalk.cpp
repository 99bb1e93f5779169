// Every command of the main menu reaches its window or operation: modal windows are seen
// while they run and closed again, the rest is checked by its effect.
#include "frmmain_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>

#if __has_include("ui/frmdlgmaster.h")
#include "ui/frmdlgmaster.h"
#define OHMVISTA_HAS_MASTER_WINDOWS 1
#endif
#if __has_include("report/engine/reportengine.h")
#include "report/engine/reportengine.h"
#define OHMVISTA_HAS_REPORTS 1
#endif

namespace {

class MenuWalk : public MainWindowTest {
protected:
    // Triggers the item and returns the title and the class of the modal window it ran
    // ("" for none).
    QString modalTitleOf(QAction* item, QString* className = nullptr)
    {
        QString seen;
        QTimer::singleShot(0, [&seen, className] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                seen = m->windowTitle();
                if (className)
                    *className = QString::fromLatin1(m->metaObject()->className());
                m->close();
            }
        });
        item->trigger();
        QApplication::processEvents();
        return seen;
    }
};

TEST_F(MenuWalk, EveryCommandReachesItsWindowOrOperation)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
#ifdef OHMVISTA_HAS_MASTER_WINDOWS
    // the windows that live for the whole run, as the start creates them
    new TfrmDlgAuftragnehmer(w);
    new TfrmDlgKunden(w);
    new TfrmDlgPruefungen(w);
    new TfrmDlgObjekte(w);
#endif
#ifdef OHMVISTA_HAS_REPORTS
    report::setLayoutFileOverride(QStringLiteral(OHMVISTA_LAYOUT_FILE));
#endif
    w->show();
    QList<QUrl> opened;
    TfrmMain::setUrlOpener([&opened](const QUrl& u) { opened << u; });

    enum Kind { Modal, Operation };
    struct Expect {
        Kind kind;
        QString title;                      // Modal: the window's title or class
        std::function<void(TfrmMain*)> check; // Operation: its effect
    };
    const auto shownInFront = [](QWidget* x) {
        return [x](TfrmMain*) {
            ASSERT_NE(x, nullptr);
            EXPECT_TRUE(x->isVisible());
            EXPECT_FALSE(x->isModal());
        };
    };
    (void)shownInFront;
    std::map<QString, Expect> table = {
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
        {"OhmvistaHilfe1", {Operation, {}, [&opened](TfrmMain*) {
             ASSERT_EQ(opened.size(), 1);
             EXPECT_EQ(opened.front(), TfrmMain::helpUrl());
         }}},
    };
#ifdef OHMVISTA_HAS_MASTER_WINDOWS
    table[QStringLiteral("Kunden1")] = {Operation, {}, shownInFront(::frmDlgKunden)};
    table[QStringLiteral("Objekte1")] = {Operation, {}, shownInFront(::frmDlgObjekte)};
    table[QStringLiteral("Prfungen1")] = {Operation, {}, shownInFront(::frmDlgPruefungen)};
    table[QStringLiteral("Auftragnehmer1")] = {Operation, {}, shownInFront(::frmDlgAuftragnehmer)};
    table[QStringLiteral("Prflinge1")] = {Modal, QStringLiteral("TfrmDlgSettingPrueflinge"), {}};
#endif
#ifdef OHMVISTA_HAS_REPORTS
    table[QStringLiteral("AktuellenBerichterzeugen1")] = {Modal, QStringLiteral("TPreviewExt"), {}};
#endif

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
                QString cls;
                const QString title = modalTitleOf(item, &cls);
                EXPECT_TRUE(title == e.title || cls == e.title) << title.toStdString() << " / " << cls.toStdString();
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                // freed when it closed
                for (QDialog* d : w->findChildren<QDialog*>())
                    EXPECT_NE(QString::fromLatin1(d->metaObject()->className()), cls);
            } else {
                item->trigger();
                e.check(w);
            }
        }
    }
    TfrmMain::setUrlOpener({});
#ifdef OHMVISTA_HAS_REPORTS
    report::setLayoutFileOverride(QString());
#endif
    for (const auto& [name, e] : table)
        EXPECT_TRUE(visited.contains(name)) << "not in the menu: " << name.toStdString();
    styles::applyStyle(styles::systemStyleName());

    w->Ende1->trigger();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
