#include "errortext.h"
#include "servererrors.h"

#include <QRegularExpression>
#include <cerrno>

namespace fb {

namespace {

// gds codes of ibase.h; kept here so this file needs no Firebird header
constexpr qint64 kArithExcept = 335544321;
constexpr qint64 kBadDbFormat = 335544323;
constexpr qint64 kDbCorrupt = 335544335;
constexpr qint64 kDeadlock = 335544336;
constexpr qint64 kIoError = 335544344;
constexpr qint64 kLockConflict = 335544345;
constexpr qint64 kNotValid = 335544347;
constexpr qint64 kNoDup = 335544349;
constexpr qint64 kForeignKey = 335544466;
constexpr qint64 kUniqueKeyViolation = 335544665;
constexpr qint64 kNoPriv = 335544352;
constexpr qint64 kWrongOds = 335544379;
constexpr qint64 kBadPage = 335544405;
constexpr qint64 kUpdateConflict = 335544451;
constexpr qint64 kLogin = 335544472;
constexpr qint64 kBadChecksum = 335544649;
constexpr qint64 kReadOnlyDatabase = 335544765;
constexpr qint64 kIntegerOverflow = 335544779;
constexpr qint64 kStringTruncation = 335544914;
constexpr qint64 kNumericOutOfRange = 335544916;
constexpr qint64 kAlreadyOpened = 335545107;

bool textHas(const Error& e, const char* s)
{
    return e.text().contains(QLatin1String(s), Qt::CaseInsensitive);
}

} // namespace

Diagnosis diagnose(const Error& e)
{
    Diagnosis d;
    const int os = e.osError();
    if (os == ENOSPC || os == EDQUOT || textHas(e, "No space left on device") || textHas(e, "Disk quota exceeded")) {
        d.cause = Cause::DiskFull;
    } else if (e.hasCode(kAlreadyOpened) || e.hasCode(kLockConflict) || e.hasCode(kDeadlock) || e.hasCode(kUpdateConflict)
               || (e.hasCode(kIoError) && (os == EAGAIN || os == EWOULDBLOCK || textHas(e, "\"lock\" operation")))) {
        d.cause = Cause::InUse;
    } else if (e.hasCode(kReadOnlyDatabase) || (e.hasCode(kNoPriv) && textHas(e, "read-write access to database"))
               || (e.hasCode(kIoError) && (os == EACCES || os == EPERM || os == EROFS))) {
        d.cause = Cause::NoFileAccess;
    } else if (e.hasCode(kIoError) && (os == ENOENT || os == ENOTDIR)) {
        d.cause = Cause::FileMissing;
    } else if (e.hasCode(kBadDbFormat) || e.hasCode(kDbCorrupt) || e.hasCode(kWrongOds) || e.hasCode(kBadPage)
               || e.hasCode(kBadChecksum) || (e.hasCode(kIoError) && textHas(e, "File size is less than expected"))) {
        // a file cut short (a copy that broke off) is a damaged database, too
        d.cause = Cause::NotADatabase;
    } else if (e.hasCode(kNoPriv)) {
        d.cause = Cause::NoRights;
    } else if (e.hasCode(kLogin)) {
        d.cause = Cause::LoginFailed;
    } else if (e.hasCode(kUniqueKeyViolation) || e.hasCode(kNoDup)) {
        d.cause = Cause::DuplicateKey;
    } else if (e.hasCode(kForeignKey)) {
        d.cause = textHas(e, "references are present") ? Cause::StillReferenced : Cause::ReferenceGone;
    } else if (e.hasCode(kNotValid)) {
        // validation error for column "KUNDEN"."NAME", value "*** null ***"
        static const QRegularExpression re(
            QStringLiteral(R"re(validation error for column (?:"([^"]+)"\.)?"([^"]+)", value "\*\*\* null \*\*\*")re"));
        const QRegularExpressionMatch m = re.match(e.text());
        if (m.hasMatch()) {
            d.cause = Cause::RequiredEmpty;
            d.table = m.captured(1);
            d.column = m.captured(2);
        }
    } else if (e.hasCode(kStringTruncation)) {
        d.cause = Cause::TextTooLong;
    } else if (e.hasCode(kNumericOutOfRange) || e.hasCode(kIntegerOverflow) || e.hasCode(kArithExcept)) {
        d.cause = Cause::NumberTooLarge;
    }
    return d;
}

QString germanSentence(const Error& e, const CaptionLookup& caption)
{
    // Another user's change or lock, and a server out of reach, have sentences of their own.
    if (QString s = conflictText(e); !s.isEmpty())
        return s;
    if (QString s = serverFailureText(e); !s.isEmpty())
        return s;
    const Diagnosis d = diagnose(e);
    switch (d.cause) {
    case Cause::Other:
        return QString();
    case Cause::RequiredEmpty: {
        QString name = caption ? caption(d.table, d.column) : QString();
        if (name.isEmpty())
            name = d.column;
        return QStringLiteral("Das Feld „%1“ darf nicht leer sein.").arg(name);
    }
    case Cause::NumberTooLarge:
        return QStringLiteral("Eine Zahl ist zu groß für ihr Feld in der Datenbank.");
    case Cause::TextTooLong:
        return QStringLiteral("Ein Text ist zu lang für sein Feld in der Datenbank.");
    case Cause::DiskFull:
        return QStringLiteral("Der Datenträger ist voll. Bitte schaffen Sie Platz und versuchen Sie es erneut.");
    case Cause::NoFileAccess:
        return QStringLiteral("Für die Datenbankdatei oder ihren Ordner fehlt die Berechtigung zum Lesen und Schreiben.");
    case Cause::NotADatabase:
        return QStringLiteral("Die Datei ist keine Firebird-Datenbank oder sie ist beschädigt.");
    case Cause::InUse:
        return QStringLiteral("Die Datenbank wird gerade von einem anderen Programm benutzt.");
    case Cause::NoRights:
        return QStringLiteral("Der Datenbankbenutzer hat keine Berechtigung für diesen Vorgang.");
    case Cause::LoginFailed:
        return QStringLiteral("Benutzername oder Passwort für die Datenbank sind nicht gültig.");
    case Cause::FileMissing:
        return QStringLiteral("Die Datei existiert nicht.");
    case Cause::DuplicateKey:
        return QStringLiteral("Diesen Datensatz gibt es schon, wohl gerade von einem anderen Benutzer gespeichert (bei einer "
                              "Messung: für denselben Prüfling in derselben Prüfung). Ihre Eingaben sind noch da; laden Sie "
                              "die Daten mit „Aktualisieren“ (F5) neu, um den aktuellen Stand zu sehen.");
    case Cause::ReferenceGone:
        return QStringLiteral("Der Datensatz, zu dem dieser gehört (bei einer Messung der Prüfling oder die Prüfung), ist "
                              "nicht mehr vorhanden, wohl inzwischen von einem anderen Benutzer gelöscht. Ihre Eingaben "
                              "sind noch da; laden Sie die Daten mit „Aktualisieren“ (F5) neu.");
    case Cause::StillReferenced:
        return QStringLiteral("Zu diesem Datensatz gehören noch andere Daten; er kann so nicht geändert oder gelöscht werden.");
    }
    return QString();
}

QString userText(const Error& e, const CaptionLookup& caption)
{
    const QString sentence = germanSentence(e, caption);
    if (sentence.isEmpty())
        return e.text();
    return sentence + QLatin1Char('\n') + e.text();
}

} // namespace fb
