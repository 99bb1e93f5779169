#include "report/reportpreview.h"

#include "report/engine/reportengine.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QtMath>
#include <QPainter>
#include <QPicture>
#include <algorithm>

class ReportPreview::PageWidget : public QWidget {
public:
    explicit PageWidget(ReportPreview* owner) : QWidget(owner), m_owner(owner) {}

    // The page in widget pixels at the current zoom.
    QSizeF pageSize() const
    {
        const report::PageStream* s = m_owner->m_stream;
        if (!s || s->isEmpty())
            return QSizeF();
        const double dpi = s->pages.front().logicalDpiX();
        return s->pageSizeMM() / 25.4 * dpi * (m_owner->m_zoom / 100.0);
    }
    QPointF pageOrigin() const
    {
        const QSizeF p = pageSize();
        return QPointF(p.width() * m_owner->marginPercent() / 100.0, p.height() * m_owner->marginPercent() / 100.0);
    }
    QSize sizeHint() const override
    {
        const QSizeF p = pageSize();
        if (p.isEmpty())
            return QSize(0, 0);
        const QPointF m = pageOrigin();
        return QSize(qCeil(p.width() + 2 * m.x()) + m_owner->shadowDepth(), qCeil(p.height() + 2 * m.y()) + m_owner->shadowDepth());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const report::PageStream* s = m_owner->m_stream;
        if (!s || s->isEmpty() || m_owner->m_page < 1)
            return;
        QPainter p(this);
        const QRectF page(pageOrigin(), pageSize());
        const int shadow = m_owner->shadowDepth();
        p.fillRect(page.translated(shadow, shadow), QColor(60, 60, 60));
        p.fillRect(page, Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(page.topLeft());
        p.scale(m_owner->m_zoom / 100.0, m_owner->m_zoom / 100.0);
        report::renderPage(p, *s, m_owner->m_page - 1);
    }

private:
    ReportPreview* m_owner;
};

ReportPreview::ReportPreview(QWidget* parent) : QScrollArea(parent), m_widget(new PageWidget(this))
{
    setWidget(m_widget);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    m_widget->resize(0, 0);
}

void ReportPreview::setStream(const report::PageStream* stream)
{
    m_stream = stream;
    m_page = 0;
    relayout();
    if (pageCount() > 0)
        gotoPage(1);
    else
        emit pageChanged(0, 0);
}

void ReportPreview::clear()
{
    setStream(nullptr);
}

int ReportPreview::pageCount() const
{
    return m_stream ? m_stream->count() : 0;
}

void ReportPreview::gotoPage(int page)
{
    if (pageCount() == 0)
        return;
    m_page = std::clamp(page, 1, pageCount());
    m_widget->update();
    verticalScrollBar()->setValue(0);
    emit pageChanged(m_page, pageCount());
}

void ReportPreview::nextPage()
{
    if (m_page < pageCount())
        gotoPage(m_page + 1);
}

void ReportPreview::previousPage()
{
    if (m_page > 1)
        gotoPage(m_page - 1);
}

void ReportPreview::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 10, 200);
    relayout();
}

void ReportPreview::relayout()
{
    m_widget->resize(m_widget->sizeHint());
    m_widget->update();
}
