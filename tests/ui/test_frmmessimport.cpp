// "Messwerte importieren...": an instrument's file through the window, its assignment,
// preview with both verdicts, faults and profiles, then cancelled or imported.
#include "frmmain_fixture.h"

#include "app/core/clock.h"
#include "data/dataset/query.h"
#include "ui/frmmessimport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

class MessImportWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Clock::setSource([] { return fb::wallClock(QDate(2024, 9, 3), QTime(8, 0)); });
    }
    void TearDown() override
    {
        TfrmMessImport::setModalRunner(nullptr);
        Clock::setSource(nullptr);
        MainWindowTest::TearDown();
    }
    static QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString p = testenv::freshPath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    qint64 measured(int pruefung)
    {
        ds::Query q(&dm->Database, &dm->Transaction);
        q.setSQL(QStringLiteral("SELECT COUNT(*) FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = %1").arg(pruefung));
        q.exec();
        return q.value(0).toInt64();
    }
};

TEST_F(MessImportWindowTest, PreviewShowsBothVerdictsFaultsAndImportsOrNothing)
{
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    const QString file = writeFile(QStringLiteral("secutest.csv"), QByteArray("Datum;Uhrzeit;Nr.;Sicht;RPE [Ohm];RISO [MOhm];Funktion;Ergebnis;Temperatur\n"
                                                                              "03.09.2024;09:15;21;OK;0,12;>500;OK;OK;20\n"
                                                                              "03.09.2024;09:20;2;OK;;1,5;OK;OK;20\n"
                                                                              "03.09.2024;09:25;3;OK;abc;;OK;OK;20\n"
                                                                              "03.09.2024;09:30;40;OK;0,1;;OK;OK;20\n"));
    const qint64 before = measured(101);

    dialogs.answerPath(file);
    TfrmMessImport::setModalRunner([](TfrmMessImport& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Messwerte importieren"));
        EXPECT_TRUE(d.lbDatei->text().contains(QStringLiteral("secutest.csv")));
        EXPECT_TRUE(d.chkUeberschrift->isChecked());
        EXPECT_FALSE(d.chkAnlegen->isChecked());
        EXPECT_FALSE(d.chkErsetzen->isChecked());
        EXPECT_TRUE(d.lbNichtZugeordnet->text().contains(QStringLiteral("Spalte I: „Temperatur“")));
        EXPECT_EQ(d.gridVorschau->rowCount(), 4);
        using C = TfrmMessImport;
        EXPECT_EQ(d.gridVorschau->item(0, C::ColPruefling)->text(), QStringLiteral("21 bandsäge"));
        EXPECT_EQ(d.gridVorschau->item(0, C::ColWert0 + 1)->text(), QStringLiteral(">500"));
        EXPECT_EQ(d.gridVorschau->item(0, C::ColBewertung)->text(), QStringLiteral("bestanden"));
        // the coffee machine (class II) fails its 2 MOhm where the instrument passed it
        EXPECT_EQ(d.gridVorschau->item(1, C::ColBewertung)->text(), QStringLiteral("nicht bestanden"));
        EXPECT_EQ(d.gridVorschau->item(1, C::ColGeraet)->text(), QStringLiteral("bestanden"));
        EXPECT_EQ(d.gridVorschau->item(1, C::ColStatus)->text(), QStringLiteral("Prüfgerät urteilt anders"));
        EXPECT_NE(d.gridVorschau->item(1, C::ColZeile)->background(), d.gridVorschau->item(0, C::ColZeile)->background()) << "marked";
        EXPECT_EQ(d.gridFehler->rowCount(), 2);
        EXPECT_EQ(d.gridFehler->item(0, 0)->text(), QStringLiteral("4"));
        EXPECT_EQ(d.gridFehler->item(0, 1)->text(), QStringLiteral("Spalte E (Schutzleiterwiderstand)"));
        EXPECT_EQ(d.gridFehler->item(1, 0)->text(), QStringLiteral("5"));
        EXPECT_EQ(d.lbErgebnis->text(), QStringLiteral("2 Messungen werden importiert. 2 Zeilen haben Fehler und werden nicht importiert. "
                                                       "Bei 1 Messung urteilt das Prüfgerät anders."));
        // "Unbekannte Prüflinge anlegen" takes item 40 in
        d.chkAnlegen->setChecked(true);
        EXPECT_EQ(d.plan().toWrite(), 3);
        EXPECT_EQ(d.gridVorschau->item(3, C::ColPruefling)->text(), QStringLiteral("neu: 40 "));
        d.chkAnlegen->setChecked(false);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(importMesswerte(w, 101, QStringLiteral("Herbst 2024")), 0);
    EXPECT_EQ(measured(101), before) << "cancelled: nothing written";

    dialogs.answerPath(file);
    TfrmMessImport::setModalRunner([](TfrmMessImport& d) {
        EXPECT_TRUE(d.btnImportieren->isEnabled());
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(importMesswerte(w, 101, QStringLiteral("Herbst 2024")), 2);
    EXPECT_EQ(measured(101), before + 2);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("2 Messungen wurden importiert."));
}

TEST_F(MessImportWindowTest, AProfileKeepsTheAssignmentByName)
{
    storeSelection(1, 10, 101);
    TfrmMain* w = create();
    // no headings: the assignment is the user's
    const QString file = writeFile(QStringLiteral("benning.csv"), QByteArray("OV-1003;120;i.O.\nOV-1004;90;i.O.\n"));
    dialogs.answerPath(file);
    TfrmMessImport::setModalRunner([this](TfrmMessImport& d) {
        EXPECT_FALSE(d.chkUeberschrift->isChecked());
        EXPECT_FALSE(d.lbNichtZugeordnet->isVisible());
        EXPECT_EQ(d.plan().toWrite(), 0);
        d.cbSpalte[size_t(exporter::MessField::Pruefling)]->setCurrentIndex(1);
        d.cbSpalte[size_t(exporter::MessField::Schutzleiter)]->setCurrentIndex(2);
        d.cbEinheit[0]->setCurrentIndex(d.cbEinheit[0]->findText(QStringLiteral("mOhm")));
        d.cbSpalte[size_t(exporter::MessField::Sicht)]->setCurrentIndex(3);
        d.cbZuordnung->setCurrentIndex(d.cbZuordnung->findData(int(exporter::MessMatch::Code)));
        EXPECT_EQ(d.plan().toWrite(), 2);
        EXPECT_EQ(d.gridVorschau->item(0, TfrmMessImport::ColWert0)->text(), QStringLiteral("0,12"));

        // without a name: asked for one
        d.cbProfil->setEditText(QString());
        d.btnProfilSichern->click();
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Bitte einen Namen für das Profil eingeben (etwa das Prüfgerät)."));
        d.cbProfil->setEditText(QStringLiteral("Benning ST 755"));
        d.btnProfilSichern->click();
        EXPECT_EQ(exporter::messProfileNames(dm->Settings()), QStringList{QStringLiteral("Benning ST 755")});

        // changed, then the profile chosen again
        d.cbSpalte[size_t(exporter::MessField::Schutzleiter)]->setCurrentIndex(0);
        d.cbZuordnung->setCurrentIndex(0);
        EXPECT_EQ(d.plan().toWrite(), 0);
        d.cbProfil->setCurrentIndex(0);
        emit d.cbProfil->activated(0);
        EXPECT_EQ(d.mapping().match, exporter::MessMatch::Code);
        EXPECT_EQ(d.cbEinheit[0]->currentText(), QStringLiteral("mOhm"));
        EXPECT_EQ(d.plan().toWrite(), 2);
        return int(QDialog::Rejected);
    });
    importMesswerte(w, 101, QStringLiteral("Herbst 2024"));
}

TEST_F(MessImportWindowTest, AbbrechenWhileReadingAndAnEngineRefusalWriteNothing)
{
    storeSelection(1, 10, 101);
    // the engine itself refuses every new row
    execSql(path, {QStringLiteral("CREATE TRIGGER LEEREN FOR PRUEFSCHRITTE BEFORE INSERT AS BEGIN NEW.PRUEFDATUM = NULL; END")});
    TfrmMain* w = create();
    const QString file = writeFile(QStringLiteral("secutest.csv"), QByteArray("Datum;Uhrzeit;Nr.;Sicht;RPE [Ohm];Ergebnis\n"
                                                                              "03.09.2024;09:15;21;OK;0,12;OK\n"));
    const qint64 before = measured(101);

    // stopped while the file is read: no window, no message
    dialogs.answerPath(file);
    dialogs.cancelProgressAt(1);
    TfrmMessImport::setModalRunner([](TfrmMessImport&) {
        ADD_FAILURE() << "no preview after Abbrechen";
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(importMesswerte(w, 101, QStringLiteral("Herbst 2024")), 0);
    ASSERT_EQ(dialogs.count(QStringLiteral("progress")), 1);
    EXPECT_EQ(dialogs.shown().back().text, QStringLiteral("„secutest.csv“ wird gelesen..."));
    EXPECT_EQ(dialogs.shown().back().caption, QStringLiteral("Messwerte importieren"));
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // the engine refuses the rows: its text comes after the German sentences
    dialogs.answerPath(file);
    TfrmMessImport::setModalRunner([](TfrmMessImport&) { return int(QDialog::Accepted); });
    EXPECT_EQ(importMesswerte(w, 101, QStringLiteral("Herbst 2024")), 0);
    const QStringList lines = dialogs.messages().last().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << dialogs.messages().last().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Die Messwerte wurden nicht importiert; es wurde nichts gespeichert."));
    EXPECT_EQ(lines[1], QStringLiteral("Das Feld „Prüfdatum“ darf nicht leer sein."));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("PRUEFDATUM"))) << "the engine's own text follows";
    EXPECT_EQ(measured(101), before);
}

} // namespace
