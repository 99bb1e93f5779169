#pragma once
// CSV as German spreadsheets read it: fields separated by semicolons, quoted when they
// hold a separator, a quote or a line break, lines ended by CR LF, UTF-8 with a byte
// order mark so umlauts open correctly. Numbers and dates are formatted by the caller.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace csv {

// One field as it goes into the file.
QString quoted(const QString& field);
// The whole document, byte order mark first.
QByteArray document(const std::vector<QStringList>& rows);
// Writes the document; the file appears complete or not at all. False with a German
// reason in `error` when it cannot be written.
bool save(const QString& path, const std::vector<QStringList>& rows, QString* error);
// Reads a document written by `document` back into its fields (for checks and imports).
std::vector<QStringList> parse(const QByteArray& data);

} // namespace csv
