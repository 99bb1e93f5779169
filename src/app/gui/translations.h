#pragma once
// Qt's own texts (standard buttons, file dialogs, the context menu of every edit) in German.
class QCoreApplication;

// Loads Qt's German translations from Qt's translation folder into the application;
// false when they are not installed (Qt's English texts stay then).
bool installGermanQtTranslations(QCoreApplication& app);
