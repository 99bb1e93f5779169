// "Exportieren" and "Prüflinge importieren..." in the main window's "Datei" menu: the
// current object's test items written out, a list read in through the preview, and
// nothing written when the user cancels, in the preview or while a large list is read.
#include "frmmain_fixture.h"

#include "common/zipparts.h"

#include "ui/frmimport.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Each test installs its own preview handler through the static TfrmImport::setModalRunner, so
// TearDown clears it before the base teardown; otherwise a later test's import would run this
// test's lambda and its expectations.
class ImportExportTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        TfrmImport::setModalRunner(nullptr);
        MainWindowTest::TearDown();
    }
    // Writes the given bytes to a fresh path and returns that path, so it can be handed straight
    // to dialogs.answerPath as the file the user "chose".
    static QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString p = testenv::freshPath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    // Counts the object's rows in PRUEFLINGE straight from the database; the tests compare it with
    // a count taken before the command, so only the import's own effect is measured, whatever the
    // seed data holds.
    qint64 items(int objekt)
    {
        ds::Query q(&dm->Database, &dm->Transaction);
        q.setSQL(QStringLiteral("SELECT COUNT(*) FROM PRUEFLINGE WHERE OBJEKTE_ID = %1").arg(objekt));
        q.exec();
        return q.value(0).toInt64();
    }
};

TEST_F(ImportExportTest, CommandsSitInTheFileMenuAboveEnde)
{
    TfrmMain* w = create();
    QStringList captions;
    // Separators become "-" so the expected list also pins where the separator sits, between the
    // import commands and "Ende".
    for (QAction* a : w->Datei1->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Exportieren"), QStringLiteral("Prüflinge importieren..."),
                                     QStringLiteral("Messwerte importieren..."), QStringLiteral("-"), QStringLiteral("Ende")}));
}

TEST_F(ImportExportTest, ExportWritesTheObjectsItems)
{
    storeSelection(1, 10, 100);
    TfrmMain* w = create();
    const QString out = testenv::freshPath(QStringLiteral("werkstatt.csv"));
    dialogs.answerPath(out);
    w->Exportieren1->trigger();
    // The proposed name joins "Prüflinge", the customer and the object: "Zimmerei Holz" and
    // "Werkstatt" give "Prüflinge Zimmerei Holz Werkstatt.csv".
    EXPECT_EQ(dialogs.lastFileRequest.proposedName, QStringLiteral("Prüflinge Zimmerei Holz Werkstatt.csv"));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Six "\r\n" endings means six lines, each ended with CR LF.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 6);
    // The item line is enclosed by "\r\n" on both sides, so it must be a complete line and not the
    // first one; empty fields stay as bare ";" separators.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n2;Kaffeemaschine;Küche;;;II;12;;;01.03.2024;01.03.2025\r\n")));
}

TEST_F(ImportExportTest, ImportThroughThePreviewOrNothingOnCancel)
{
    storeSelection(1, 11, 110);
    TfrmMain* w = create();
    // Three data rows: "Kopierer" has no Nummer and still counts as valid, while "Radio" has
    // Schutzklasse IV and is the one row flagged below.
    const QString list = writeFile(QStringLiteral("liste.csv"), QByteArray("Bezeichnung;Nummer;Schutzklasse\r\n"
                                                                           "Kopierer;;I\r\n"
                                                                           "Radio;7;IV\r\n"
                                                                           "Monitor;8;II\r\n"));
    const qint64 before = items(11);

    // cancelled: nothing written
    dialogs.answerPath(list);
    // The file parses to a plan with 2 good rows, yet rejecting the preview must leave the count
    // unchanged.
    TfrmImport::setModalRunner([](TfrmImport& d) {
        EXPECT_EQ(d.plan().rows.size(), 2u);
        return int(QDialog::Rejected);
    });
    w->PrueflingeImportieren1->trigger();
    EXPECT_EQ(items(11), before);

    dialogs.answerPath(list);
    TfrmImport::setModalRunner([](TfrmImport& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Prüflinge importieren"));
        EXPECT_TRUE(d.lbDatei->text().contains(QStringLiteral("liste.csv")));
        EXPECT_TRUE(d.chkUeberschrift->isChecked());
        // Four preview rows for a four-line file: the header line is shown as well as the three
        // data rows.
        EXPECT_EQ(d.gridVorschau->rowCount(), 4);
        EXPECT_EQ(d.gridFehler->rowCount(), 1);
        EXPECT_EQ(d.gridFehler->item(0, 0)->text(), QStringLiteral("3"));
        EXPECT_EQ(d.gridFehler->item(0, 1)->text(), QStringLiteral("Spalte C (Schutzklasse)"));
        EXPECT_EQ(d.lbErgebnis->text(), QStringLiteral("2 Prüflinge werden importiert. 1 Zeile hat Fehler und wird nicht importiert."));
        EXPECT_TRUE(d.btnImportieren->isEnabled());
        return int(QDialog::Accepted);
    });
    w->PrueflingeImportieren1->trigger();
    // Only the two valid rows arrive: 3 data rows minus 1 with an error.
    EXPECT_EQ(items(11), before + 2);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("2 Prüflinge wurden importiert."));
    // The main window's grid is refreshed after the import, so its row count matches the database.
    EXPECT_EQ(w->gridPrueflinge->model()->rowCount(), int(before + 2)) << "the list shows them";
}

TEST_F(ImportExportTest, ReadingALargeListShowsProgressAndAbbrechenStopsIt)
{
    storeSelection(1, 11, 110);
    TfrmMain* w = create();
    QByteArray big("Bezeichnung;Nummer;Schutzklasse\r\n");
    // 40000 lines of roughly 25 bytes each come to about 1 MB.
    constexpr int kItems = 40000; // about 1 MB: read in several pieces
    for (int i = 0; i < kItems; ++i)
        big += "Ger\xC3\xA4t " + QByteArray::number(i) + ";" + QByteArray::number(1000 + i) + ";I\r\n";
    const QString list = writeFile(QStringLiteral("gross.csv"), big);
    const qint64 before = items(11);

    dialogs.answerPath(list);
    // Reading is cancelled while it is still running; the runner below fails the test if a preview
    // opens anyway.
    dialogs.cancelProgressAt(2);
    TfrmImport::setModalRunner([](TfrmImport&) {
        ADD_FAILURE() << "no preview after Abbrechen";
        return int(QDialog::Rejected);
    });
    w->PrueflingeImportieren1->trigger();
    EXPECT_EQ(items(11), before);
    // Exactly one progress window is shown; its text quotes the file name in „…“ and its caption
    // is the command's name.
    ASSERT_EQ(dialogs.count(QStringLiteral("progress")), 1);
    EXPECT_EQ(dialogs.shown().back().text, QStringLiteral("„gross.csv“ wird gelesen..."));
    EXPECT_EQ(dialogs.shown().back().caption, QStringLiteral("Prüflinge importieren"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "a cancel needs no message";

    dialogs.answerPath(list);
    TfrmImport::setModalRunner([](TfrmImport& d) {
        // Every row reaches the plan, but the preview grid is capped at 200 rows.
        EXPECT_EQ(d.plan().rows.size(), size_t(kItems));
        EXPECT_EQ(d.gridVorschau->rowCount(), 200) << "the preview shows the first rows";
        return int(QDialog::Accepted);
    });
    w->PrueflingeImportieren1->trigger();
    EXPECT_EQ(items(11), before + kItems);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("40000 Prüflinge wurden importiert."));
}

TEST_F(ImportExportTest, OdsIsImportedAndAnOldXlsIsRefusedWithAHint)
{
    storeSelection(1, 11, 110);
    TfrmMain* w = create();
    // Builds one ODS string cell; a header row and a data row made of these form the sheet content
    // for zipparts::ods.
    auto cell = [](const char* text) {
        return QByteArray("<table:table-cell office:value-type=\"string\"><text:p>") + text + "</text:p></table:table-cell>";
    };
    // The second data column is a float cell with office:value 77; the preview must show it as
    // plain text "77" in row 1, column 1, counting from zero with the header as row 0.
    const QString ods = writeFile(QStringLiteral("liste.ods"),
                                  zipparts::ods("<table:table-row>" + cell("Bezeichnung") + cell("Nr.") + cell("SK") + "</table:table-row>"
                                                + "<table:table-row>" + cell("Kopierer") + "<table:table-cell office:value-type=\"float\" "
                                                  "office:value=\"77\"><text:p>77</text:p></table:table-cell>" + cell("II") + "</table:table-row>"));
    const qint64 before = items(11);
    dialogs.answerPath(ods);
    TfrmImport::setModalRunner([](TfrmImport& d) {
        // The headers "Nr." and "SK" differ from the CSV headers, yet the plan reports no
        // problems.
        EXPECT_TRUE(d.plan().problems.empty());
        EXPECT_EQ(d.gridVorschau->item(1, 1)->text(), QStringLiteral("77"));
        return int(QDialog::Accepted);
    });
    w->PrueflingeImportieren1->trigger();
    EXPECT_TRUE(dialogs.lastFileRequest.filter.contains(QStringLiteral("*.ods")));
    EXPECT_EQ(items(11), before + 1);

    // The file has an .xls name and binary content; the runner fails the test if it ever reaches
    // the preview.
    const QString xls = writeFile(QStringLiteral("alt.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'));
    dialogs.answerPath(xls);
    TfrmImport::setModalRunner([](TfrmImport&) {
        ADD_FAILURE() << "no preview of binary garbage";
        return int(QDialog::Rejected);
    });
    w->PrueflingeImportieren1->trigger();
    // Only the end of the message is fixed; on failure the full text is printed.
    EXPECT_TRUE(dialogs.messages().last().endsWith(QStringLiteral("Bitte als .xlsx, .ods oder .csv speichern.")))
        << dialogs.messages().last().toStdString();
    EXPECT_EQ(items(11), before + 1);
}

TEST_F(ImportExportTest, AnEngineRefusalSaysWhyInGermanAndWritesNothing)
{
    storeSelection(1, 11, 110);
    // the engine itself refuses every new row
    execSql(path, {QStringLiteral("CREATE TRIGGER LEEREN FOR PRUEFLINGE BEFORE INSERT AS BEGIN NEW.PRUEFINTERVAL = NULL; END")});
    TfrmMain* w = create();
    const qint64 before = items(11);
    // This file uses LF-only line endings; the plan still finds both rows.
    dialogs.answerPath(writeFile(QStringLiteral("liste.csv"), QByteArray("Bezeichnung;Nummer;Schutzklasse\nBohrer;501;I\nSäge;502;II\n")));
    TfrmImport::setModalRunner([](TfrmImport& d) {
        EXPECT_EQ(d.plan().rows.size(), size_t(2));
        return int(QDialog::Accepted);
    });
    w->PrueflingeImportieren1->trigger();
    // The refusal comes as at least three lines: a summary, a German explanation of the field,
    // then the engine's own message.
    const QStringList lines = dialogs.messages().last().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << dialogs.messages().last().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Die Prüflinge wurden nicht importiert; es wurde nichts gespeichert."));
    EXPECT_EQ(lines[1], QStringLiteral("Das Feld „Prüfintervall“ darf nicht leer sein."));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("PRUEFINTERVAL"))) << "the engine's own text follows";
    // Neither row is stored, so the count equals the one taken before.
    EXPECT_EQ(items(11), before);
}

} // namespace
