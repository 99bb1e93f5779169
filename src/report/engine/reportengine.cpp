#include "report/engine/reportengine.h"

#include "data/dataset/dataset.h"
#include "data/reportconnections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <cmath>

#ifndef OHMVISTA_DATA_DIR
#define OHMVISTA_DATA_DIR ""
#endif

namespace report {

QSizeF PageStream::pageSizeMM() const
{
    return orientation == QPageLayout::Portrait ? paperSize : paperSize.transposed();
}

QPageLayout PageStream::pageLayout() const
{
    return QPageLayout(QPageSize(paperSize, QPageSize::Millimeter), orientation, QMarginsF(0, 0, 0, 0));
}

void ReportEngine::loadFromFile(const QString& path)
{
    m_layout = loadLayout(path);
}

void ReportEngine::setLayout(Layout layout)
{
    m_layout = std::move(layout);
}

bool ReportEngine::selectReport(const QString& name)
{
    if (!m_layout.find(name))
        return false;
    m_current = name;
    return true;
}

QString ReportEngine::progressText(int page)
{
    return QStringLiteral("Generiere Seite %p").replace(QLatin1String("%p"), QString::number(page));
}

namespace {

// One run of a report: resolves the field references once, then lays out bands on pages.
class Run {
public:
    Run(const Layout& layout, const Report& r, QPageLayout::Orientation o, const ReportConnections* c)
        : m_layout(layout), m_report(r), m_conns(c)
    {
        m_page = o == QPageLayout::Portrait ? r.paperSize : r.paperSize.transposed();
        if (r.detail.present)
            m_detail = dataSet(r.detail.connection, r.detail.items.empty() ? 0 : r.detail.items.front().sourceLine);
        for (const Band* b : {&r.pageHeader, &r.pageFooter, &r.columnHeader, &r.detail, &r.noData})
            resolve(*b);
        for (const Band& g : r.groupHeaders) {
            resolve(g);
            const int line = g.items.empty() ? 0 : g.items.front().sourceLine;
            const ds::Field* key = m_detail ? m_detail->findField(g.groupField) : nullptr;
            if (!key)
                fail(line, QStringLiteral("Die Datenverbindung „%1“ hat kein Feld „%2“.").arg(r.detail.connection, g.groupField));
            m_groupKeys.push_back(key);
        }
    }

    int rowCount() const { return m_detail && m_detail->isActive() ? m_detail->recordCount() : 0; }

    // Lays out every page; with a painter source it also draws them. Returns the pages.
    template <class PageSink>
    int layOut(PageSink&& sink)
    {
        const Report& r = m_report;
        const double top = r.margins.top();
        const double bottom = m_page.height() - r.margins.bottom() - r.pageFooter.height;
        const int rows = rowCount();
        int page = 0;
        double y = top;
        QPainter* p = nullptr;

        auto startPage = [&] {
            ++page;
            p = sink.begin(page);
            y = top;
            paintBand(p, r.pageHeader, y, page);
            y += r.pageHeader.height;
            if (rows > 0) {
                paintBand(p, r.columnHeader, y, page);
                y += r.columnHeader.height;
            }
        };
        auto endPage = [&] {
            paintBand(p, r.pageFooter, bottom, page);
            sink.end(page);
        };

        // Group headers need the rows' values for the page breaks too, not only for painting.
        const size_t groups = r.groupHeaders.size();
        const bool move = m_painting || groups > 0;
        std::vector<fb::Value> keys(groups);
        std::vector<int> groupNo(groups, -1);
        if (!m_painting)
            m_groupCounts.assign(groups, {});
        auto paintGroup = [&](size_t g) {
            const std::vector<int>& counts = m_groupCounts[g];
            m_groupCount = groupNo[g] >= 0 && size_t(groupNo[g]) < counts.size() ? counts[size_t(groupNo[g])] : 0;
            paintBand(p, r.groupHeaders[g], y, page);
            y += r.groupHeaders[g].height;
        };
        if (move && rows > 0)
            m_detail->first();
        startPage();
        if (rows == 0)
            paintBand(p, r.noData, y, page);
        for (int i = 0; i < rows && !sink.stopped(); ++i) {
            if (i > 0 && move)
                m_detail->next();
            // the outermost group that begins with this row; the ones inside it begin too
            size_t begins = groups;
            for (size_t g = 0; g < groups; ++g) {
                fb::Value v = m_groupKeys[g]->value();
                if (begins == groups && (i == 0 || v != keys[g]))
                    begins = g;
                keys[g] = std::move(v);
                // the first pass counts each group's rows for {count} in its header
                if (g >= begins) {
                    ++groupNo[g];
                    if (!m_painting)
                        m_groupCounts[g].push_back(0);
                }
                if (!m_painting)
                    ++m_groupCounts[g].back();
            }
            double need = r.detail.height;
            for (size_t g = begins; g < groups; ++g)
                need += r.groupHeaders[g].height;
            if (i > 0 && (r.detail.newPagePerRow || y + need > bottom + 1e-6)) {
                endPage();
                startPage();
                // a group going on from the page before shows its header again
                for (size_t g = 0; g < begins; ++g)
                    if (r.groupHeaders[g].repeat)
                        paintGroup(g);
            }
            for (size_t g = begins; g < groups; ++g)
                paintGroup(g);
            paintBand(p, r.detail, y, page);
            y += r.detail.height;
        }
        endPage();
        return page;
    }

    void setPainting(bool on, int pageCount)
    {
        m_painting = on;
        m_pageCount = pageCount;
    }

private:
    [[noreturn]] void fail(int line, const QString& message) const
    {
        throw ReportError(QStringLiteral("Die Berichtsvorlage „%1“ ist fehlerhaft (Zeile %2): %3")
                              .arg(QDir::toNativeSeparators(m_layout.fileName))
                              .arg(line)
                              .arg(message));
    }

    ds::DataSet* dataSet(const QString& name, int line) const
    {
        if (!m_conns || !m_conns->contains(name))
            fail(line, QStringLiteral("Die Datenverbindung „%1“ gibt es nicht.").arg(name));
        return m_conns->get(name);
    }

    void resolveSegment(const Segment& s, const Band& band, int line) const
    {
        if (s.kind != Segment::FieldRef)
            return;
        QString conn = s.connection;
        if (conn.isEmpty())
            conn = band.connection.isEmpty() ? m_report.detail.connection : band.connection;
        if (conn.isEmpty())
            fail(line, QStringLiteral("Zum Feld „%1“ ist keine Datenverbindung angegeben.").arg(s.field));
        ds::DataSet* d = dataSet(conn, line);
        s.resolved = d ? d->findField(s.field) : nullptr;
        if (d && !s.resolved)
            fail(line, QStringLiteral("Die Datenverbindung „%1“ hat kein Feld „%2“.").arg(conn, s.field));
    }

    void resolve(const Band& band) const
    {
        for (const Item& it : band.items) {
            for (const Segment& s : it.segments)
                resolveSegment(s, band, it.sourceLine);
            if (it.hasCondition)
                resolveSegment(it.condition, band, it.sourceLine);
        }
    }

    QString segmentText(const Segment& s, int page) const
    {
        switch (s.kind) {
        case Segment::Literal:
            return s.text;
        case Segment::PageNumber:
            return QString::number(page);
        case Segment::PageCount:
            return QString::number(m_pageCount);
        case Segment::GroupCount:
            return QString::number(m_groupCount);
        case Segment::FieldRef:
            return s.resolved ? s.resolved->displayText() : QString();
        }
        return QString();
    }

    void paintBand(QPainter* p, const Band& band, double y, int page) const
    {
        if (!p || !band.present)
            return;
        const double k = m_scale;
        const QPointF origin(m_report.margins.left() * k, y * k);
        for (const Item& it : band.items) {
            if (it.hasCondition) {
                const bool empty = segmentText(it.condition, page).trimmed().isEmpty();
                if (empty != it.conditionNegated)
                    continue;
            }
            const QRectF rect(origin + it.rect.topLeft() * k, it.rect.size() * k);
            switch (it.kind) {
            case Item::Line: {
                QPen pen(it.color, it.penWidth * k);
                pen.setCapStyle(Qt::FlatCap);
                p->setPen(pen);
                p->drawLine(QLineF(origin + it.line.p1() * k, origin + it.line.p2() * k));
                break;
            }
            case Item::Box: {
                if (it.penWidth > 0) {
                    QPen pen(it.color, it.penWidth * k);
                    pen.setJoinStyle(Qt::MiterJoin);
                    p->setPen(pen);
                } else {
                    p->setPen(Qt::NoPen);
                }
                p->setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush());
                p->drawRect(rect);
                p->setBrush(QBrush());
                break;
            }
            case Item::Image: {
                QSizeF s = QSizeF(it.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                p->drawImage(QRectF(rect.topLeft(), s), it.image);
                break;
            }
            case Item::Text:
                paintText(p, it, rect, page);
                break;
            }
        }
    }

    QFont fontOf(const Item& it) const
    {
        QFont f(it.family.isEmpty() ? m_report.family : it.family);
        f.setPointSizeF(it.size > 0 ? it.size : m_report.size);
        f.setBold(it.bold);
        f.setItalic(it.italic);
        // Metrics that scale linearly, so the screen breaks lines where the paper does.
        f.setHintingPreference(QFont::PreferNoHinting);
        // A spacing that is not zero turns ligatures off, so "Prüfling" is found and copied
        // from the PDF as it is spelt.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
        return f;
    }

    // Long texts never run into their neighbours: one line is cut with an ellipsis, a
    // wrapped text keeps the lines that fit and ends the last one with an ellipsis.
    void paintText(QPainter* p, const Item& it, const QRectF& rect, int page) const
    {
        QString text;
        for (const Segment& s : it.segments)
            text += segmentText(s, page);
        if (text.isEmpty())
            return;
        const QFont font = fontOf(it);
        p->setFont(font);
        p->setPen(it.color);
        const QFontMetricsF fm(font, p->device());
        const double width = rect.width();
        const double lineHeight = fm.lineSpacing();
        const int maxLines = std::max(1, int(std::floor((rect.height() + 0.01) / lineHeight)));
        if (it.lines) {
            // Break long values when the block has room for it, otherwise cut each one.
            QStringList kept, wrapped;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QString t = line.trimmed();
                if (t.isEmpty())
                    continue;
                kept << (fm.horizontalAdvance(t) > width ? fm.elidedText(t, Qt::ElideRight, width) : t);
                wrapped << wrapLines(t, font, p->device(), width, 1000, fm);
            }
            p->drawText(rect, int(it.align) | Qt::TextDontClip, (wrapped.size() <= maxLines ? wrapped : kept).join(QLatin1Char('\n')));
            return;
        }
        if (!it.wrap) {
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (fm.horizontalAdvance(text) > width)
                text = fm.elidedText(text, Qt::ElideRight, width);
            p->drawText(rect, int(it.align) | Qt::TextSingleLine | Qt::TextDontClip, text);
            return;
        }
        const QStringList lines = wrapLines(text, font, p->device(), width, maxLines, fm);
        p->drawText(rect, int(it.align) | Qt::TextDontClip, lines.join(QLatin1Char('\n')));
    }

    // The lines of `text` broken at word boundaries to `width`; at most maxLines, the
    // last of them ending with an ellipsis when text is left over.
    static QStringList wrapLines(const QString& original, const QFont& font, QPaintDevice* device, double width, int maxLines,
                                 const QFontMetricsF& fm)
    {
        QString text = original;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QStringList lines;
        QTextLayout layout(text, font, device);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (lines.size() + 1 == maxLines && line.textStart() + line.textLength() < text.size()) {
                QString rest = text.mid(line.textStart()).simplified();
                if (fm.horizontalAdvance(rest) > width)
                    rest = fm.elidedText(rest, Qt::ElideRight, width);
                lines << rest;
                break;
            }
            QString part = text.mid(line.textStart(), line.textLength());
            while (part.endsWith(QChar::LineSeparator) || part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
        return lines;
    }

    const Layout& m_layout;
    const Report& m_report;
    const ReportConnections* m_conns;
    QSizeF m_page;
    ds::DataSet* m_detail = nullptr;
    std::vector<const ds::Field*> m_groupKeys;
    std::vector<std::vector<int>> m_groupCounts; // rows of each group, per level, in order
    int m_groupCount = 0;                        // of the group header being painted
    bool m_painting = false;
    int m_pageCount = 0;

public:
    double m_scale = 1; // picture units per mm
    QSizeF pageMM() const { return m_page; }
};

} // namespace

void ReportEngine::generate(PageStream& out)
{
    out.clear();
    m_abort = false;
    const Report* r = m_layout.find(m_current);
    if (!r)
        throw ReportError(QStringLiteral("Der Bericht „%1“ ist in der Berichtsvorlage nicht vorhanden.").arg(m_current));
    const QPageLayout::Orientation o = m_orientation.value_or(r->orientation);
    Run run(m_layout, *r, o, m_connections);

    struct Counter {
        QPainter* begin(int) { return nullptr; }
        void end(int) {}
        bool stopped() const { return false; }
    };
    const int pages = run.layOut(Counter{});

    out.orientation = o;
    out.paperSize = r->paperSize;
    out.title = documentTitle();
    out.pages.reserve(size_t(pages));

    if (onStart)
        onStart();
    struct Recorder {
        ReportEngine* engine;
        PageStream* out;
        double scale;
        QSizeF pageMM;
        QPainter painter;
        QPainter* begin(int page)
        {
            if (engine->onPage)
                engine->onPage(page);
            out->pages.emplace_back();
            painter.begin(&out->pages.back());
            painter.setRenderHint(QPainter::Antialiasing);
            // The paper first: a picture replayed on screen drops its first text otherwise.
            painter.fillRect(QRectF(QPointF(0, 0), pageMM * scale), Qt::white);
            return &painter;
        }
        void end(int)
        {
            painter.end();
            out->pages.back().setBoundingRect(QRect(0, 0, qRound(pageMM.width() * scale), qRound(pageMM.height() * scale)));
        }
        bool stopped() const { return engine->aborted(); }
    };
    QPicture probe;
    run.m_scale = probe.logicalDpiX() / 25.4;
    run.setPainting(true, pages);
    Recorder rec{this, &out, run.m_scale, run.pageMM(), {}};
    try {
        run.layOut(rec);
    } catch (...) {
        if (rec.painter.isActive())
            rec.painter.end();
        out.clear();
        if (onEnd)
            onEnd();
        throw;
    }
    if (m_abort)
        out.clear();
    if (onEnd)
        onEnd();
}

void renderPage(QPainter& painter, const PageStream& stream, int index)
{
    if (index < 0 || index >= stream.count())
        return;
    painter.drawPicture(0, 0, stream.pages[size_t(index)]);
}

bool renderPages(QPagedPaintDevice& device, const PageStream& stream, int first, int last, int copies)
{
    first = std::max(first, 1);
    last = std::min(last, stream.count());
    if (first > last)
        return true;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool firstPage = true;
    for (int c = 0; c < std::max(copies, 1); ++c)
        for (int i = first; i <= last; ++i) {
            if (!firstPage && !device.newPage())
                return false;
            firstPage = false;
            renderPage(painter, stream, i - 1);
        }
    return painter.end();
}

void savePdf(const PageStream& stream, const QString& path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    auto fail = [&](const QString& reason) {
        return ReportError(QStringLiteral("Das PDF-Dokument „%1“ kann nicht gespeichert werden.\n%2").arg(shown, reason));
    };
    if (stream.isEmpty())
        throw fail(QStringLiteral("Der Bericht hat keine Seiten."));
    if (!info.absoluteDir().exists())
        throw fail(QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        throw fail(QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner."));
    QSaveFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        const bool writable = QFileInfo(info.absolutePath()).isWritable();
        throw fail(writable ? file.errorString() : QStringLiteral("Keine Schreibberechtigung für den Ordner „%1“.").arg(QDir::toNativeSeparators(info.absolutePath())));
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(stream.title);
        writer.setCreator(QStringLiteral("Ohmvista"));
        writer.setPageLayout(stream.pageLayout());
        if (!renderPages(writer, stream, 1, stream.count(), 1)) {
            file.cancelWriting();
            throw fail(QStringLiteral("Die Seiten konnten nicht geschrieben werden."));
        }
    }
    if (!file.commit())
        throw fail(file.errorString());
}

namespace {
QString& layoutOverride()
{
    static QString path;
    return path;
}
} // namespace

void setLayoutFileOverride(const QString& path)
{
    layoutOverride() = path;
}

QString findLayoutFile()
{
    if (!layoutOverride().isEmpty())
        return layoutOverride();
    const QString name = QStringLiteral("ohmvista.rav");
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString beside = exeDir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    // An installed program: <prefix>/bin/ohmvista and <prefix>/share/ohmvista/ohmvista.rav,
    // wherever the prefix was moved to; then the prefix it was built for.
    const QString relative = exeDir.filePath(QStringLiteral("../share/ohmvista/") + name);
    if (QFileInfo::exists(relative))
        return QFileInfo(relative).absoluteFilePath();
    const QString installed = QString::fromUtf8(OHMVISTA_DATA_DIR);
    if (!installed.isEmpty() && QFileInfo::exists(QDir(installed).filePath(name)))
        return QDir(installed).filePath(name);
    return beside;
}

} // namespace report
