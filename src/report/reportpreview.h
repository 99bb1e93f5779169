#pragma once
// The preview of a page stream: one page at a time in a scrollable area, with a margin of
// 2 percent around the page, a shadow 2 pixels deep and a zoom in percent.
#include <QScrollArea>

namespace report {
struct PageStream;
}

class ReportPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget* parent = nullptr);

    // Shows page 1 of the stream (not owned); null or empty clears the area.
    void setStream(const report::PageStream* stream);
    void clear();

    int pageCount() const;
    int currentPage() const { return m_page; }
    // Below 1 goes to page 1, above the page count to the last page.
    void gotoPage(int page);
    void nextPage();
    void previousPage();

    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    int shadowDepth() const { return 2; }
    double marginPercent() const { return 2; }

signals:
    void pageChanged(int page, int count);

private:
    class PageWidget;
    void relayout();
    const report::PageStream* m_stream = nullptr;
    PageWidget* m_widget;
    int m_page = 0;
    int m_zoom = 100;
};
