#pragma once
// Reading the cells of a list the imports take in: text, numbers with a decimal comma or
// point, and the checks every text gets before it goes into the database.
#include <QChar>
#include <QString>
#include <QVariant>
#include <optional>

namespace exporter {

// A cell as text: whole numbers without places, other numbers German, dates dd.MM.yyyy.
QString cellText(const QVariant& v);
// A decimal number from a cell: a spreadsheet number, or text with a decimal comma or point.
std::optional<double> cellNumber(const QVariant& v);
// The first control character (NUL, ESC, a line break ...) in a text, if any.
std::optional<QChar> controlCharacter(const QString& s);
// The text with control characters shown as their symbols and cut to 60 characters ("…"
// at the end), for messages.
QString visible(const QString& s);
// The database's character set is ISO8859_1: one byte per character.
bool storableInLatin1(const QString& s);

} // namespace exporter
