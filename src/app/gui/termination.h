#pragma once
// Ends the event loop in an orderly way when the session or a terminal asks the program
// to stop (SIGTERM, SIGINT, SIGHUP), so the selection is stored and the database file
// is closed properly. The request closes the windows like the user would; when a window
// refuses (unsaved input, "Abbrechen"), the program runs on and the next signal asks again.
// A signal that arrives while a message box is open is handled once the box closes.
//
// Call once the application object exists and before the first database attach. The
// embedded engine installs its own handlers at its first attach, which would only cut the
// connections and leave the program running: call installTerminationHandler() again after it.
void quitOnTerminationSignals();
// Makes the program's handler the one for the three signals again.
void installTerminationHandler();
