#pragma once
// Our report engine: runs a report of a layout over the named data connections and
// writes its pages into a page stream, which the preview, the printer and the PDF output
// all replay. Nothing here needs widgets.
#include "report/engine/reportlayout.h"

#include <QFont>
#include <QPageLayout>
#include <QPicture>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPdfWriter;
class QDateTime;
class ReportConnections;

namespace report {

// The generated pages, each recorded at the picture's own resolution.
struct PageStream {
    std::vector<QPicture> pages;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF paperSize{210, 297}; // portrait, mm
    // The document's title and author, as the PDF names them.
    QString title;
    QString author;

    int count() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }
    void clear() { pages.clear(); }
    // Page size in millimetres as it lies on the paper.
    QSizeF pageSizeMM() const;
    QPageLayout pageLayout() const;
};

class ReportEngine {
public:
    // Loads a layout file; ReportError when it is missing or broken.
    void loadFromFile(const QString& path);
    void setLayout(Layout layout);
    const Layout& layout() const { return m_layout; }
    bool isLoaded() const { return !m_layout.reports.empty(); }

    // Makes the report current; false (and nothing changes) for an unknown name.
    bool selectReport(const QString& name);
    QString currentReport() const { return m_current; }
    // Portrait or landscape for the next generations; the report's own until set.
    void setOrientation(QPageLayout::Orientation o) { m_orientation = o; }
    std::optional<QPageLayout::Orientation> orientation() const { return m_orientation; }

    void setConnections(const ReportConnections* c) { m_connections = c; }

    // Runs the current report into `out` (emptied first). ReportError for a layout that
    // names an unknown connection or field; an aborted run leaves `out` empty.
    void generate(PageStream& out);
    // Loads part `part` (0, 1, …) of the report's rows into the detail's data set and
    // returns true, or returns false when there are no more parts. Parts keep the rows in
    // memory few at a time; a part may hold no row.
    using RowParts = std::function<bool(int part)>;
    // Runs the current report straight into a PDF file, drawing each page onto the writer
    // as it is laid out and keeping nothing per page (for long runs without a window);
    // with `parts`, the rows are read part by part, twice. Errors as generate() and
    // savePdf(); an aborted run leaves no file.
    void generatePdf(const QString& path, const RowParts& parts = {});
    // Stops a running generation (from a progress callback).
    void abort() { m_abort = true; }
    bool aborted() const { return m_abort; }

    // Signals of a run: start, each page begun (1-based), end.
    std::function<void()> onStart;
    std::function<void(int page)> onPage;
    std::function<void()> onEnd;

    // "Generiere Seite %p" for a page number.
    static QString progressText(int page);
    static QString documentTitle() { return QStringLiteral("Auswertung"); }

private:
    const Report& currentLayout() const;

    Layout m_layout;
    QString m_current;
    std::optional<QPageLayout::Orientation> m_orientation;
    const ReportConnections* m_connections = nullptr;
    bool m_abort = false;
};

// The lines of `text` in `font` that fit `widthMM` millimetres, broken at word boundaries
// (inside a word only when it is longer than a line); a line break in the text starts a
// new line, blanks at the end of a line are dropped. At most maxLines lines; when text is
// left over, the last one takes the rest and ends with an ellipsis. Measured the same on
// every device, so the screen, the printer and the PDF break alike. No lines for no text.
QStringList wrapText(const QString& text, const QFont& font, double widthMM, int maxLines);
// The height of one line of `font` in millimetres, measured as wrapText() measures.
double lineHeightMM(const QFont& font);
// The width of `text` in `font` in millimetres, measured as wrapText() measures.
double textWidthMM(const QString& text, const QFont& font);
// A font whose ligatures are off: "ff" in the PDF stays two letters, so the text is found
// and copied as it is spelt.
QFont withoutLigatures(QFont font);

// Draws page `index` at the painter's origin, in the units of the painter's device.
void renderPage(QPainter& painter, const PageStream& stream, int index);
// Renders pages first..last (1-based, clamped) `copies` times onto a paged device that
// is already set to the stream's page layout; false when the device refuses to paint.
bool renderPages(QPagedPaintDevice& device, const PageStream& stream, int first, int last, int copies,
                 const std::function<bool()>& stop = {});
// A PDF file that could not be written (as against a report that could not be run).
class PdfFileError : public ReportError {
public:
    using ReportError::ReportError;
};

// Writes the stream as a PDF document. The file appears complete or not at all: a
// folder that does not exist or cannot be written gives a ReportError and leaves
// nothing under `path`.
void savePdf(const PageStream& stream, const QString& path);
// What every report PDF is written as: PDF/A-1b (fonts embedded, XMP metadata, output
// intent) with its title, the author and the program with its version as creator.
struct PdfInfo {
    QString title;
    QString author;
};
// Writes a PDF whose pages `draw` paints onto the writer set to `layout` (false: the
// pages could not be drawn), with the same file rules as savePdf(). `draw` stops as soon
// as `writeFailed` says the file cannot take more (a full disk): nothing after that counts.
void writePdf(const QString& path, const QPageLayout& layout, const PdfInfo& info,
              const std::function<bool(QPdfWriter& writer, const std::function<bool()>& writeFailed)>& draw);
// The PDF's XMP packet: PDF/A-1 part and conformance, title, author, creator, producer
// and the creation time (which the writer's document information repeats).
QByteArray pdfXmp(const PdfInfo& info, const QString& creator, const QString& producer, const QDateTime& created);

// The layout file "ohmvista.rav": beside the executable, else in the installed data
// folder (<prefix>/share/ohmvista). Returns the path beside the executable when neither
// exists, so the error names where it was looked for.
QString findLayoutFile();
// Tests point the lookup at a file of their own; empty restores the lookup.
void setLayoutFileOverride(const QString& path);

} // namespace report
