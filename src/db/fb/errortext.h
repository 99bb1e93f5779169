#pragma once
// German sentences for the database failures a user meets. The engine's own text stays
// (it names the file or the constraint); the German sentence goes first.
#include "fbapi.h"

#include <QString>
#include <functional>

namespace fb {

enum class Cause {
    Other,
    RequiredEmpty,   // NOT NULL column left empty
    NumberTooLarge,  // numeric overflow
    TextTooLong,     // string right truncation
    DiskFull,
    NoFileAccess,    // the operating system refuses the file (or its folder)
    NotADatabase,    // not a Firebird database, or damaged
    InUse,           // another program holds the file or the record
    NoRights,        // the database user lacks a privilege
    LoginFailed,
    FileMissing,
    DuplicateKey,    // a record with that key is stored already
    ReferenceGone,   // the record this one belongs to is not there (any more)
    StillReferenced, // other records belong to this one
};

struct Diagnosis {
    Cause cause = Cause::Other;
    QString table;  // RequiredEmpty: the table and column the engine named
    QString column;
};

Diagnosis diagnose(const Error& e);

// Caption of a column for the user ("Prüfdatum" for PRUEFSCHRITTE.PRUEFDATUM); empty when unknown.
using CaptionLookup = std::function<QString(const QString& table, const QString& column)>;

// The German sentence for the cause, empty for causes without one.
QString germanSentence(const Error& e, const CaptionLookup& caption = {});
// The German sentence, a line break and the engine's own text; the engine's text alone
// when there is no sentence.
QString userText(const Error& e, const CaptionLookup& caption = {});

} // namespace fb
