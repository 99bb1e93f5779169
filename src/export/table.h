#pragma once
// A table to hand to a spreadsheet: a header row and typed cells, so a CSV file writes them
// as German text and a workbook keeps numbers as numbers and dates as dates.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace exporter {

struct Cell {
    enum Kind { Empty, Text, Integer, Decimal, Date };
    Kind kind = Empty;
    QString text;
    double number = 0;
    qint64 whole = 0; // Integer: the value itself; a double holds only 15 digits for sure
    int places = 0; // Decimal: the places shown (the value itself is kept whole)
    QDate date;

    static Cell of(const QString& s)
    {
        Cell c;
        if (!s.isEmpty()) {
            c.kind = Text;
            c.text = s;
        }
        return c;
    }
    static Cell integer(qint64 v)
    {
        Cell c;
        c.kind = Integer;
        c.whole = v;
        c.number = double(v);
        return c;
    }
    static Cell decimal(double v, int shownPlaces)
    {
        Cell c;
        c.kind = Decimal;
        c.number = v;
        c.places = shownPlaces;
        return c;
    }
    static Cell dateOf(const QDate& d)
    {
        Cell c;
        if (d.isValid()) {
            c.kind = Date;
            c.date = d;
        }
        return c;
    }
};

struct Table {
    QStringList headers;
    // Column widths in characters, as a spreadsheet counts them; missing ones are guessed.
    std::vector<int> widths;
    std::vector<std::vector<Cell>> rows;
};

} // namespace exporter
