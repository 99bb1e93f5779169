#pragma once
// Ends the event loop in an orderly way when the session or a terminal asks the program
// to stop (SIGTERM, SIGINT, SIGHUP), so the selection is stored and the database file
// is closed properly. Call after the first database attach: the embedded engine installs
// its own handlers then, which would otherwise only cut the connections and leave the
// program running.
void quitOnTerminationSignals();
