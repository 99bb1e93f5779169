#pragma once
// Named visual styles: "Windows" is the look Qt picks for the platform, the others are
// our own palettes over Fusion. Applying a name switches the whole application at once.
#include <QString>
#include <QStringList>

namespace styles {

// The platform's own look.
QString systemStyleName();
// Our own styles, in menu order.
QStringList registeredStyleNames();
// systemStyleName() followed by registeredStyleNames().
QStringList allStyleNames();
// Switches the application to the style of that name; false (and nothing changed) when
// no style has that name. Needs a QApplication.
bool applyStyle(const QString& name);
// Name of the style last applied through applyStyle(); the system name before that.
QString currentStyleName();

} // namespace styles
