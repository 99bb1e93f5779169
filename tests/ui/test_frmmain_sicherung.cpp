// "Datenbank" > "Sicherung erstellen..." and "Sicherung zurückspielen..." in the main
// window, through the dialog seam: the new items sit below "Backup", a backup is written
// while the database stays open, and a restore makes a new file the user may switch to.
#include "frmmain_fixture.h"

#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>

namespace {

using Sicherung = MainWindowTest;

QStringList itemTexts(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(Sicherung, NewItemsFollowBackupAndWorkOnTheOpenDatabase)
{
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    EXPECT_EQ(itemTexts(w->Datenbank1), (QStringList{"Verbindung", "Neu", "-", "Verbinden", "Trennen", "-", "Backup",
                                                     "Sicherung erstellen...", "Sicherung zurückspielen...", "-", "Benutzer verwalten..."}));
    ASSERT_TRUE(w->SicherungErstellen1->isEnabled());
    ASSERT_TRUE(w->SicherungZurueckspielen1->isEnabled());

    // backup: the proposed name carries the database's name; the file is written
    const QString fbk = testenv::freshPath(QStringLiteral("sicherung.fbk"));
    dialogs.answerPath(fbk);
    w->SicherungErstellen1->trigger();
    EXPECT_TRUE(dialogs.lastFileRequest.proposedName.endsWith(QFileInfo(path).completeBaseName() + QStringLiteral(".fbk")))
        << dialogs.lastFileRequest.proposedName.toStdString();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Die Sicherung wurde erstellt:\n") + fbk);
    EXPECT_GT(QFileInfo(fbk).size(), 0);
    EXPECT_TRUE(dm->Database.isOpen());

    // restore over the open database is refused, naming the backup file
    dialogs.clear();
    dialogs.answerPath(fbk);
    dialogs.answerPath(path);
    w->SicherungZurueckspielen1->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith(QStringLiteral("Die Sicherung \"%1\" konnte nicht").arg(fbk)));
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("nie zurückgespielt")));
    EXPECT_EQ(dm->Database.databaseName(), path);

    // restore into a new file, checked, then the user switches to it
    dialogs.clear();
    const QString restored = testenv::freshPath(QStringLiteral("neu.fdb"));
    dialogs.answerPath(fbk);
    dialogs.answerPath(restored);
    dialogs.answer(IDialogs::Yes);
    w->SicherungZurueckspielen1->trigger();
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().first().startsWith(QStringLiteral("Die Sicherung wurde in die neue Datenbank \"%1\" "
                                                                     "zurückgespielt und geprüft").arg(restored)))
        << dialogs.messages().first().toStdString();
    EXPECT_TRUE(dm->Database.isOpen());
    EXPECT_EQ(dm->Database.databaseName(), restored);
    EXPECT_EQ(dm->Settings().DBName(), restored);
    EXPECT_EQ(w->cbKunden->currentText(), QStringLiteral("Zimmerei Holz"));
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
    EXPECT_EQ(column(w->gridPrueflinge, "BEZEICHNUNG"),
              (QStringList{"Akkuschrauber", "bandsäge", "Bohrmaschine", "Kaffeemaschine", "Verlängerung"}));
    EXPECT_FALSE(dialogs.unansweredLeft());
}

} // namespace
