// The measurement window over mainwindow.sql: limits per class, the comparison column and
// its copy, the clear and date buttons, entering values, keyboard, closing, and how the main
// window treats a measurement being entered.
#include "entry_fixture.h"

#include "ui/controls/spinbutton.h"
#include "ui/controls/wrapbutton.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

namespace {

using Messung = EntryWindowTest;

// Waits for a message that a control shows once its focus change is over.
bool waitForMessage(ScriptedDialogs& dialogs)
{
    for (int i = 0; i < 50 && dialogs.messages().isEmpty(); ++i)
        QTest::qWait(10);
    return !dialogs.messages().isEmpty();
}

void clickItem(TfrmMain* w, int id)
{
    DBGrid* grid = w->gridPrueflinge;
    const int col = grid->fieldColumn(QStringLiteral("BEZEICHNUNG"));
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        if (frmDM->dsetPrueflinge->rowValue(r, frmDM->dsetPrueflinge->fieldByName(QStringLiteral("ID")).index()).toInt() == id) {
            const QModelIndex idx = grid->model()->index(r, col);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(idx).center());
            return;
        }
    }
    FAIL() << "no row for item " << id;
}

TEST_F(Messung, LimitColumnShowsTheLimitsOfTheItemsClass)
{
    sql(QStringLiteral("UPDATE PRUEFLINGE SET GRENZWERT0 = 0.5, VARIABEL = 1, LAENGE = 20 WHERE ID = 1000"));
    sql(QStringLiteral("UPDATE PRUEFLINGE SET SCHUTZKLASSE = NULL WHERE ID = 1003"));
    sql(QStringLiteral("UPDATE PRUEFLINGE SET SCHUTZKLASSE = 'i' WHERE ID = 1002"));
    struct Case {
        int item;
        const char* klasse;
        const char* schutzleiter; // the item's own limit where the row shows it
        const char* rows[4];
    };
    // every row shows the limit it is judged by for the class, and nothing where none applies
    const Case cases[] = {
        {1000, "I", "0,50", {"Min.     1,00 MOhm", "Max.     3,50 mA", "Max.     3,50 mA", "Max.     0,50 mA"}},
        // no protective conductor in class II
        {1001, "II", nullptr, {"Min.     2,00 MOhm", "Max.     0,50 mA", "Max.     0,50 mA", "Max.     0,50 mA"}},
        {1004, "III", nullptr, {"Min.     0,25 MOhm", "Max.     0,50 mA", "", "Max.     0,50 mA"}},
        // no class, and a class in the wrong case: the general limits, the item's own for the
        // protective conductor, no differential current
        {1003, "", "0,30", {"Min.     2,00 MOhm", "Max.     0,50 mA", "", "Max.     0,50 mA"}},
        {1002, "i", "0,30", {"Min.     2,00 MOhm", "Max.     0,50 mA", "", "Max.     0,50 mA"}},
    };
    TfrmMain* w = start(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), c.item));
        if (c.item == 1000)
            editMessung(w, 1000, 101);
        else
            w->btnMessungNeu->click();
        ASSERT_TRUE(messung->isVisible());
        EXPECT_EQ(messung->txtSchutzklasse->text(), QString::fromLatin1(c.klasse));
        EXPECT_EQ(messung->Label17_1->isVisible(), c.schutzleiter != nullptr);
        EXPECT_EQ(messung->DBText10->isVisible(), c.schutzleiter != nullptr);
        EXPECT_EQ(messung->Label17_2->isVisible(), c.schutzleiter != nullptr);
        if (c.schutzleiter) {
            EXPECT_EQ(messung->Label17_1->text(), QStringLiteral("Max."));
            EXPECT_EQ(messung->DBText10->text(), QString::fromLatin1(c.schutzleiter));
            EXPECT_EQ(messung->Label17_2->text(), QStringLiteral("Ohm"));
        }
        const QLabel* labels[] = {messung->Label18, messung->Label19, messung->Label20, messung->Label21};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(labels[i]->text(), QString::fromUtf8(c.rows[i])) << "row " << i + 1;
        messung->btnCancel->click();
        EXPECT_FALSE(messung->isVisible());
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messung, CopyFillsOnlyEmptyValuesAndTheRemarkAndJudgesThem)
{
    sql(QStringLiteral("UPDATE PRUEFSCHRITTE SET BEMERKUNG = 'Stecker erneuert' WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 100"));
    struct Case {
        const char* name;
        const char* typedIsolation; // typed and not yet left; empty: nothing typed
        const char* ownRemark;
        bool byAccelerator;
        const char* isolation;
        Qt::CheckState isolationFlag;
        const char* remark;
    };
    const Case cases[] = {
        {"empty fields", "", "", false, "1.234,50", Qt::Checked, "Stecker erneuert"},
        {"typed value and own remark", "0,7", "Neues Kabel", true, "0,70", Qt::Unchecked, "Neues Kabel"},
    };
    TfrmMain* w = start(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // the autumn measurement, compared with the spring one (0,12 Ohm and 1.234,50 MOhm)
        editMessung(w, 1000, 101);
        activate(messung);
        EXPECT_EQ(messung->Label9->text(), QStringLiteral("Vorherige Messung"));
        EXPECT_EQ(messung->vorherIsolationspruefung->text(), QStringLiteral("1.234,50"));
        const QString datum = feld("PRUEFDATUM");
        if (*c.typedIsolation)
            type(messung->editIsolationspruefung, QString::fromLatin1(c.typedIsolation));
        if (*c.ownRemark) {
            messung->DBMemo1->setFocus();
            QTest::keyClicks(messung->DBMemo1, QString::fromUtf8(c.ownRemark));
        }
        if (c.byAccelerator)
            pressAccelerator(Qt::Key_V);
        else
            messung->btnCopy->click();

        // the value entered before stays; the empty one is filled and judged at once
        EXPECT_EQ(feld("SCHUTZLEITWIDERSTAND"), QStringLiteral("0,25"));
        EXPECT_EQ(feld("ISOLATIONSPRUEFUNG"), QString::fromLatin1(c.isolation));
        EXPECT_EQ(messung->editIsolationspruefung->text(), QString::fromLatin1(c.isolation).remove(QLatin1Char('.')));
        EXPECT_EQ(messung->chkIsolationspruefung->checkState(), c.isolationFlag);
        // the comparison has no value there: the row stays empty and not judged
        for (const char* f : {"ERSATZABLEITSTROM", "DIFFERENZSTROM", "BERUEHRUNGSTROM"}) {
            EXPECT_TRUE(isNull(f)) << f;
            EXPECT_TRUE(isNull((QByteArray(f) + "_BESTANDEN").constData())) << f;
        }
        EXPECT_EQ(dm->dsetPruefschritte->fieldByName(QStringLiteral("BEMERKUNG")).asString(), QString::fromUtf8(c.remark));
        EXPECT_EQ(messung->DBMemo1->toPlainText(), QString::fromUtf8(c.remark));
        EXPECT_EQ(feld("PRUEFDATUM"), datum);
        EXPECT_EQ(messung->DBText9->text(), c.isolationFlag == Qt::Checked ? QStringLiteral("Bestanden") : QStringLiteral("nicht bestanden"));
        messung->btnCancel->click();
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messung, ClearButtonsEmptyTheirValueAndItsFlag)
{
    TfrmMain* w = start(101);
    editMessung(w, 1000, 101);
    ASSERT_EQ(messung->chkSchutzleitwiderstand->checkState(), Qt::Checked);
    type(messung->editIsolationspruefung, QStringLiteral("0,5"));
    QToolButton* buttons[] = {messung->SpeedButton1, messung->SpeedButton2};
    for (QToolButton* b : buttons)
        b->click();
    // the stored value and the typed one are gone with their flags
    EXPECT_TRUE(isNull("SCHUTZLEITWIDERSTAND"));
    EXPECT_TRUE(isNull("SCHUTZLEITWIDERSTAND_BESTANDEN"));
    EXPECT_TRUE(isNull("ISOLATIONSPRUEFUNG"));
    EXPECT_EQ(messung->editSchutzleitwiderstand->text(), QString());
    EXPECT_EQ(messung->editIsolationspruefung->text(), QString());
    EXPECT_EQ(messung->chkSchutzleitwiderstand->checkState(), Qt::PartiallyChecked);
    messung->btnSave->click();
    EXPECT_TRUE(stored(QStringLiteral("SELECT SCHUTZLEITWIDERSTAND FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 101")).isNull());

    // outside editing the data set layer refuses
    messung->SpeedButton3->click();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dm->dsetPruefschritte->state(), ds::State::Browse);
}

TEST_F(Messung, DateButtonsMoveOneDayAndKeepTheTime)
{
    struct Case {
        const char* typed;
        bool up;
        bool byKey;
        const char* result;
    };
    const Case cases[] = {
        {"01.03.2024 10:15", false, false, "29.02.2024 10:15"},
        {"01.03.2023 10:15", false, true, "28.02.2023 10:15"},
        {"28.02.2023 10:15", true, false, "01.03.2023 10:15"},
        {"31.12.2024 23:59", true, true, "01.01.2025 23:59"},
    };
    TfrmMain* w = start(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        editMessung(w, 1000, 101);
        activate(messung);
        // typed and not yet left: the buttons count from it
        type(messung->editPruefdatum, QString::fromLatin1(c.typed));
        if (c.byKey) {
            messung->spinPruefdatum->setFocus();
            QTest::keyClick(messung->spinPruefdatum, c.up ? Qt::Key_Up : Qt::Key_Down);
        } else {
            (c.up ? messung->spinPruefdatum->upButton() : messung->spinPruefdatum->downButton())->click();
        }
        EXPECT_EQ(feld("PRUEFDATUM"), QString::fromLatin1(c.result));
        EXPECT_TRUE(messung->editPruefdatum->text().startsWith(QString::fromLatin1(c.result))) << messung->editPruefdatum->text().toStdString();
        messung->btnCancel->click();
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messung, ValuesTakeDecimalCommaOrPointAndRefuseOtherText)
{
    struct Case {
        const char* typed;
        const char* value;   // stored after leaving; empty: refused
        Qt::CheckState flag; // class I, limit 0,30 Ohm
    };
    const Case cases[] = {
        {"0,35", "0,35", Qt::Unchecked},
        {"0.35", "0,35", Qt::Unchecked},
        {"0,3", "0,30", Qt::Checked},
        {"abc", "", Qt::Checked},
    };
    TfrmMain* w = start(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        editMessung(w, 1000, 101);
        activate(messung);
        type(messung->editSchutzleitwiderstand, QString::fromLatin1(c.typed));
        QTest::keyClick(messung->editSchutzleitwiderstand, Qt::Key_Tab);
        if (*c.value) {
            EXPECT_EQ(feld("SCHUTZLEITWIDERSTAND"), QString::fromLatin1(c.value));
            EXPECT_EQ(QApplication::focusWidget(), messung->editIsolationspruefung);
            EXPECT_TRUE(dialogs.shown().empty());
        } else {
            ASSERT_TRUE(waitForMessage(dialogs));
            const QString text = dialogs.messages().constFirst();
            EXPECT_TRUE(text.contains(QStringLiteral("Schutzleitwiderstand"))) << text.toStdString();
            EXPECT_EQ(feld("SCHUTZLEITWIDERSTAND"), QStringLiteral("0,25"));
            EXPECT_EQ(QApplication::focusWidget(), messung->editSchutzleitwiderstand);
            EXPECT_EQ(messung->editSchutzleitwiderstand->text(), QStringLiteral("abc"));
            EXPECT_EQ(dm->dsetPruefschritte->state(), ds::State::Edit);
        }
        EXPECT_EQ(messung->chkSchutzleitwiderstand->checkState(), c.flag);
        dialogs.clear();
        messung->btnCancel->click();
        EXPECT_FALSE(messung->isVisible());
    }
}

TEST_F(Messung, FlagsCanBeSetByHandAndTheResultFollows)
{
    TfrmMain* w = start(101);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001));
    w->btnMessungNeu->click();
    ASSERT_TRUE(messung->isVisible());
    activate(messung);
    EXPECT_EQ(messung->Label9->text(), QStringLiteral("Letzte Messung"));
    EXPECT_EQ(messung->DBText9->text(), QStringLiteral("Bestanden"));
    messung->chkSichtpruefung->click();
    EXPECT_EQ(feld("SICHTPRUEFUNG_BESTANDEN"), QStringLiteral("Fehler"));
    EXPECT_EQ(messung->DBText9->text(), QStringLiteral("nicht bestanden"));
    messung->chkSichtpruefung->click();
    // a value typed later judges its flag again
    type(messung->editBeruehrungstrom, QStringLiteral("0,6"));
    QTest::keyClick(messung->editBeruehrungstrom, Qt::Key_Tab);
    EXPECT_EQ(messung->chkBeruehrungstrom->checkState(), Qt::Unchecked);
    EXPECT_EQ(messung->DBText9->text(), QStringLiteral("nicht bestanden"));
    messung->chkBeruehrungstrom->click();
    EXPECT_EQ(messung->DBText9->text(), QStringLiteral("Bestanden"));
    messung->btnCancel->click();
}

TEST_F(Messung, KeyboardOrderEscapeAndAccelerators)
{
    TfrmMain* w = start(101);
    editMessung(w, 1000, 101);
    activate(messung);
    EXPECT_EQ(QApplication::focusWidget(), messung->editSchutzleitwiderstand);
    const QStringList expected{"editIsolationspruefung", "editErsatzableitstrom", "editDifferenzstrom", "editBeruehrungstrom",
                               "cbVerfahren", "cbPruefspannung", "editPruefdatum", "spinPruefdatum", "chkSichtpruefung", "chkSchutzleitwiderstand",
                               "chkIsolationspruefung", "chkErsatzableitstrom", "chkDifferenzstrom", "chkBeruehrungstrom",
                               "chkFunktionspruefung", "DBMemo1", "btnCopy", "btnCancel", "btnSave",
                               "editSchutzleitwiderstand"};
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(seen, expected);
    EXPECT_GE(messung->minimumWidth(), 580);
    EXPECT_GE(messung->minimumHeight(), 445);

    // Escape first drops what is typed, then cancels and closes
    type(messung->editSchutzleitwiderstand, QStringLiteral("0,9"));
    QTest::keyClick(messung->editSchutzleitwiderstand, Qt::Key_Escape);
    EXPECT_TRUE(messung->isVisible());
    EXPECT_EQ(messung->editSchutzleitwiderstand->text(), QStringLiteral("0,25"));
    messung->chkFunktionspruefung->click();
    messung->editSchutzleitwiderstand->setFocus();
    QTest::keyClick(messung->editSchutzleitwiderstand, Qt::Key_Escape);
    EXPECT_FALSE(messung->isVisible());
    EXPECT_EQ(dm->dsetPruefschritte->state(), ds::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("SELECT FUNKTIONSPRUEFUNG_BESTANDEN FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 101")).toInt(), 1);

    // Alt+S saves what is typed, Alt+A drops it
    struct Case {
        Qt::Key key;
        double stored;
    };
    for (const Case& c : {Case{Qt::Key_S, 0.4}, Case{Qt::Key_A, 0.4}}) {
        editMessung(w, 1000, 101);
        activate(messung);
        type(messung->editSchutzleitwiderstand, c.key == Qt::Key_S ? QStringLiteral("0,4") : QStringLiteral("0,1"));
        pressAccelerator(c.key);
        EXPECT_FALSE(messung->isVisible());
        EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT SCHUTZLEITWIDERSTAND FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 101")).toDouble(), c.stored);
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messung, ClosingWithInputAsks)
{
    struct Case {
        int answer;
        bool stays;
        double stored;
    };
    const Case cases[] = {{IDialogs::Cancel, true, 0.25}, {IDialogs::No, false, 0.25}, {IDialogs::Yes, false, 0.4}};
    TfrmMain* w = start(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        dialogs.clear();
        editMessung(w, 1000, 101);
        type(messung->editSchutzleitwiderstand, QStringLiteral("0,4"));
        dialogs.answer(c.answer);
        messung->close();
        ASSERT_EQ(dialogs.messages(), QStringList{"Daten in Bearbeitung...\r\nSichern?"});
        const auto& box = dialogs.shown().back();
        EXPECT_EQ(box.buttons, int(IDialogs::Yes | IDialogs::No | IDialogs::Cancel));
        EXPECT_EQ(box.defaultButton, int(IDialogs::Cancel));
        EXPECT_EQ(messung->isVisible(), c.stays);
        EXPECT_EQ(dm->dsetPruefschritte->state(), c.stays ? ds::State::Edit : ds::State::Browse);
        if (c.stays) {
            EXPECT_EQ(messung->editSchutzleitwiderstand->text(), QStringLiteral("0,4"));
        }
        EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT SCHUTZLEITWIDERSTAND FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 101")).toDouble(), c.stored);
        if (c.stays)
            messung->btnCancel->click();
    }
    // nothing being edited: closes without asking
    dialogs.clear();
    editMessung(w, 1000, 101);
    messung->btnCancel->click();
    messung->show();
    messung->close();
    EXPECT_FALSE(messung->isVisible());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Messung, PickingAnotherItemAsksWhetherToSaveTheMeasurement)
{
    // "Ja" saves and moves, "Nein" drops and moves, "Abbrechen" keeps the item and the input;
    // a value that is no number is refused before anything is asked (answer 0: none asked)
    struct Case {
        int item; // not yet measured in the autumn
        const char* typed;
        int answer;
        bool saved;
        bool moved;
    };
    const Case cases[] = {{1001, "0,2", IDialogs::Yes, true, true},
                          {1001, "0,2", IDialogs::No, false, true},
                          {1001, "0,2", IDialogs::Cancel, false, false},
                          {1002, "abc", 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << c.answer);
        sql(QStringLiteral("DELETE FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = %1 AND PRUEFUNGEN_ID = 101").arg(c.item));
        TfrmMain* w = start(101);
        ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), c.item));
        w->btnMessungNeu->click();
        ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
        type(messung->editSchutzleitwiderstand, QString::fromLatin1(c.typed));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        dialogs.clear();
        if (c.answer)
            dialogs.answer(c.answer);
        clickItem(w, 1000);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().front() == QStringLiteral("Daten in Bearbeitung...\r\nSichern?"), c.answer != 0);
        const fb::Value saved = stored(QStringLiteral("SELECT SCHUTZLEITWIDERSTAND FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = %1 AND PRUEFUNGEN_ID = 101").arg(c.item));
        EXPECT_EQ(!saved.isNull(), c.saved);
        if (c.saved) {
            EXPECT_DOUBLE_EQ(saved.toDouble(), 0.2);
        }
        EXPECT_EQ(dm->dsetPrueflinge->fieldByName(QStringLiteral("ID")).asInteger(), c.moved ? 1000 : c.item);
        EXPECT_EQ(w->gridPrueflinge->currentIndex().row(), dm->dsetPrueflinge->recNo());
        if (c.moved) {
            // the window never goes on to show another item's record
            EXPECT_FALSE(messung->isVisible());
        } else {
            EXPECT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
            // what was typed, taken into the record where it is a number
            EXPECT_EQ(messung->editSchutzleitwiderstand->text(), c.answer ? QStringLiteral("0,20") : QString::fromLatin1(c.typed));
            EXPECT_TRUE(messung->isVisible());
            messung->btnCancel->click();
        }
        messung->hide();
        destroyWindows();
    }
}

TEST_F(Messung, RefusedNewMeasurementLeavesNoRowBehind)
{
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"measured already", "Keine neue Messung möglich!\rPrüfling wurde schon gemessen!\rSie können die Messung nur bearbeiten..."},
        {"no inspection", "Ohne ausgewählte Prüfung nicht möglich!"},
        {"item not saved", "Bitte den neuen Prüfling zuerst sichern."},
    };
    TfrmMain* w = start(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        if (name == QLatin1String("no inspection")) {
            pick(w->cbKunden, QStringLiteral("Autohaus Ahrens")); // its hall has no inspection yet
            ASSERT_EQ(w->cbPruefungen->count(), 0);
        } else if (name == QLatin1String("item not saved")) {
            pick(w->cbKunden, QStringLiteral("Zimmerei Holz"));
            ASSERT_GT(w->cbPruefungen->count(), 0);
            w->DBNavButton1->click();
            ASSERT_EQ(dm->dsetPrueflinge->state(), ds::State::Insert);
        } else {
            ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
        }
        const int rows = w->gridPruefung->model()->rowCount();
        QSignalSpy inserted(w->gridPruefung->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy state(dm->dsetPruefschritte, &ds::DataSet::stateChanged);
        dialogs.clear();
        w->btnMessungNeu->click();
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(inserted.count(), 0);
        EXPECT_EQ(state.count(), 0);
        EXPECT_EQ(w->gridPruefung->model()->rowCount(), rows);
        EXPECT_FALSE(messung->isVisible());
        if (dm->dsetPrueflinge->state() == ds::State::Insert)
            messobjekt->btnCancel->click();
    }
}

TEST_F(Messung, EntryShowsItsInspectionAndNothingStoredChangesUnasked)
{
    TfrmMain* w = start(101);
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1001));
    w->btnMessungNeu->click();
    ASSERT_EQ(dm->dsetPruefschritte->state(), ds::State::Insert);
    EXPECT_EQ(messung->txtPruefung->text(), QStringLiteral("Herbst 2024 vom 01.09.2024"));
    // a second "Neue Messung" cannot save the half-entered one
    EXPECT_FALSE(w->btnMessungNeu->isEnabled());
    messung->btnCancel->click();
    EXPECT_TRUE(w->btnMessungNeu->isEnabled());
    EXPECT_FALSE(messung->isVisible());

    // the spring measurement of the drill, shown but not being edited: typing changes nothing
    ASSERT_TRUE(dm->dsetPrueflinge->locate(QStringLiteral("ID"), 1000));
    ASSERT_TRUE(dm->dsetPruefschritte->locate(QStringLiteral("PRUEFUNGEN_ID"), 100));
    messung->show();
    type(messung->editSchutzleitwiderstand, QStringLiteral("9"));
    EXPECT_EQ(dm->dsetPruefschritte->state(), ds::State::Browse);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT SCHUTZLEITWIDERSTAND FROM PRUEFSCHRITTE WHERE PRUEFLINGE_ID = 1000 AND PRUEFUNGEN_ID = 100")).toDouble(),
                     0.12);
    messung->hide();

    // only "Messung bearbeiten" starts editing, and the window names the inspection
    editMessung(w, 1000, 100);
    EXPECT_EQ(messung->txtPruefung->text(), QStringLiteral("Frühjahr 2024 vom 01.03.2024"));
    messung->btnCancel->click();
    EXPECT_TRUE(dialogs.messages().empty());
}

} // namespace
