// A hand scanner reading a label types its code and Enter into the search field: the main
// window goes to that customer, object and test item from wherever it stands; a typed
// search still searches the list.
#include "frmmain_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace {

class ScannerTest : public MainWindowTest {
protected:
    // Types like a scanner: the characters, then Enter.
    static void scan(TfrmMain* w, const QString& text)
    {
        QTest::keyClicks(w->editLocate, text);
        QTest::keyClick(w->editLocate, Qt::Key_Return);
    }
    int currentId() const { return int(dm->dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger()); }
};

TEST_F(ScannerTest, CodeGoesToTheItemWhereverItIs)
{
    storeSelection(2, 20, -1);
    TfrmMain* w = create();
    w->show();
    ASSERT_EQ(w->cbKunden->currentText(), QStringLiteral("Autohaus Ahrens"));
    ASSERT_EQ(currentId(), 2000);
    w->editLocate->setFocus();

    const struct {
        const char* code;
        const char* kunde;
        const char* objekt;
        const char* pruefung;
        int id;
    } steps[] = {
        // another customer's item; its object's first inspection and that one's statistics
        {"OV-1002", "Zimmerei Holz", "Werkstatt", "Frühjahr 2024", 1002},
        // the scanned code is replaced by the next one, in any case
        {"ov-1100", "Zimmerei Holz", "Büro", "Büro 2024", 1100},
        {"OV-2000", "Autohaus Ahrens", "Halle Nord", "", 2000},
        {"OV-1003", "Zimmerei Holz", "Werkstatt", "Frühjahr 2024", 1003},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.code);
        scan(w, QString::fromUtf8(s.code));
        EXPECT_EQ(w->cbKunden->currentText(), QString::fromUtf8(s.kunde));
        EXPECT_EQ(w->cbObjekte->currentText(), QString::fromUtf8(s.objekt));
        EXPECT_EQ(w->cbPruefungen->currentText(), QString::fromUtf8(s.pruefung));
        EXPECT_EQ(currentId(), s.id);
        EXPECT_EQ(w->editLocate->selectedText(), w->editLocate->text()) << "ready for the next scan";
        EXPECT_EQ(dm->dsetKunden->fieldByName(QStringLiteral("ID")).asInteger(), w->selectedKundeId().value_or(-1));
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dm->dsetPrueflingeGemessen->fieldByName(QStringLiteral("COUNT")).asInteger(), 3) << "the statistics of Frühjahr 2024";

    // within the same object the inspection the user chose stays
    pick(w->cbPruefungen, QStringLiteral("Herbst 2024"));
    w->editLocate->selectAll();
    scan(w, QStringLiteral("OV-1000"));
    EXPECT_EQ(w->cbPruefungen->currentText(), QStringLiteral("Herbst 2024"));
    EXPECT_EQ(currentId(), 1000);
}

TEST_F(ScannerTest, UnknownCodeSaysSoAndMovesNothing)
{
    storeSelection(1, 11, 110);
    TfrmMain* w = create();
    w->show();
    w->editLocate->setFocus();
    scan(w, QStringLiteral("OV-999999"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Kein Datensatz gefunden!")});
    EXPECT_EQ(dialogs.count(QStringLiteral("beep")), 1);
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Büro"));
    EXPECT_EQ(currentId(), 1100);
}

TEST_F(ScannerTest, TypedSearchStillSearchesTheList)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    w->show();
    w->editLocate->setFocus();
    // "OV" alone and a text that only begins like a code are searched as text
    scan(w, QStringLiteral("Kaff"));
    EXPECT_EQ(currentId(), 1001);
    w->editLocate->clear();
    w->btnSuchen->click();
    w->editLocate->setText(QStringLiteral("OV-10 Halle"));
    w->btnSuchen->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Kein Datensatz gefunden!")});
    EXPECT_EQ(w->cbObjekte->currentText(), QStringLiteral("Werkstatt"));
    // the search button takes a code too
    w->editLocate->setText(QStringLiteral("OV-1100"));
    w->btnSuchen->click();
    EXPECT_EQ(currentId(), 1100);
}

} // namespace
