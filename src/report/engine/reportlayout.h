#pragma once
// The report layout file: our own XML, one file with several named reports. Each report
// has a page size and orientation and up to five bands: page header and page footer on
// every page, a column header above the rows on every page, group headers where a field's
// value changes, a detail band per row of a named data connection and a band printed
// instead of the rows when there are none.
// Positions and sizes are in millimetres from the band's top left corner.
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace ds {
class Field;
}

namespace report {

// A failure of the engine; the text is for the user.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A piece of a text template: literal text, a field of a connection, the page number or
// page count, or (in a group header) the number of rows of the group.
struct Segment {
    enum Kind { Literal, FieldRef, PageNumber, PageCount, GroupCount };
    Kind kind = Literal;
    QString text;       // literal text
    QString connection; // empty: the band's connection
    QString field;
    mutable const ds::Field* resolved = nullptr; // set for each generation
};

struct Item {
    enum Kind { Text, Line, Box, Image };
    Kind kind = Text;
    int sourceLine = 0;
    QRectF rect;   // text, box, image
    QLineF line;   // line
    std::vector<Segment> segments;
    // Text look; a size of 0 and an empty family take the report's.
    QString family;
    double size = 0;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    // Detail only: a wrapped text that keeps every line; its box grows, what lies below it
    // moves down, and a band that then no longer fits continues on the next page.
    bool grow = false;
    // An address block: one value per line, empty lines dropped, each line cut alone.
    bool lines = false;
    QColor color = Qt::black;
    // Lines and box borders (0: none), box fill (invalid: none).
    double penWidth = 0.25;
    QColor fill;
    QImage image;
    // Printed only when the field is (not) empty.
    Segment condition;
    bool hasCondition = false;
    bool conditionNegated = false;
};

struct Band {
    bool present = false;
    double height = 0;
    QString connection;
    bool newPagePerRow = false;
    // A group header: printed before the first row of each run of rows with the same
    // value of this field of the detail's connection; `repeat` prints it again at the top
    // of a page that continues the group.
    QString groupField;
    bool repeat = false;
    std::vector<Item> items;
    // Detail only: parts of the band kept on one page (a table, a signature): a page break
    // goes above such a part, not through it, unless the part alone is taller than a page.
    // Top and bottom in the band, as laid out.
    struct Block {
        double top = 0;
        double bottom = 0;
    };
    std::vector<Block> blocks;
};

struct Report {
    QString name;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF paperSize{210, 297}; // portrait, mm
    QMarginsF margins{15, 12, 15, 12};
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9;
    // The PDF's title and author, filled from the first row ("Prüfprotokolle {PRUEFUNG_BEZEICHNUNG}").
    std::vector<Segment> title, author;
    int sourceLine = 0;
    Band pageHeader, pageFooter, columnHeader, detail, noData;
    std::vector<Band> groupHeaders; // outermost first
};

// Why the report's rows find no room on a page in this orientation (page header and
// footer, column titles and the repeated group headers leave too little, or the detail
// band is taller than what is left), in German; empty when they do.
QString roomProblem(const Report& r, QPageLayout::Orientation orientation);

struct Layout {
    QString fileName;
    std::vector<Report> reports;
    const Report* find(const QString& name) const;
};

// Reads a layout file. A missing file gives an error naming its full path; a file that
// is not a valid layout gives one naming the file and the line.
Layout loadLayout(const QString& path);
// The same from text (fileName only names it in errors; images are looked up beside it).
Layout parseLayout(const QByteArray& text, const QString& fileName);

} // namespace report
