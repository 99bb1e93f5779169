#pragma once
// The user guide installed with the program, so the help works without a network.
#include <QString>

// "hilfe/index.html" beside the executable (the build tree), else in the data folder of an
// installed program (<prefix>/share/ohmvista, found from the executable's folder or the
// system's data folders). Empty when there is none.
QString findHelpFile(const QString& executableDir);
