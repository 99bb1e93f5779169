#pragma once
// CSV as German spreadsheet programs open it without an import dialog: semicolons between
// the fields, decimal comma, dates as dd.mm.yyyy, UTF-8 with a byte order mark so umlauts
// survive, lines ending in CR LF.
#include "export/table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace exporter {

// A file that could not be written; the text is German and names the file.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

class CsvWriter {
public:
    // One line of texts (a header, or cells that are all text).
    void addRow(const QStringList& texts);
    // One line of typed cells.
    void addRow(const std::vector<Cell>& cells);
    // The header line, then every row.
    void addTable(const Table& table);
    // The whole document: byte order mark, then the lines.
    QByteArray data() const;
    // Writes the document; it appears complete or not at all. ExportError on failure.
    void save(const QString& path) const;

    // A field quoted where it has to be (semicolon, quote or line break inside).
    static QString quoted(const QString& text);
    // A text that a spreadsheet would take for a formula (=, +, -, @ at the start) gets a
    // leading apostrophe, so opening the file runs nothing; the import takes it off again.
    static QString guardedText(const QString& text);
    // The field of a cell: decimal comma without grouping, dd.mm.yyyy, texts guarded.
    static QString cellField(const Cell& cell);
    // A decimal with the decimal comma, trailing zeros of the fraction dropped.
    static QString number(double v, int maxPlaces = 4);
    static QString date(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

private:
    QString m_text;
};

// Writes bytes to path through a temporary file; ExportError with a German text on failure.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace exporter
