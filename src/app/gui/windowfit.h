#pragma once
// A top-level window and the screen it is on: a minimum size no larger than the room the
// screen leaves (a small screen, a large scaling factor), and its place kept by the
// frame's corner, which a window manager puts back where it was. (Qt's saved geometry is
// put back by the client area's corner before the frame is known, so under a window
// manager the window came back lower by its title bar on each start.)
#include <QSize>
#include <QString>

class QWidget;

// The minimum size becomes `wanted`, bounded by the screen's available area less the
// window frame, and a window larger than that area is made to fit it; again whenever the
// window is shown, moves to another screen or the screen's area changes.
void keepMinimumOnScreen(QWidget* window, QSize wanted);
// The room a window's frame may take on the screen it is on (less the frame: a client size).
QSize clientRoomOnScreen(const QWidget* window);

// The frame's top-left corner as "x,y".
QString framePosition(const QWidget* window);
// Moves the window's frame to a stored "x,y" when the window then lies on a screen's
// available area; false (nothing moved) for an unusable text or a place off every screen.
bool restoreFramePosition(QWidget* window, const QString& text);
