#pragma once
// The application's default error box for actions started by controls: a silent abandon
// (ds::Abort) shows nothing, anything else shows its text through the dialog seam.
#include <exception>
#include <functional>

class QWidget;

// A lost server connection is handed to this handler instead (the main window offers to
// connect again); none set: shown like any other error.
void setConnectionLostHandler(std::function<void(QWidget* parent)> handler);

void showError(const std::exception& e, QWidget* parent);

// Runs f and shows any error it raises; true when it finished without one. Qt slots must
// not let exceptions escape into the event loop, so every control action runs through this.
template <class F>
bool runGuarded(QWidget* parent, F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        showError(e, parent);
    }
    return false;
}
