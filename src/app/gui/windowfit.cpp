#include "app/gui/windowfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QWindow>

namespace {

class MinimumOnScreen : public QObject {
public:
    MinimumOnScreen(QWidget* window, QSize wanted) : QObject(window), m_window(window), m_wanted(wanted)
    {
        window->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            watchWindow();
            apply();
        }
        return false;
    }

private:
    void watchWindow()
    {
        QWindow* handle = m_window->windowHandle();
        if (!handle || handle == m_handle)
            return;
        m_handle = handle;
        connect(handle, &QWindow::screenChanged, this, [this] {
            watchScreen();
            apply();
        });
        watchScreen();
    }

    void watchScreen()
    {
        disconnect(m_screenWatch);
        if (QScreen* s = m_window->screen())
            m_screenWatch = connect(s, &QScreen::availableGeometryChanged, this, [this] { apply(); });
    }

    void apply()
    {
        const QSize room = clientRoomOnScreen(m_window);
        if (!room.isValid()) {
            m_window->setMinimumSize(m_wanted);
            return;
        }
        m_window->setMinimumSize(m_wanted.boundedTo(room));
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            m_window->resize(m_window->size().boundedTo(room));
    }

    QWidget* m_window;
    QSize m_wanted;
    QPointer<QWindow> m_handle;
    QMetaObject::Connection m_screenWatch;
};

} // namespace

QSize clientRoomOnScreen(const QWidget* window)
{
    const QScreen* s = window->screen();
    if (!s)
        return QSize();
    // the frame is known once the window is shown; before that it counts as none
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    return s->availableGeometry().size() - frame;
}

void keepMinimumOnScreen(QWidget* window, QSize wanted)
{
    new MinimumOnScreen(window, wanted);
}

QString framePosition(const QWidget* window)
{
    const QPoint p = window->frameGeometry().topLeft();
    return QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y());
}

bool restoreFramePosition(QWidget* window, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    bool okX = false, okY = false;
    const int x = parts.at(0).trimmed().toInt(&okX);
    const int y = parts.at(1).trimmed().toInt(&okY);
    if (!okX || !okY)
        return false;
    // the title bar must stay reachable: the corner lies on a screen's available area
    const QPoint corner(x, y);
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s->availableGeometry().contains(corner)) {
            window->move(corner); // a top-level window's pos() is its frame's corner
            return true;
        }
    }
    return false;
}
