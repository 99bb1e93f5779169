#include "export/csvwriter.h"

#include "app/core/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace exporter {

QString CsvWriter::quoted(const QString& text)
{
    const bool needs = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
                       || text.contains(QLatin1Char('\r'));
    if (!needs)
        return text;
    QString s = text;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString CsvWriter::guardedText(const QString& text)
{
    if (!text.isEmpty()) {
        const QChar c = text.front();
        if (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@'))
            return QLatin1Char('\'') + text;
    }
    return text;
}

QString CsvWriter::number(double v, int maxPlaces)
{
    QString s = QString::number(v, 'f', maxPlaces);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString CsvWriter::cellField(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Empty:
        return QString();
    case Cell::Text:
        return quoted(guardedText(cell.text));
    case Cell::Integer:
        return QString::number(cell.whole);
    case Cell::Decimal:
        return number(cell.number, std::max(cell.places, 4));
    case Cell::Date:
        return date(cell.date);
    }
    return QString();
}

void CsvWriter::addRow(const QStringList& texts)
{
    QStringList fields;
    fields.reserve(texts.size());
    for (const QString& t : texts)
        fields << quoted(guardedText(t));
    m_text += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

void CsvWriter::addRow(const std::vector<Cell>& cells)
{
    QStringList fields;
    fields.reserve(qsizetype(cells.size()));
    for (const Cell& c : cells)
        fields << cellField(c);
    m_text += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

void CsvWriter::addTable(const Table& table)
{
    addRow(table.headers);
    for (const auto& row : table.rows)
        addRow(row);
}

QByteArray CsvWriter::data() const
{
    return QByteArray("\xEF\xBB\xBF") + m_text.toUtf8();
}

void CsvWriter::save(const QString& path) const
{
    saveFileAtomically(path, data());
}

void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    SafeFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit())
        throw ExportError(QStringLiteral("Die Datei „%1“ kann nicht gespeichert werden.\n%2")
                              .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), file.reason()));
}

} // namespace exporter
