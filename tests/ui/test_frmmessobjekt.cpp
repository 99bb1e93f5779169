// The test item window over mainwindow.sql: class symbols, the cable length and its limit
// line, suggestions, the interval list, keyboard, and closing.
#include "entry_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace {

using Messobjekt = EntryWindowTest;

void pickEntry(QComboBox* cb, const QString& text)
{
    const int i = cb->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

QImage symbol(TfrmMessobjekt* w)
{
    return w->Image1->pixmap().toImage();
}

TEST_F(Messobjekt, SymbolFollowsTheClassAndLoadsOnlyWhenItChanges)
{
    sql(QStringLiteral("UPDATE PRUEFLINGE SET SCHUTZKLASSE = NULL WHERE ID = 1003"));
    TfrmMain* w = start(100);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    w->DBNavButton2->click();
    ASSERT_TRUE(messobjekt->isVisible());
    EXPECT_EQ(messobjekt->FImageLoaded, 1);
    const QImage klasse1 = symbol(messobjekt);
    EXPECT_FALSE(klasse1.isNull());

    // picked in the list: shown at once, before saving; the same class again loads nothing
    int loads = messobjekt->imageLoads();
    pickEntry(messobjekt->cbSchutzklasse, QStringLiteral("II"));
    EXPECT_EQ(messobjekt->FImageLoaded, 2);
    EXPECT_EQ(messobjekt->imageLoads(), loads + 1);
    EXPECT_NE(symbol(messobjekt), klasse1);
    EXPECT_EQ(dm->dsetPrueflinge->fieldByName(QStringLiteral("SCHUTZKLASSE")).asString(), QStringLiteral("II"));
    loads = messobjekt->imageLoads();
    pickEntry(messobjekt->cbSchutzklasse, QStringLiteral("II"));
    EXPECT_EQ(messobjekt->imageLoads(), loads);
    messobjekt->btnCancel->click();

    // the data set moves: the symbol of each item, none without a class
    struct Case {
        int item;
        int symbol;
    };
    for (const Case& c : {Case{1004, 3}, Case{1002, 1}, Case{1000, 1}, Case{1003, -1}, Case{1001, 2}}) {
        SCOPED_TRACE(c.item);
        loads = messobjekt->imageLoads();
        const int before = messobjekt->FImageLoaded;
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), c.item));
        EXPECT_EQ(messobjekt->FImageLoaded, c.symbol);
        EXPECT_EQ(symbol(messobjekt).isNull(), c.symbol < 0);
        EXPECT_EQ(messobjekt->imageLoads(), loads + (c.symbol > 0 && c.symbol != before ? 1 : 0));
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messobjekt, SymbolIsDrawnInTheTextColourOfTheStyle)
{
    TfrmMain* w = start(100);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001));
    w->DBNavButton2->click();
    ASSERT_EQ(messobjekt->FImageLoaded, 2);
    // the colour of the symbol's fully covered stroke pixels
    const auto ink = [this] {
        const QImage img = symbol(messobjekt);
        QColor found;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.alpha() == 255)
                    found = c;
            }
        return found;
    };
    for (const QString& style : {QStringLiteral("Onyx Blue"), QStringLiteral("Silver")}) {
        SCOPED_TRACE(style.toStdString());
        ASSERT_TRUE(styles::applyStyle(style));
        const QColor text = messobjekt->palette().color(QPalette::WindowText);
        const QColor drawn = ink();
        ASSERT_TRUE(drawn.isValid());
        EXPECT_EQ(drawn.rgb(), text.rgb());
    }
    styles::applyStyle(styles::systemStyleName());
    messobjekt->btnCancel->click();
}

TEST_F(Messobjekt, CableLengthShowsItsLimitLineAndIsClearedWhenUnchecked)
{
    TfrmMain* w = start(100);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    w->DBNavButton2->click();
    activate(messobjekt);
    QWidget* const line[] = {messobjekt->editLaenge, messobjekt->lblLaenge, messobjekt->dbBezeichnung,
                             messobjekt->DbBez1, messobjekt->DbGrenzwert0, messobjekt->DbBez2};
    auto lineShown = [&](bool shown) {
        for (QWidget* x : line)
            EXPECT_EQ(x->isVisibleTo(messobjekt), shown) << x->objectName().toStdString();
    };
    lineShown(false);
    messobjekt->chkLaenge->click();
    lineShown(true);
    EXPECT_EQ(messobjekt->dbBezeichnung->text(), QStringLiteral("Schutzleiterwiderstand"));
    EXPECT_EQ(messobjekt->DbBez1->text(), QStringLiteral("Max."));
    EXPECT_EQ(messobjekt->DbGrenzwert0->text(), QStringLiteral("0,30"));
    EXPECT_EQ(messobjekt->DbBez2->text(), QStringLiteral("Ohm"));
    type(messobjekt->editLaenge, QStringLiteral("20"));
    QTest::keyClick(messobjekt->editLaenge, Qt::Key_Tab);
    EXPECT_EQ(messobjekt->DbGrenzwert0->text(), QStringLiteral("0,50"));
    messobjekt->btnSave->click();
    EXPECT_FALSE(messobjekt->isVisible());
    const QString item = QStringLiteral(" FROM PRUEFLINGE WHERE ID = 1000");
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT LAENGE") + item).toDouble(), 20);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT GRENZWERT0") + item).toDouble(), 0.5);

    // shown for a record that has a length, whether or not the box was clicked
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001));
    lineShown(false);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    lineShown(true);

    w->DBNavButton2->click();
    messobjekt->chkLaenge->click();
    lineShown(false);
    messobjekt->btnSave->click();
    EXPECT_TRUE(stored(QStringLiteral("SELECT LAENGE") + item).isNull());
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT GRENZWERT0") + item).toDouble(), 0.3);
    EXPECT_EQ(stored(QStringLiteral("SELECT VARIABEL") + item).toInt(), 0);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messobjekt, SuggestionsComeFromAllItemsAndTakeNewText)
{
    sql(QStringLiteral("UPDATE PRUEFLINGE SET PRUEFINTERVAL = 18 WHERE ID = 1002"));
    TfrmMain* w = start(100);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1002));
    w->DBNavButton2->click();
    activate(messobjekt);
    EXPECT_EQ(entries(messobjekt->cbBezeichnung),
              (QStringList{"Akkuschrauber", "Bohrmaschine", "Drucker", "Hebebühne", "Kaffeemaschine", "Verlängerung", "bandsäge"}));
    EXPECT_TRUE(entries(messobjekt->cbOrt).contains(QStringLiteral("Empfang")));
    EXPECT_EQ(messobjekt->cbBezeichnung->currentText(), QStringLiteral("Akkuschrauber"));
    EXPECT_EQ(entries(messobjekt->cbSchutzklasse), (QStringList{"I", "II", "III"}));
    EXPECT_EQ(entries(messobjekt->cbPruefinterval), (QStringList{"3", "6", "12", "24", "36", "48"}));
    // a stored interval that is no entry: no choice shown until one is picked
    EXPECT_EQ(messobjekt->cbPruefinterval->currentIndex(), -1);
    pickEntry(messobjekt->cbPruefinterval, QStringLiteral("24"));
    EXPECT_EQ(dm->dsetPrueflinge->fieldByName(QStringLiteral("PRUEFINTERVAL")).asInteger(), 24);

    type(messobjekt->cbBezeichnung->lineEdit(), QStringLiteral("Hobel"));
    pickEntry(messobjekt->cbOrt, QStringLiteral("Empfang"));
    messobjekt->btnSave->click();
    EXPECT_FALSE(messobjekt->isVisible());
    EXPECT_EQ(stored(QStringLiteral("SELECT BEZEICHNUNG FROM PRUEFLINGE WHERE ID = 1002")).toString(), QStringLiteral("Hobel"));
    EXPECT_EQ(stored(QStringLiteral("SELECT ORT FROM PRUEFLINGE WHERE ID = 1002")).toString(), QStringLiteral("Empfang"));

    w->DBNavButton2->click();
    EXPECT_TRUE(entries(messobjekt->cbBezeichnung).contains(QStringLiteral("Hobel")));
    EXPECT_FALSE(entries(messobjekt->cbBezeichnung).contains(QStringLiteral("Akkuschrauber")));
    messobjekt->btnCancel->click();
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messobjekt, KeyboardOrderPlaceAndEscape)
{
    sql(QStringLiteral("UPDATE PRUEFLINGE SET VARIABEL = 1, LAENGE = 12.5, GRENZWERT0 = 0.4 WHERE ID = 1000"));
    TfrmMain* w = start(100);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    w->DBNavButton2->click();
    activate(messobjekt);
    EXPECT_EQ(messobjekt->windowTitle(), QStringLiteral("Prüfling/Messobjekt"));
    EXPECT_EQ(messobjekt->minimumSize(), messobjekt->maximumSize());
    EXPECT_GE(messobjekt->width(), 297);
    EXPECT_GE(messobjekt->height(), 376);
    EXPECT_LE((messobjekt->frameGeometry().center() - w->frameGeometry().center()).manhattanLength(), 4);
    EXPECT_EQ(messobjekt->DbGrenzwert0->text(), QStringLiteral("0,40"));

    EXPECT_EQ(QApplication::focusWidget(), messobjekt->cbBezeichnung);
    const QStringList expected{"editNummer", "chkLaenge", "editLaenge", "cbSchutzklasse", "cbOrt", "cbPruefinterval",
                               "editQuerschnitt", "editHeizleistung", "cbEigenerFuer", "editEigenerWert", "editEigenerGrund",
                               "EditSerienNr", "EditHersteller", "EditBemerkung", "btnCancel", "btnSave", "cbBezeichnung"};
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(seen, expected);

    // Escape drops the typed text first, then cancels and closes
    type(messobjekt->editNummer, QStringLiteral("9"));
    QTest::keyClick(messobjekt->editNummer, Qt::Key_Escape);
    EXPECT_TRUE(messobjekt->isVisible());
    EXPECT_EQ(messobjekt->editNummer->text(), QStringLiteral("1"));
    QTest::keyClick(messobjekt->editNummer, Qt::Key_Escape);
    EXPECT_FALSE(messobjekt->isVisible());
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Browse);

    // the accelerators of the two buttons
    w->DBNavButton2->click();
    activate(messobjekt);
    type(messobjekt->EditHersteller, QStringLiteral("Hilti"));
    pressAccelerator(Qt::Key_S);
    EXPECT_FALSE(messobjekt->isVisible());
    EXPECT_EQ(stored(QStringLiteral("SELECT HERSTELLER FROM PRUEFLINGE WHERE ID = 1000")).toString(), QStringLiteral("Hilti"));
    w->DBNavButton2->click();
    activate(messobjekt);
    type(messobjekt->EditHersteller, QStringLiteral("Bosch"));
    pressAccelerator(Qt::Key_A);
    EXPECT_FALSE(messobjekt->isVisible());
    EXPECT_EQ(stored(QStringLiteral("SELECT HERSTELLER FROM PRUEFLINGE WHERE ID = 1000")).toString(), QStringLiteral("Hilti"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messobjekt, ClosingWithInputAsks)
{
    struct Case {
        const char* name;
        int answer;
        const char* nummer;
        bool stays;
        const char* stored;
        QStringList messages;
    };
    const QString ask = QStringLiteral("Daten in Bearbeitung...\r\nSichern?");
    const Case cases[] = {
        {"Abbrechen", IDialogs::Cancel, "77", true, "1", {ask}},
        {"Nein", IDialogs::No, "77", false, "1", {ask}},
        {"Ja mit vergebener Nummer", IDialogs::Yes, "2", true, "1", {ask, QStringLiteral("Nummer '2' ist schon vergeben...")}},
        {"Ja", IDialogs::Yes, "77", false, "77", {ask}},
    };
    TfrmMain* w = start(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
        w->DBNavButton2->click();
        type(messobjekt->editNummer, QString::fromLatin1(c.nummer));
        dialogs.clear();
        dialogs.answer(c.answer);
        messobjekt->close();
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(dialogs.shown().front().defaultButton, int(IDialogs::Cancel));
        EXPECT_EQ(messobjekt->isVisible(), c.stays);
        EXPECT_EQ(dm->dsetPrueflinge->state(), c.stays ? ds::State::Edit : ds::State::Browse);
        if (c.stays) {
            EXPECT_EQ(messobjekt->editNummer->text(), QString::fromLatin1(c.nummer));
        }
        EXPECT_EQ(stored(QStringLiteral("SELECT NUMMER FROM PRUEFLINGE WHERE ID = 1000")).toString(), QString::fromLatin1(c.stored));
        if (c.stays)
            messobjekt->btnCancel->click();
    }
}

TEST_F(Messobjekt, DoubleClickInTheListOpensTheItem)
{
    TfrmMain* w = start(100);
    DBGrid* grid = w->gridPrueflinge;
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001));
    const QModelIndex idx = grid->model()->index(dm->dsetPrueflinge->recNo(), grid->fieldColumn(QStringLiteral("BEZEICHNUNG")));
    // the first click of a double click is a click
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(idx).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(idx).center());
    EXPECT_TRUE(messobjekt->isVisible());
    EXPECT_EQ(dm->dsetPrueflinge->state(), ds::State::Edit);
    EXPECT_EQ(messobjekt->cbBezeichnung->currentText(), QStringLiteral("Kaffeemaschine"));
    messobjekt->btnCancel->click();
}

} // namespace
