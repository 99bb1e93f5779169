// What the user reads when the database refuses: a German sentence first, then the
// database's own text.
#include "data/pruef_fixture.h"
#include "db/fb/errortext.h"

#include <cerrno>

using ds::State;

namespace {

class ErrorText : public PruefTest {};

QString firstLine(const QString& s)
{
    return s.section(QLatin1Char('\n'), 0, 0);
}

TEST_F(ErrorText, RefusalsOfTheDatabaseGetAGermanSentenceAndKeepTheEngineText)
{
    struct Case {
        const char* name;
        const char* sql;
        QString sentence;
        const char* engineText; // part of the engine's text that must follow
    };
    const Case cases[] = {
        {"required field, caption of the column", "UPDATE PRUEFLINGE SET PRUEFINTERVAL = NULL WHERE ID = 1002",
         QStringLiteral("Das Feld „Prüfintervall“ darf nicht leer sein."), "validation error for column"},
        {"required date", "UPDATE PRUEFUNGEN SET DATUM = NULL WHERE ID = 102",
         QStringLiteral("Das Feld „Datum“ darf nicht leer sein."), "validation error for column"},
        {"number too large for an integer column", "UPDATE PRUEFLINGE SET PRUEFINTERVAL = 2147483648 WHERE ID = 1002",
         QStringLiteral("Eine Zahl ist zu groß für ihr Feld in der Datenbank."), "numeric"},
        {"text too long", "UPDATE PRUEFLINGE SET ORT = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' WHERE ID = 1002",
         QStringLiteral("Ein Text ist zu lang für sein Feld in der Datenbank."), "string right truncation"},
        // what two inspectors meet when they save the same new record, or one deletes what the other measures
        {"a key stored already", "INSERT INTO KUNDEN (ID, NAME) SELECT FIRST 1 ID, NAME FROM KUNDEN",
         QStringLiteral("Diesen Datensatz gibt es schon, wohl gerade von einem anderen Benutzer gespeichert (bei einer "
                        "Messung: für denselben Prüfling in derselben Prüfung). Ihre Eingaben sind noch da; laden Sie "
                        "die Daten mit „Aktualisieren“ (F5) neu, um den aktuellen Stand zu sehen."),
         "violation of PRIMARY or UNIQUE KEY"},
        {"the item of a measurement is gone",
         "INSERT INTO PRUEFSCHRITTE (PRUEFLINGE_ID, PRUEFUNGEN_ID, PRUEFDATUM) SELECT FIRST 1 -1, ID, CURRENT_TIMESTAMP FROM PRUEFUNGEN",
         QStringLiteral("Der Datensatz, zu dem dieser gehört (bei einer Messung der Prüfling oder die Prüfung), ist "
                        "nicht mehr vorhanden, wohl inzwischen von einem anderen Benutzer gelöscht. Ihre Eingaben "
                        "sind noch da; laden Sie die Daten mit „Aktualisieren“ (F5) neu."),
         "FOREIGN KEY"},
    };
    for (const Case& c : cases) {
        try {
            exec(QString::fromUtf8(c.sql));
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const fb::Error& e) {
            const QString text = ds::errorText(e);
            EXPECT_EQ(firstLine(text), c.sentence) << c.name;
            EXPECT_TRUE(text.endsWith(e.text())) << c.name;
            EXPECT_TRUE(e.text().contains(QLatin1String(c.engineText))) << c.name << ": " << e.text().toStdString();
        }
        dm->Transaction.rollback();
        dm->Transaction.start();
    }
}

TEST_F(ErrorText, ARefusedPostNamesTheFieldsCaptionNotTheColumn)
{
    gotoItem(1002);
    ds::DataSet& s = *dm->dsetPruefschritte;
    s.insert();
    mess("PRUEFDATUM").clear();
    EXPECT_THROW(s.post(), ds::Abort);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString shown = dialogs.messages().front();
    EXPECT_EQ(firstLine(shown), QStringLiteral("Das Feld „Prüfdatum“ darf nicht leer sein."));
    EXPECT_TRUE(shown.contains(QLatin1String("\"PRUEFSCHRITTE\".\"PRUEFDATUM\""))) << shown.toStdString();
    // the input stays for the user to mend
    EXPECT_EQ(s.state(), State::Insert);
    s.cancel();
}

TEST(ErrorCauses, CausesTheEngineReportsGetTheirGermanSentence)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<qint64> codes;
        int osError;
        QString sentence; // empty: no sentence, the engine's text alone
    };
    const QString diskFull = QStringLiteral("Der Datenträger ist voll. Bitte schaffen Sie Platz und versuchen Sie es erneut.");
    const QString noAccess = QStringLiteral("Für die Datenbankdatei oder ihren Ordner fehlt die Berechtigung zum Lesen und Schreiben.");
    const QString notDb = QStringLiteral("Die Datei ist keine Firebird-Datenbank oder sie ist beschädigt.");
    const QString inUse = QStringLiteral("Die Datenbank wird gerade von einem anderen Programm benutzt.");
    const Case cases[] = {
        {"disk full on write", "I/O error during \"write\" operation for file \"/x/a.fdb\"\n-Error while trying to write to file\n-No space left on device",
         {335544344, 335544737}, ENOSPC, diskFull},
        {"disk full, only the text tells", "I/O error during \"write\" operation\n-No space left on device", {335544344}, 0, diskFull},
        {"file not readable", "I/O error during \"open\" operation for file \"/x/a.fdb\"\n-Error while trying to open file\n-Permission denied",
         {335544344, 335544734}, EACCES, noAccess},
        {"read-only file", "no permission for read-write access to database /x/a.fdb", {335544352}, 0, noAccess},
        {"not a database", "file /x/a.fdb is not a valid database", {335544323}, 0, notDb},
        {"damaged", "database file appears corrupt ()\n-wrong page type", {335544335}, 0, notDb},
        {"cut short (a copy that broke off)", "I/O error during \"read\" operation for file \"/x/a.fdb\"\n-File size is less than expected",
         {335544344}, 0, notDb},
        {"newer on-disk structure", "unsupported on-disk structure for file /x/a.fdb; found 13.0, but 12.0 supports 12.0",
         {335544379}, 0, notDb},
        {"held by another program", "I/O error during \"lock\" operation for file \"/x/a.fdb\"\n-Database already opened with engine instance, incompatible with current",
         {335544344, 335545107}, 0, inUse},
        {"record changed or locked by another user", "deadlock\n-update conflicts with concurrent update", {335544336, 335544451}, 0,
         QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder ist von ihm gesperrt. "
                        "Ihre Eingaben sind noch da; laden Sie die Daten neu, um den aktuellen Stand zu sehen.")},
        {"user without rights", "no permission for UPDATE access to TABLE KUNDEN", {335544352}, 0,
         QStringLiteral("Der Datenbankbenutzer hat keine Berechtigung für diesen Vorgang.")},
        {"missing file", "I/O error during \"open\" operation for file \"/x/a.fdb\"\n-No such file or directory",
         {335544344, 335544734}, ENOENT, QStringLiteral("Die Datei existiert nicht.")},
        {"primary key", "violation of PRIMARY or UNIQUE KEY constraint \"PK\" on table \"KUNDEN\"", {335544665}, 0,
         QStringLiteral("Diesen Datensatz gibt es schon, wohl gerade von einem anderen Benutzer gespeichert (bei einer "
                        "Messung: für denselben Prüfling in derselben Prüfung). Ihre Eingaben sind noch da; laden Sie "
                        "die Daten mit „Aktualisieren“ (F5) neu, um den aktuellen Stand zu sehen.")},
        {"foreign key still used", "violation of FOREIGN KEY constraint \"FK\" on table \"OBJEKTE\"\n-Foreign key references "
         "are present for the record", {335544466}, 0,
         QStringLiteral("Zu diesem Datensatz gehören noch andere Daten; er kann so nicht geändert oder gelöscht werden.")},
    };
    for (const Case& c : cases) {
        fb::Error e(c.text, c.codes);
        e.setOsError(c.osError);
        EXPECT_EQ(fb::germanSentence(e), c.sentence) << c.name;
        EXPECT_EQ(fb::userText(e), c.sentence.isEmpty() ? c.text : c.sentence + QLatin1Char('\n') + c.text) << c.name;
    }
}

} // namespace
