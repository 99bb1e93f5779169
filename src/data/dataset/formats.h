#pragma once
// Display and edit formats of fields, rendered with the German locale (decimal comma,
// grouping dot) whatever the machine's locale is.
#include "db/fb/decimal.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace ds {

// Number patterns: "#,##0.00", "0.00", "#,##0.0", "0.0000", "0.0%" ... ('.' marks the
// decimal places, ',' asks for grouping, a trailing '%' is printed as is). Rounds half away
// from zero. An empty pattern gives the plain number without trailing zeros.
QString formatDecimal(const fb::Decimal& v, const QString& pattern);
QString formatDouble(double v, const QString& pattern);
// Date patterns: d dd m mm yy yyyy h hh H HH n nn s ss z zzz AMPM ("mm" right after an hour
// means minutes). With AMPM the hour is on the 12-hour clock.
QString formatDateTime(const QDateTime& v, const QString& pattern);
// "%8.2f" with a decimal comma.
QString formatFixed(double v, int width, int decimals);

// German input: "1.234,5", "0,3", also "0.3". Dots in the grouping positions of a German
// number ("1.000", "6.700", "1.234.567") group thousands; a lone dot elsewhere ("0.35",
// "12.5") is the decimal point. nullopt when it is no number. parseDecimal rounds places
// beyond `scale` and tells so through `rounded`.
std::optional<fb::Decimal> parseDecimal(const QString& text, int scale, bool* rounded = nullptr);
std::optional<double> parseDouble(const QString& text);
// Whole numbers only: "6,7" or "6.5" are no whole numbers (nullopt); "6,0" is 6.
std::optional<qint64> parseInteger(const QString& text);
// "15.03.2024", "15.03.24", "15.03.2024 10:30", "15.03.2024 10:30:15", ISO "2024-03-15".
std::optional<QDateTime> parseDateTime(const QString& text);

} // namespace ds
