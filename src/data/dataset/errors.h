#pragma once
#include <QString>
#include <exception>
#include <stdexcept>

namespace ds {

// Silent abandon of the running operation: caught by whoever started it, never shown.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Abort"; }
};

// A refusal with a German text meant for the user.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The user-facing text of any error raised by the data layer; database errors get a German
// sentence first for the causes a user meets.
QString errorText(const std::exception& e);
// The caption the program shows for a column without a field label ("Prüfintervall" for
// PRUEFINTERVAL); empty when unknown.
QString columnCaption(const QString& column);
// Refuses a delete while input is typed into a record that belongs to the one deleted:
// the user saves or drops it first (message, then Abort).
[[noreturn]] void refuseDeleteWhileEdited();

} // namespace ds
